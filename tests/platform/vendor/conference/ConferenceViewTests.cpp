/*
 * Takes a conference view through one whole meeting and checks the options it joined with, the
 * calls it recorded and the events its delegate heard. Shared defaults are set first, then the
 * view joins with options of its own, and fired events are read back after the main run loop has
 * gone idle.
 */
#include "platform/vendor/conference/ConferenceView.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/uikit/UIClassRegistry.h"

#include <gtest/gtest.h>

namespace {

struct Events : ConferenceViewDelegate {
  std::vector<std::string> seen;
  // Events without a url are noted by name alone, so "joined" stands bare while willJoin is
  // followed by its address.
  void note(const std::string& what, const ConferenceEventData& data) {
    EXPECT_TRUE(Thread::isMainThread());
    auto url = data.find("url");
    seen.push_back(what + (url == data.end() ? "" : " " + url->second));
  }
  void conferenceWillJoin(ConferenceView&, const ConferenceEventData& d) override { note("willJoin", d); }
  void conferenceJoined(ConferenceView&, const ConferenceEventData& d) override { note("joined", d); }
  void participantJoined(ConferenceView&, const ConferenceEventData& d) override { note("participant", d); }
  void conferenceTerminated(ConferenceView&, const ConferenceEventData& d) override { note("terminated", d); }
  void readyToClose(ConferenceView&, const ConferenceEventData& d) override { note("readyToClose", d); }
};

TEST(ConferenceViewTest, JoinsWithTheDefaultsLaidUnderAndDeliversEventsInOrder) {
  auto env = Environment::make();
  ConferenceOptions defaults;
  defaults.serverURL = "https://meet.example";
  defaults.welcomePageEnabled = false;
  defaults.featureFlags = {{"chat.enabled", true}};
  // Must come before join, which lays these values under the ones passed to it.
  ConferenceDefaults::shared()->setDefaultConferenceOptions(defaults);

  registerConferenceClasses();
  EXPECT_TRUE(std::dynamic_pointer_cast<ConferenceView>(NSClassFromString("ConferenceView")->make()));
  auto view = UIView::make<ConferenceView>(CGRect{0, 0, 320, 480});
  auto events = std::make_shared<Events>();
  view->setDelegate(events);
  ConferenceOptions join;
  join.room = "meeting-42";
  join.displayName = "an.nguyen";
  join.featureFlags = {{"invite.enabled", false}};
  view->join(join);
  ASSERT_TRUE(view->isInConference());
  EXPECT_EQ(view->joinedOptions()->serverURL, "https://meet.example");
  EXPECT_FALSE(view->joinedOptions()->welcomePageEnabled);
  // Flags are merged by key instead of replaced as a whole: chat.enabled from the defaults and
  // invite.enabled from the join make 2.
  EXPECT_EQ(view->joinedOptions()->featureFlags.size(), 2u);

  view->fire(ConferenceView::Event::willJoin, {{"url", "https://meet.example/meeting-42"}});
  view->fire(ConferenceView::Event::joined);
  view->fire(ConferenceView::Event::participantJoined);
  view->leave();
  view->fire(ConferenceView::Event::terminated);
  view->fire(ConferenceView::Event::readyToClose);
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(events->seen, (std::vector<std::string>{"willJoin https://meet.example/meeting-42", "joined", "participant",
                                                    "terminated", "readyToClose"}));
  // The server in the join entry comes from the defaults, as the join options never set one.
  EXPECT_EQ(view->calls(), (std::vector<std::string>{"join https://meet.example meeting-42 an.nguyen", "leave"}));
  EXPECT_FALSE(view->isInConference());
}

}  // namespace
