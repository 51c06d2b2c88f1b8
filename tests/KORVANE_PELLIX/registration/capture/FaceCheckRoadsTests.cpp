#include "KORVANE_PELLIX/applock/IdentityNonToken.h"
#include "KORVANE_PELLIX/approval/InboxController.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "KORVANE_PELLIX/session/IdentityToken.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/ResultAlertView.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/styled/OpenerButtons.h"
#include "platform/uikit/UILabel.h"
#include "platform/vendor/veriko/VerikoBackend.h"
#include "tests/KORVANE_PELLIX/approval/TransactionViewTestSupport.h"

namespace {

using standin::FaultAction;

/// An activated owner whom the identity service knows by the number the device keeps, at home:
/// the face checks of the owner run against the framework's stand-in as a person passes them.
class FaceCheckRoadsTest : public TransactionViewTest {
 protected:
  void SetUp() override {
    TransactionViewTest::SetUp();
    // The load is asserted first because the next line dereferences its result; a fatal failure in
    // SetUp also keeps the test body from running.
    ASSERT_TRUE(VexaKeystore::shared()->load("owner_cccd"));
    // The identity is registered under the very number the device keeps. A test that removes the
    // device's copy afterwards therefore leaves the service's side intact.
    VerikoBackend::shared()->addIdentity({*VexaKeystore::shared()->load("owner_cccd"), "", "", "", "", ""});
    UserDefaults::standard().set(true, std::string(AppHarness::vendorID) + "-Identity-Authenticate-Scanner-Support");
  }

  /// The face check that `over` started, once it shows.
  std::shared_ptr<VEXAFaceMatchController> faceCheckOver(const std::shared_ptr<UIViewController>& over) {
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. After a
    // timeout the cast below yields null, so callers have to check the result.
    EXPECT_TRUE(harness.runUntil([&] {
      return std::dynamic_pointer_cast<VEXAFaceMatchController>(over->presentedViewController()) != nullptr;
    })) << harness.driver().dumpControllers();
    harness.driver().runUntilIdle();
    return std::dynamic_pointer_cast<VEXAFaceMatchController>(over->presentedViewController());
  }
  /// The owner holds the face in the frame until the framework decided and the banner went.
  void passFaceCheck(const std::shared_ptr<VEXAFaceMatchController>& face) {
    // A failed ASSERT leaves this helper but not the test that called it, so tests that use the
    // face check afterwards assert the pointer themselves.
    ASSERT_TRUE(face);
    harness.advance(2.0);  // the scripted person is done
    ASSERT_TRUE(harness.runUntil([&] {
      // The banner is held weakly and locked anew on each poll; as long as there is none, the
      // condition is simply false.
      auto banner = face->ResultAlertView.lock();
      return banner && !banner->isHidden();
    }));
    harness.advance(2.0);  // the banner's two seconds
  }
  // Null when home presents nothing or some other screen, which lets the call serve as a polling
  // condition.
  std::shared_ptr<InboxController> inbox() {
    return std::dynamic_pointer_cast<InboxController>(home->presentedViewController());
  }
};

TEST_F(FaceCheckRoadsTest, AFaceCheckedRequestIsConfirmedWithTheEvidenceOfTheCheck) {
  const auto id = signRequest("IDENTITY", twoDigests());
  auto approval = open(id);
  ASSERT_TRUE(shown(approval->btn_identity));
  ASSERT_TRUE(tap("btn_identity"));
  auto face = faceCheckOver(approval);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->methodType, FaceMethod::VERIFY);
  passFaceCheck(face);
  ASSERT_TRUE(waitForCall("/requests/confirm", 0, [&] { return !resultText(*approval).empty(); }))
      << harness.driver().dumpControllers();
  // Checked before the comparison below, because a missing identityEvidence field reads as "" and
  // would equal an empty jwtString.
  EXPECT_FALSE(approval->jwtString.empty());
  EXPECT_EQ(harness.service().last("/requests/confirm")->parsedBody.value("identityEvidence", ""), approval->jwtString);
  EXPECT_EQ(state(id), "CONFIRMED");
  EXPECT_EQ(resultText(*approval), localizedText("prompt.requestinfo.confirmed"));
  EXPECT_EQ(logFileContents().find(approval->jwtString), std::string::npos) << "the evidence is never logged";
}

