/*
 * Simulates a conference by keeping the merged join options and a log of calls, with no connection
 * made. Joining and leaving change that state, while fire() only passes an event to the delegate
 * on main: firing terminated, for instance, leaves isInConference() as it was.
 */
#include "platform/vendor/conference/ConferenceView.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/uikit/UIClassRegistry.h"

std::shared_ptr<ConferenceDefaults> ConferenceDefaults::shared() {
  return Environment::current().shared<ConferenceDefaults>([] { return std::make_shared<ConferenceDefaults>(); });
}

void ConferenceView::join(const ConferenceOptions& options) {
  ConferenceOptions merged = ConferenceDefaults::shared()->defaultConferenceOptions();
  if (options.serverURL) merged.serverURL = options.serverURL;
  merged.room = options.room;
  merged.displayName = options.displayName;
  // Either side can switch the welcome page off; a default of false cannot be overridden by the
  // options.
  merged.welcomePageEnabled = options.welcomePageEnabled && merged.welcomePageEnabled;
  // Merged flag by flag: defaults {a: true, b: true} with options {b: false} give {a: true, b:
  // false}.
  for (const auto& [flag, value] : options.featureFlags) merged.featureFlags[flag] = value;
  // Has to come before the move below, which empties merged.
  calls_.push_back("join " + merged.serverURL.value_or("") + " " + merged.room + " " + merged.displayName);
  joined_ = std::move(merged);
}

void ConferenceView::leave() {
  calls_.push_back("leave");
  joined_.reset();
}

void ConferenceView::fire(Event event, ConferenceEventData data) {
  // shared_from_this() requires the view to be owned by a shared_ptr. An event still queued when
  // the view or delegate goes is discarded.
  std::weak_ptr<ConferenceView> weak = std::static_pointer_cast<ConferenceView>(shared_from_this());
  DispatchQueue::main().async([weak, event, data] {
    auto self = weak.lock();
    auto d = self ? self->delegate() : nullptr;
    if (!d) return;
    switch (event) {
      case Event::willJoin: return d->conferenceWillJoin(*self, data);
      case Event::joined: return d->conferenceJoined(*self, data);
      case Event::participantJoined: return d->participantJoined(*self, data);
      case Event::terminated: return d->conferenceTerminated(*self, data);
      case Event::readyToClose: return d->readyToClose(*self, data);
    }
  });
}

void registerConferenceClasses() { UIClassRegistry::shared().registerClass<ConferenceView, UIView>(); }
