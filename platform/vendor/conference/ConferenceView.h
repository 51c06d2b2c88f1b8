#pragma once

#include "platform/uikit/UIView.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// What a conference is joined with: the server, the room, the name the others see, feature
/// flags by name.
struct ConferenceOptions {
  std::optional<std::string> serverURL;
  std::string room;
  std::string displayName;
  bool welcomePageEnabled = true;
  std::map<std::string, bool> featureFlags;
};

/// The options every join starts from. `shared()` lives in the Environment.
class ConferenceDefaults {
 public:
  static std::shared_ptr<ConferenceDefaults> shared();
  void setDefaultConferenceOptions(ConferenceOptions options) { defaults_ = std::move(options); }
  const ConferenceOptions& defaultConferenceOptions() const { return defaults_; }

 private:
  ConferenceOptions defaults_;
};

using ConferenceEventData = std::map<std::string, std::string>;

class ConferenceView;

class ConferenceViewDelegate {
 public:
  virtual ~ConferenceViewDelegate() = default;
  virtual void conferenceWillJoin(ConferenceView&, const ConferenceEventData&) {}
  virtual void conferenceJoined(ConferenceView&, const ConferenceEventData&) {}
  virtual void participantJoined(ConferenceView&, const ConferenceEventData&) {}
  virtual void conferenceTerminated(ConferenceView&, const ConferenceEventData&) {}
  virtual void readyToClose(ConferenceView&, const ConferenceEventData&) {}
};

/// The video-conference view. The stand-in records what it was asked and lets tests play the
/// conference's events; delegate calls run on main. Main thread only.
class ConferenceView : public UIView {
 public:
  enum class Event { willJoin, joined, participantJoined, terminated, readyToClose };

  using UIView::UIView;
  std::shared_ptr<ConferenceViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ConferenceViewDelegate> delegate) { delegate_ = std::move(delegate); }

  /// Joins with `options` laid over the defaults (a server URL or flag given here wins).
  void join(const ConferenceOptions& options);
  void leave();
  bool isInConference() const { return joined_.has_value(); }
  /// The options of the conference joined, defaults applied.
  const std::optional<ConferenceOptions>& joinedOptions() const { return joined_; }
  /// "join <server> <room> <name>", "leave".
  const std::vector<std::string>& calls() const { return calls_; }

  /// Test hook: the conference reports `event` (delivered on main).
  void fire(Event event, ConferenceEventData data = {});

 private:
  std::weak_ptr<ConferenceViewDelegate> delegate_;
  std::optional<ConferenceOptions> joined_;
  std::vector<std::string> calls_;
};

/// Makes "ConferenceView" known to interface files in the current Environment.
void registerConferenceClasses();
