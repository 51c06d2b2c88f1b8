/*
 * Follows a meeting invitation from its opening to the conference room and back. Joining first
 * probes the host named in the invitation: a good answer opens the room with a new conference
 * view, and anything else ends in a failure toast. The harness's own service on the loopback
 * address plays the meeting server, so probes can be counted as requests for its root page. One
 * test comes in through the inbox and follows two conferences to their end, the other runs a table
 * of hosts through invitation, join and close.
 */
#include "KORVANE_PELLIX/registration/capture/MeetingController.h"

#include "KORVANE_PELLIX/approval/InboxController.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/registration/capture/MeetingRoomVC.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/styled/OpenerButtons.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/vendor/conference/ConferenceView.h"
#include "tests/KORVANE_PELLIX/approval/TransactionViewTestSupport.h"
#include "tests/KORVANE_PELLIX/registration/capture/CaptureTestSupport.h"
#include "tests/KORVANE_PELLIX/support/ToastText.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

/// A loopback port that nothing listens on: bound for a moment, then let go.
int closedLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks the system to pick a free port; getsockname then writes the chosen one back into
  // the same structure.
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // The structure keeps the port in network byte order, so it is converted before it can be put
  // into a host string.
  return ntohs(address.sin_port);
}

/// An activated owner at home whom the service invites to meetings on its own address.
class MeetingTest : public TransactionViewTest {
 protected:
  void SetUp() override {
    TransactionViewTest::SetUp();
    // Home has listed what waits before the owner touches it.
    ASSERT_TRUE(harness.runUntil([&] { return sent("/messages/list") > 0; }));
    harness.driver().runUntilIdle();
    // Without a lock the tap on the inbox leads straight to its screen, with no face check in
    // between.
    UserDefaults::standard().set("NOLOCK", "checkLocked");
    host = "127.0.0.1:" + std::to_string(harness.service().port());
  }

  /// The invitation, opened from home as the inbox opens it.
  std::shared_ptr<MeetingController> invitation(const std::string& domain, const std::string& room = "room-7") {
    auto meeting = UIViewController::make<MeetingController>();
    // Both fields are filled before the presentation, so they are in place when the screen loads.
    meeting->domain = domain;
    meeting->meetingID = room;
    presentOverFullScreen(*home, meeting);
    harness.driver().runUntilIdle();
    return meeting;
  }
  // Null when the invitation presents nothing or something other than the room, so it doubles as
  // the test of whether a join succeeded.
  std::shared_ptr<MeetingRoomVC> room(MeetingController& meeting) {
    return std::dynamic_pointer_cast<MeetingRoomVC>(meeting.presentedViewController());
  }
  /// Taps join and waits for the probe's outcome: the room, or the failure toast.
  void join(MeetingController& meeting) {
    ASSERT_TRUE(harness.driver().tap(meeting.videoButton.lock()));
    // Either outcome ends the wait, so a refused host does not fail here; callers have to look at
    // the room or the toast themselves.
    ASSERT_TRUE(harness.runUntil([&] { return room(meeting) || shownToastText(meeting); }));
    harness.advance(0.5);  // the room's animated presentation
  }
  bool spinnerShows() { return harness.window()->viewWithTag(kSpinnerOverlayTag) != nullptr; }
  size_t probes() { return harness.service().requests("/").size(); }
  void close(const std::shared_ptr<MeetingController>& meeting) {
    // A room still open goes first, because the back button tapped below belongs to the invitation
    // underneath it.
    if (meeting->presentedViewController()) meeting->presentedViewController()->dismiss(/*animated=*/false);
    harness.driver().runUntilIdle();
    ASSERT_TRUE(tapNavigationBack(harness.driver(), *meeting));
    harness.driver().runUntilIdle();
    harness.advance(4);  // a toast goes
  }

  std::string host;
};

