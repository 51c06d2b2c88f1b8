/*
 * Drives the start of a face sign-off and checks what the host screen ends up showing.
 * authenticateByIdentity goes through a network check, the backend's setVersion call, its
 * createSubjectId call and then the face screen, and the first three tests stop it at one of these
 * stages with a device fact or an injected error. What is observed is the backend's call record,
 * the toast, the log and the presented controller. The last test covers presentIdentityLock, which
 * picks the lock screen's class from a flag. Both routes finish after the call returns, so results
 * are read once the harness has run.
 */
#include "KORVANE_PELLIX/applock/IdentityLock.h"

#include "KORVANE_PELLIX/applock/IdentityNonToken.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "KORVANE_PELLIX/session/IdentityToken.h"
#include "platform/vendor/veriko/VerikoBackend.h"
#include "tests/KORVANE_PELLIX/registration/capture/CaptureTestSupport.h"
#include "tests/KORVANE_PELLIX/ui/infrastructure/InfrastructureTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the call order and drops the arguments, so comparing with a one-element list proves both
// that the call was made and that nothing followed it.
std::vector<std::string> callNames() {
  std::vector<std::string> names;
  for (const auto& call : VerikoBackend::shared()->calls()) names.push_back(call.name);
  return names;
}

TEST(IdentityLockTest, WithoutNetworkOnlyTheNoInternetToastShows) {
  AppHarness harness(offlineHarness());
  harness.env().updateDevice([](DeviceFacts& device) { device.networkReachable = false; });
  auto host = showHost(harness);
  // No runUntil stands between this call and the checks, so the toast has to be up by the time
  // fromWorker returns.
  fromWorker(harness, [&] { authenticateByIdentity(*host, /*isGenerateToken=*/true); });
  EXPECT_EQ(toastText(*host), localizedText("result.interet.not.available"));
  // An empty record shows that the flow stopped before setVersion, not that setVersion was tried
  // and failed.
  EXPECT_TRUE(callNames().empty());
  EXPECT_FALSE(host->presentedViewController());
}

TEST(IdentityLockTest, AFailedVersionCallIsOnlyLogged) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  VerikoBackend::shared()->injectError("setVersion", VERIKOError::UNSUPPORTED_VERSION);
  authenticateByIdentity(*host, /*isGenerateToken=*/false);
  // The log line is the one positive sign of this failure, so the test waits for it. Without the
  // wait, the checks below for a missing toast and screen would pass before anything had happened.
  ASSERT_TRUE(
      harness.runUntil([] { return logFileContents().find("[ERROR] UNSUPPORTED_VERSION") != std::string::npos; }));
  // Lets queued work finish, so that a late toast or a second backend call would be caught by the
  // checks that follow.
  harness.driver().runUntilIdle();
  EXPECT_EQ(callNames(), std::vector<std::string>{"setVersion"});
  EXPECT_EQ(toastText(*host), std::nullopt);
  EXPECT_FALSE(host->presentedViewController());
}

TEST(IdentityLockTest, AFailedSubjectToastsTheTextOfItsError) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  // setVersion is left to succeed, which carries the flow on to its second call.
  VerikoBackend::shared()->injectError("createSubjectId",
                                       VERIKOError::EMAIL_ALREADY_EXISTS_OR_PHONE_NUMBER_ALREADY_EXISTS);
  authenticateByIdentity(*host, /*isGenerateToken=*/true);
  ASSERT_TRUE(harness.runUntil([&] { return toastText(*host).has_value(); }));
  EXPECT_EQ(toastText(*host), localizedText("EMAIL_ALREADY_EXISTS_OR_PHONE_NUMBER_ALREADY_EXISTS"));
  EXPECT_FALSE(host->presentedViewController());
}

TEST(IdentityLockTest, TheFaceScreenComesWithAFreshSubjectTheVerifyMethodAndTheFlag) {
  // The harness is built inside the loop because the test expects exactly two recorded calls in
  // both passes.
  for (bool isGenerateToken : {true, false}) {
    SCOPED_TRACE(isGenerateToken ? "renewing" : "signing off");
    AppHarness harness(offlineHarness());
    auto host = showHost(harness);
    fromWorker(harness, [&] { authenticateByIdentity(*host, isGenerateToken); });
    ASSERT_TRUE(harness.runUntil([&] { return host->presentedViewController() != nullptr; }));
    auto face = std::dynamic_pointer_cast<VEXAFaceMatchController>(host->presentedViewController());
    ASSERT_TRUE(face) << harness.driver().dumpControllers();
    ASSERT_TRUE(face->subjectCreate);
    // Looking the id up in the backend proves that the subject was created there; an id made up on
    // the device would fail.
    EXPECT_TRUE(VerikoBackend::shared()->hasSubject(face->subjectCreate->subject_id));
    EXPECT_EQ(face->methodType, FaceMethod::VERIFY);
    EXPECT_EQ(face->isGenerateToken, isGenerateToken);
    EXPECT_EQ(face->modalPresentationStyle(), UIModalPresentationStyle::overFullScreen);
    EXPECT_EQ(face->modalTransitionStyle(), UIModalTransitionStyle::crossDissolve);
    auto calls = VerikoBackend::shared()->calls();
    // Has to be an ASSERT, since the indexed reads below would run past the end of a shorter list.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "setVersion");
    EXPECT_EQ(calls[0].arguments, std::vector<std::string>{"2"});
    EXPECT_EQ(calls[1].name, "createSubjectId");
    EXPECT_EQ(calls[1].arguments, (std::vector<std::string>{"", ""}));

    // The face check says what it is and leads back.
    harness.driver().runUntilIdle();
    EXPECT_TRUE(harness.driver().findText(localizedText("text.method.biometric.identity.scan.face")));
    ASSERT_TRUE(tapNavigationBack(harness.driver(), *face));
    ASSERT_TRUE(harness.runUntil([&] { return host->presentedViewController() == nullptr; }));
  }
}

TEST(IdentityLockTest, TheFaceLockScreensComeOverFullScreenWithTheirKey) {
  AppHarness harness(offlineHarness());
  // Both passes share the harness but get a host of their own, so the second presentation does not
  // meet the screen left by the first.
  for (bool withToken : {false, true}) {
    auto host = showHost(harness);
    presentIdentityLock(*host, "inbox", withToken);
    EXPECT_FALSE(host->presentedViewController()) << "queued, also on the main thread";
    harness.driver().runUntilIdle();
    auto shown = host->presentedViewController();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->modalPresentationStyle(), UIModalPresentationStyle::overFullScreen);
    if (withToken) {
      auto lock = std::dynamic_pointer_cast<IdentityToken>(shown);
      ASSERT_TRUE(lock);
      EXPECT_EQ(lock->typeSercurity, "inbox");
    } else {
      auto signOff = std::dynamic_pointer_cast<IdentityNonToken>(shown);
      ASSERT_TRUE(signOff);
      EXPECT_EQ(signOff->typeSercurity, "inbox");
    }
  }
}

}  // namespace