TEST_F(FaceCheckRoadsTest, WithoutTheOwnersNumberTheCheckFailsAndNothingIsRouted) {
  // Takes away the device's copy of the number after SetUp registered it, so the check starts with
  // an empty card_no although the service still knows the owner.
  UserDefaults::standard().removeObject(VexaKeystore::storageKey("owner_cccd"));
  const auto id = signRequest("IDENTITY", twoDigests());
  auto approval = open(id);
  ASSERT_TRUE(tap("btn_identity"));
  auto face = faceCheckOver(approval);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->cameraView->card_no, "");
  // The steps of passFaceCheck are repeated here without its last wait, because the banner's text
  // has to be read while the banner is still up.
  harness.advance(2.0);
  ASSERT_TRUE(harness.runUntil([&] {
    auto banner = face->ResultAlertView.lock();
    return banner && !banner->isHidden();
  }));
  EXPECT_EQ(face->ResultAlertView.lock()->messageLabel.lock()->text(),
            localizedText("text.register.navex.v2.camera.face.result.failed.matching"));
  harness.advance(3.1);
  EXPECT_FALSE(approval->presentedViewController()) << "the check closed";
  EXPECT_EQ(sent("/requests/confirm"), 0u);
  EXPECT_EQ(state(id), "PENDING");
  EXPECT_TRUE(approval->jwtString.empty());
}

TEST_F(FaceCheckRoadsTest, TheFaceSignOffOpensTheInboxAndTheFaceLockRenewsARefusedList) {
  // With this value the tap on the inbox leads to a face sign-off first, whereas NOLOCK in the
  // meeting tests opens the inbox directly.
  UserDefaults::standard().set("IDENTITY", "checkLocked");
  SecurityToken::shared()->accessToken = issued->accessToken;
  // Home sends a list request of its own; letting it finish keeps it out of the counts taken
  // further down.
  ASSERT_TRUE(harness.runUntil([&] { return sent("/messages/list") > 0; }));
  harness.driver().runUntilIdle();

  // The inbox is signed off with the face.
  ASSERT_TRUE(harness.driver().tap(home->btn_inbox.lock()));
  harness.driver().runUntilIdle();
  auto signOff = std::dynamic_pointer_cast<IdentityNonToken>(home->presentedViewController());
  ASSERT_TRUE(signOff) << harness.driver().dumpControllers();
  passFaceCheck(faceCheckOver(signOff));
  ASSERT_TRUE(harness.runUntil([&] { return inbox() != nullptr; })) << harness.driver().dumpControllers();
  auto shownInbox = inbox();

  // Its message list is refused for the token: the face lock, the face check, the renewal and
  // the list again.
  ASSERT_TRUE(harness.runUntil([&] { return !harness.window()->viewWithTag(kSpinnerOverlayTag); }))
      << "a person waits for the spinner";
  // Set once the inbox is open and idle, so that the refusal meets the list request which the tap
  // on btn_message sends.
  fault("/messages/list", FaultAction::reply(3208, "The access token has expired"));
  const size_t lists = sent("/messages/list");
  const size_t logins = sent("/login");
  ASSERT_TRUE(harness.driver().tap(shownInbox->btn_message.lock()));
  ASSERT_TRUE(harness.runUntil([&] {
    return std::dynamic_pointer_cast<IdentityToken>(shownInbox->presentedViewController()) != nullptr;
  })) << harness.driver().dumpControllers();
  auto lock = std::dynamic_pointer_cast<IdentityToken>(shownInbox->presentedViewController());
  EXPECT_EQ(lock->typeSercurity, "inbox_message_list");
  passFaceCheck(faceCheckOver(lock));
  // The refused request accounts for the first new list call, so the repeated one is the second:
  // with lists at 2, the refusal makes 3 and the repeat makes 4, which is more than lists + 1.
  ASSERT_TRUE(harness.runUntil([&] { return sent("/login") > logins && sent("/messages/list") > lists + 1; }))
      << harness.driver().dumpControllers();
  ASSERT_TRUE(harness.runUntil([&] { return shownInbox->presentedViewController() == nullptr; }))
      << harness.driver().dumpControllers();
  // Compares pointers: the renewal has to come back to the inbox that was already open, not to a
  // new one.
  EXPECT_EQ(inbox(), shownInbox);
  EXPECT_TRUE(shownInbox->isMessage);
}

}  // namespace