TEST_F(MeetingTest, AnInvitationInTheInboxJoinsAnAnsweringServerAsTheOwner) {
  // An empty 204 is enough of an answer to be joined, as 200 is in the table of the next test.
  harness.service().addPage("/", 204, "text/plain", "");
  // The name kept on the device is what the conference shows for the owner; it comes back below as
  // displayName.
  VexaKeystore::shared()->store("nguyen.an", "username");
  standin::addMessage(harness.service(), seed.username,
                      {{"type", "MEETING"},
                       {"description", "Join the identity call"},
                       {"data", {{"domain", host}, {"meetingId", "room-7"}, {"meetingDt", "20240101170000"}}}});
  ASSERT_TRUE(harness.driver().tap(home->btn_inbox.lock()));
  harness.driver().runUntilIdle();
  auto inbox = std::dynamic_pointer_cast<InboxController>(home->presentedViewController());
  ASSERT_TRUE(inbox) << harness.driver().dumpControllers();
  ASSERT_TRUE(harness.runUntil([&] { return !spinnerShows(); })) << "a person waits for the spinner";
  // Home has already listed messages, so the wait after the tap has to see a call beyond this
  // count.
  const size_t lists = sent("/messages/list");
  ASSERT_TRUE(harness.driver().tap(inbox->btn_message.lock()));
  ASSERT_TRUE(waitForCall("/messages/list", lists, [&] { return inbox->arr_messages.size() == 1; }));
  ASSERT_TRUE(harness.driver().tap(inbox->tableView.lock()->cellForRow(IndexPath::make(0, 0))));
  harness.driver().runUntilIdle();
  auto meeting = std::dynamic_pointer_cast<MeetingController>(inbox->presentedViewController());
  ASSERT_TRUE(meeting) << harness.driver().dumpControllers();
  EXPECT_EQ(meeting->navItem.lock()->title(), localizedText("text.register.prompt.meeting.room"));
  EXPECT_EQ(meeting->videoButton.lock()->label->text(), localizedText("text.register.prompt.meeting.join"));
  // The defaults carry the server as soon as the invitation is open, before join is tapped.
  EXPECT_EQ(ConferenceDefaults::shared()->defaultConferenceOptions().serverURL, "https://" + host);
  EXPECT_FALSE(ConferenceDefaults::shared()->defaultConferenceOptions().welcomePageEnabled);

  join(*meeting);
  auto shown = room(*meeting);
  ASSERT_TRUE(shown) << shownToastText(*meeting).value_or("no toast");
  EXPECT_EQ(probes(), 1u);
  ASSERT_TRUE(meeting->conferenceView);
  const auto& options = meeting->conferenceView->joinedOptions();
  ASSERT_TRUE(options);
  EXPECT_EQ(options->serverURL, "https://" + host);
  EXPECT_EQ(options->room, "room-7");
  EXPECT_EQ(options->displayName, "nguyen.an");
  EXPECT_FALSE(options->welcomePageEnabled);
  // Invitation and room point to the same view object, which the room places inside its host view.
  EXPECT_EQ(shown->meetingView, meeting->conferenceView);
  EXPECT_EQ(meeting->conferenceView->superview(), shown->meetingHostView.lock());
  EXPECT_EQ(shown->navItem.lock()->title(), localizedText("text.register.prompt.meeting.room.nav"));

  // The conference ready to close lets go of its view; back leaves and returns to the invitation.
  auto conference = meeting->conferenceView;
  // The local pointer keeps the first conference at hand, both to see where its view stays after
  // the room lets go of it and to tell it from the one the next join makes.
  conference->fire(ConferenceView::Event::readyToClose);
  harness.driver().runUntilIdle();
  EXPECT_FALSE(shown->meetingView);
  EXPECT_EQ(conference->superview(), shown->meetingHostView.lock()) << "stays until the screen closes";
  ASSERT_TRUE(tapNavigationBack(harness.driver(), *shown));
  harness.driver().runUntilIdle();
  EXPECT_FALSE(room(*meeting));

  // Each join a new conference, which back leaves.
  join(*meeting);
  auto again = room(*meeting);
  ASSERT_TRUE(again);
  EXPECT_NE(meeting->conferenceView, conference);
  EXPECT_TRUE(meeting->conferenceView->isInConference());
  ASSERT_TRUE(tapNavigationBack(harness.driver(), *again));
  harness.driver().runUntilIdle();
  EXPECT_FALSE(room(*meeting));
  // No readyToClose was fired this time, so going back has to end the conference by itself, with
  // leave as the last call the view received.
  EXPECT_FALSE(meeting->conferenceView->isInConference());
  EXPECT_EQ(meeting->conferenceView->calls().back(), "leave");
}

TEST_F(MeetingTest, OnlyAnAnsweringHostNamedPlainlyIsJoined) {
  // With no name kept, the host that is joined gets an empty display name.
  UserDefaults::standard().removeObject(VexaKeystore::storageKey("username"));
  struct Case {
    const char* name;
    std::string domain;
    int status;  // of the probe; 0: no page
    // Tells whether the harness's service saw a request. It is false for the closed port as well,
    // since a probe sent there reaches nobody who could count it.
    bool probed;
    bool joined;
  };
  const std::string closed = "127.0.0.1:" + std::to_string(closedLoopbackPort());
  // In the last three cases the service would answer with 204, which is good enough to join. They
  // are refused for the form of the domain, before any probe: a path, a user part or a query
  // beside host and port.
  const Case cases[] = {
      {"answers 200", host, 200, true, true},
      {"answers 404", host, 404, true, false},
      {"answers 500", host, 500, true, false},
      {"nobody listens", closed, 0, false, false},
      {"no domain", "", 0, false, false},
      {"a path", host + "/evil", 204, false, false},
      {"a user", "owner@" + host, 204, false, false},
      {"a query", host + "?x=1", 204, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.status) harness.service().addPage("/", c.status, "text/plain", "");
    // Taken anew for each case because the probes of earlier ones stay in the record; growth is
    // compared, not the total.
    const size_t before = probes();
    auto meeting = invitation(c.domain);
    join(*meeting);
    EXPECT_EQ(probes() > before, c.probed);
    EXPECT_EQ(room(*meeting) != nullptr, c.joined);
    if (c.joined) {
      EXPECT_EQ(meeting->conferenceView->joinedOptions()->displayName, "") << "no user name kept";
    } else {
      EXPECT_EQ(shownToastText(*meeting), localizedText("result.server.connect.failure"));
      // A refused host leaves no conference view behind, so the view is not made ahead of the
      // probe's answer.
      EXPECT_FALSE(meeting->conferenceView);
    }
    close(meeting);
  }
}

}  // namespace
