/*
 * Runs the face check with scripted camera events and a clock the tests move, and follows its
 * hints, countdown, result banner and closing. The fixture registers one identity and sets the
 * same card in Navexv2; present() then loads the events, configures the controller and puts it on
 * the host, whose presented controller tells whether the check is still open. On success the token
 * goes to IdentityUpdate, IdentityCreate or neither, depending on the lookup. These sessions are
 * shared objects, so tests that inspect them reset them before presenting.
 */
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/registration/service/IdentityCreate.h"
#include "KORVANE_PELLIX/registration/service/IdentityUpdate.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/registration/service/RegistrationHelper.h"
#include "KORVANE_PELLIX/ui/infrastructure/ResultAlertView.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/foundation/Data.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/vendor/veriko/VerikoBackend.h"
#include "tests/KORVANE_PELLIX/registration/RegistrationTestSupport.h"
#include "tests/KORVANE_PELLIX/registration/capture/CaptureTestSupport.h"

#include <string>
#include <vector>

namespace {

using K = FaceEvent::Kind;

constexpr char kCard[] = "079090001234";
constexpr char kSubject[] = "subject-an";

// The 8 by 10 size matters: the photo road test recognises this picture later by its ratio of 0.8.
std::string portraitBase64() {
  auto image = UIGraphicsImageRenderer(CGSize{8, 10}).image([](CGContext& context) {
    setFillColor(UIColor::gray());
    context.fill(CGRect{0, 0, 8, 10});
  });
  return base64EncodedString(*image->jpegData(0.5));
}

class FaceMatchTest : public RegistrationTest {
 protected:
  std::shared_ptr<VerikoBackend> backend = VerikoBackend::shared();
  std::shared_ptr<UIViewController> host = UIViewController::make<UIViewController>();

  void SetUp() override {
    harness.show(host);
    backend->addIdentity({kCard, "", "84912345678", "", "", kSubject});
    Navexv2::shared()->setCardNumber(kCard);
    Navexv2::shared()->setNavigationTitle("CHIP ROAD");
  }

  /// The face check as a presenter opens it, on screen with its camera session started.
  std::shared_ptr<VEXAFaceMatchController> present(FaceMethod method, std::vector<FaceEvent> events = {}) {
    // An empty list leaves the current script in place instead of clearing it. A test that wants
    // no events at all has to call setEvents itself.
    if (!events.empty()) FaceViewStandIn::shared()->setEvents(std::move(events));
    auto face = UIViewController::make<VEXAFaceMatchController>();
    // Subject and method are set before presenting, because the camera view is given them while
    // the screen loads.
    face->subjectCreate = SubjectCreate(kSubject);
    face->methodType = method;
    face->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    host->present(face, /*animated=*/false);
    harness.driver().runUntilIdle();
    return face;
  }
  bool presented(const std::shared_ptr<VEXAFaceMatchController>& face) {
    return host->presentedViewController() == face;
  }
  // Tells apart no visible banner, which gives nullopt, and a visible one without text, which
  // gives an empty string.
  std::optional<std::string> banner(const VEXAFaceMatchController& face) {
    auto card = face.ResultAlertView.lock();
    if (!card || card->isHidden()) return std::nullopt;
    return card->messageLabel.lock()->text().value_or("");
  }
  /// Lets the scripted person finish (at 2 s) and the framework decide.
  void untilTheResult(const VEXAFaceMatchController& face) {
    harness.advance(2.0);
    ASSERT_TRUE(harness.runUntil([&] { return banner(face).has_value(); })) << "the result banner";
    harness.driver().runUntilIdle();
  }
  size_t finalizations() {
    size_t count = 0;
    // The comparison adds 1 for a matching call and 0 for any other.
    for (const auto& call : backend->calls()) count += call.name == "finalizeChallenge";
    return count;
  }
};

// A known identity gets the token in IdentityUpdate and a new one in IdentityCreate. While the
// lookup is unsettled there is no session to choose, so nothing is written and the screen stays
// open.
TEST_F(FaceMatchTest, AChipRoadCheckWritesTheTokenIntoTheSessionTheLookupPicked) {
  const std::optional<bool> lookups[] = {true, false, std::nullopt};
  for (const auto& known : lookups) {
    SCOPED_TRACE(known ? (*known ? "known identity" : "new identity") : "lookup unsettled");
    Navexv2::shared()->setIsExistCard(known);
    // Both sessions are emptied for each pass, or a token from the pass before would hide a
    // missing or misdirected write.
    IdentityUpdate::shared()->reset();
    IdentityCreate::shared()->reset();
    auto face = present(FaceMethod::KYC);
    EXPECT_EQ(face->navItem.lock()->title(), "CHIP ROAD");
    EXPECT_EQ(face->cameraView->card_no, kCard);
    EXPECT_GE(face->cameraView->cordinateFinalizations(), 1);
    untilTheResult(*face);
    EXPECT_EQ(banner(*face), localizedText("text.register.navex.v2.camera.face.result.successfully"));
    EXPECT_FALSE(face->jwt.empty());
    harness.advance(1.0);
    EXPECT_EQ(banner(*face), std::nullopt) << "the banner goes after a second";
    // Brackets the hand-over two seconds after the result: nothing is written at 1.9 s, and the
    // token is there at 2.1 s.
    harness.advance(0.9);
    EXPECT_FALSE(IdentityUpdate::shared()->jwt() || IdentityCreate::shared()->jwt()) << "not yet";
    harness.advance(0.2);
    // An unsettled lookup falls to the IdentityCreate side here, but that value is compared only
    // when the lookup has settled.
    auto written = known && *known ? IdentityUpdate::shared()->jwt() : IdentityCreate::shared()->jwt();
    if (known) {
      EXPECT_EQ(written, face->jwt);
      EXPECT_FALSE(presented(face));
    } else {
      EXPECT_FALSE(IdentityUpdate::shared()->jwt() || IdentityCreate::shared()->jwt());
      EXPECT_TRUE(presented(face)) << "stays";
      // This pass does not close by itself, so the screen is dismissed by hand to leave the host
      // free.
      face->dismiss(/*animated=*/false);
      harness.driver().runUntilIdle();
    }
  }
}

// The portrait and the token are independent: an empty image list leaves the portrait unset and
// logs a line, but the token still arrives and the screen closes.
TEST_F(FaceMatchTest, ThePhotoRoadsCheckHandsThePortraitOnAndAnEmptyListStillGivesTheToken) {
  OcrInfo ocr;
  ocr.document_data.portrait_image = portraitBase64();
  RegistrationHelper::shared()->setOcrInfo(ocr);
  for (bool withPicture : {true, false}) {
    SCOPED_TRACE(withPicture ? "a picture" : "no picture");
    // Cleared for each pass, so that the picture of the first cannot pass for one from the second.
    RegistrationHelper::shared()->setPortraitImage(nullptr);
    FaceOutcome outcome;
    outcome.faceImages = withPicture ? std::vector<std::string>{portraitBase64()} : std::vector<std::string>{};
    backend->setFaceOutcome(outcome);
    auto face = present(FaceMethod::KYC_NON_CHIP);
    EXPECT_EQ(face->cameraView->original_frame, ocr.document_data.portrait_image);
    untilTheResult(*face);
    harness.advance(2.0);
    EXPECT_FALSE(presented(face));
    EXPECT_FALSE(face->jwt.empty()) << "the token comes either way";
    auto portrait = RegistrationHelper::shared()->portraitImage();
    EXPECT_EQ(portrait != nullptr, withPicture);
    if (portrait) {
      EXPECT_DOUBLE_EQ(portrait->size().width / portrait->size().height, 0.8) << "the picture the framework gave";
    }
  }
  EXPECT_NE(logFileContents().find("firstImage is invalid"), std::string::npos);
}

// Without a faceFrameTimeOut event the interval stays 0, so the first tick already fills the bar
// and ends the check with a timeout.
TEST_F(FaceMatchTest, ACountdownNeverToldItsLengthTimesOutOnTheFirstTick) {
  // A second centred face does not restart the countdown.
  auto face = present(FaceMethod::KYC, {FaceEvent(0.5, K::centerFace), FaceEvent(0.8, K::centerFace)});
  harness.advance(0.9);
  EXPECT_TRUE(face->isRunning);
  EXPECT_EQ(face->counterInterval, 0);
  // The clock is now at 1.5 s, one second after the face at 0.5 s. Had the face at 0.8 s restarted
  // the timer, its first tick would come only at 1.8 s.
  harness.advance(0.6);  // the first tick, a second after the first centred face
  EXPECT_FALSE(face->isRunning);
  EXPECT_EQ(face->progressView.lock()->progress(), 1.0f);
  EXPECT_EQ(banner(*face), faceResultText(VERIKOError::SCAN_FACE_TIME_OUT));
  EXPECT_FALSE(face->cameraView->isSessionRunning());
  harness.advance(1.9);
  EXPECT_TRUE(presented(face));
  harness.advance(0.2);
  EXPECT_FALSE(presented(face)) << "two seconds after the bar filled";
  // A timeout ends the check on the device: the backend is never asked to finalize a challenge.
  EXPECT_EQ(finalizations(), 0u);
}

// Steps through one scripted event after another and compares the hint after each. The first event
// carries the countdown length of 4, which the progress check at the end relies on.
TEST_F(FaceMatchTest, TheHintsFollowWhatThePersonDoes) {
  auto face = present(FaceMethod::VERIFY, {FaceEvent(0.1, K::faceFrameTimeOut, true, 4),
                                           FaceEvent(0.2, K::moveFaceCloser), FaceEvent(0.3, K::moreThanOneFace),
                                           FaceEvent(0.4, K::holdFaceSteady, false), FaceEvent(0.5, K::centerFace),
                                           FaceEvent(0.6, K::holdFaceSteady), FaceEvent(0.7, K::centerFace, false)});
  EXPECT_EQ(face->navItem.lock()->title(), localizedText("text.method.biometric.identity.scan.face"));
  EXPECT_EQ(face->resultLabel->text(), localizedText("text.register.navex.v2.camera.face.frame"));
  const std::pair<double, const char*> steps[] = {
      {0.2, "text.register.navex.v2.camera.face.move"},        {0.3, "text.register.navex.v2.camera.face.justoneface"},
      {0.4, "text.register.navex.v2.camera.face.justoneface"},  // "not steady" changes nothing
      {0.6, "text.register.navex.v2.camera.face.holdstill"},   {0.7, "text.register.navex.v2.camera.face.frame"},
  };
  double now = 0;
  for (const auto& [at, key] : steps) {
    // Lands 0.01 s after each event: the first step goes to 0.21, the next adds 0.3 - 0.21 + 0.01
    // = 0.1 and reaches 0.31.
    harness.advance(at - now + 0.01);
    now = at + 0.01;
    EXPECT_EQ(face->resultLabel->text(), localizedText(key)) << at;
  }
  EXPECT_EQ(face->counterInterval, 4);
  EXPECT_TRUE(face->isRunning) << "a face leaving the frame does not stop the countdown";
  // Moves from 0.71 s to 1.71 s, past the single tick at 1.5 s, so one of four parts of the bar is
  // filled.
  harness.advance(1.0);
  EXPECT_FLOAT_EQ(face->progressView.lock()->progress(), 0.25f);

  // The hint sits on the camera picture, 20 points above its bottom, as wide as it.
  auto main = face->viewMain.lock();
  EXPECT_EQ(face->cameraView->frame(), main->bounds());
  EXPECT_EQ(face->resultLabel->frame().maxY(), main->bounds().size.height - 20);
  EXPECT_EQ(face->resultLabel->frame().size.width, main->bounds().size.width);
}

// The error comes at 0.5 s, so the screen must still be there at 3.4 s and gone at 3.6 s.
TEST_F(FaceMatchTest, AnErrorClosesTheScreenThreeSecondsAfterItCame) {
  auto face = present(FaceMethod::KYC, {FaceEvent(0.5, K::error, true, 0, VERIKOError::LIVENESS_FAILED)});
  harness.advance(0.5);
  EXPECT_EQ(banner(*face), localizedText("text.register.navex.v2.camera.face.result.failed.liveness"));
  harness.advance(2.9);
  EXPECT_TRUE(presented(face));
  harness.advance(0.2);
  EXPECT_FALSE(presented(face));
}

// The known card would send a token to IdentityUpdate, so finding none there shows that the
// refusal stopped the hand-over. The spinner and the camera session must end with the result,
// before the screen closes.
TEST_F(FaceMatchTest, AFaceTheFrameworkRefusesLeavesWithNothingHandedBack) {
  Navexv2::shared()->setIsExistCard(true);
  IdentityUpdate::shared()->reset();
  FaceOutcome refused;
  refused.error = VERIKOError::FACE_MATCHING_FAIL;
  backend->setFaceOutcome(refused);
  auto face = present(FaceMethod::KYC);
  untilTheResult(*face);
  EXPECT_EQ(banner(*face), localizedText("text.register.navex.v2.camera.face.result.failed.matching"));
  EXPECT_FALSE(face->view()->viewWithTag(kSpinnerOverlayTag)) << "the spinner went";
  EXPECT_FALSE(face->cameraView->isSessionRunning());
  harness.advance(3.1);
  EXPECT_FALSE(presented(face));
  EXPECT_FALSE(IdentityUpdate::shared()->jwt());
}

// Leaving early has to stop the timer and the camera session as well as close the screen, or the
// check would go on behind it and still deliver a token.
TEST_F(FaceMatchTest, BackDuringTheCountdownRoutesNothing) {
  Navexv2::shared()->setIsExistCard(true);
  IdentityUpdate::shared()->reset();
  auto face = present(FaceMethod::KYC);
  harness.advance(0.6);
  ASSERT_TRUE(face->isRunning);
  ASSERT_TRUE(tapNavigationBack(harness.driver(), *face));
  harness.driver().runUntilIdle();
  EXPECT_FALSE(presented(face));
  EXPECT_FALSE(face->progressBarTimer.isValid());
  EXPECT_FALSE(face->cameraView->isSessionRunning());
  // Goes well past the 2 s at which the scripted person finishes, so a late event would show up as
  // a finalization, a token or a banner.
  harness.advance(5);
  EXPECT_EQ(finalizations(), 0u);
  EXPECT_FALSE(IdentityUpdate::shared()->jwt());
  EXPECT_EQ(banner(*face), std::nullopt);
}

// Built without present(), which always sets a subject. The card number stays empty on the camera
// view even though SetUp stored one in Navexv2.
TEST_F(FaceMatchTest, WithoutASubjectTheCameraGetsTheMethodOnly) {
  FaceViewStandIn::shared()->setEvents({});
  auto face = UIViewController::make<VEXAFaceMatchController>();
  face->methodType = FaceMethod::VERIFY;
  host->present(face, /*animated=*/false);
  harness.driver().runUntilIdle();
  EXPECT_EQ(face->cameraView->methodType, FaceMethod::VERIFY);
  EXPECT_FALSE(face->cameraView->subjectObj);
  EXPECT_EQ(face->cameraView->card_no, "");
}

TEST_F(FaceMatchTest, ErrorTextsOfTheFaceCheckAndTheScanners) {
  // The columns are the error, the text key for the face check and the key for the scanners; a
  // null in the last one means both share the same text. MRZ_NOT_FOUND differs: the face check
  // shows its general failure, while the scanners use the error's own name as key.
  const std::tuple<VERIKOError, const char*, const char*> cases[] = {
      {VERIKOError::FACE_NETWORK_ERROR, "text.register.navex.v2.camera.face.result.failed.network", nullptr},
      {VERIKOError::LIVENESS_FAILED, "text.register.navex.v2.camera.face.result.failed.liveness", nullptr},
      {VERIKOError::FACE_MATCHING_FAIL, "text.register.navex.v2.camera.face.result.failed.matching", nullptr},
      {VERIKOError::SCAN_FACE_TIME_OUT, "text.register.navex.v2.camera.face.result.failed.timeout", nullptr},
      {VERIKOError::INVALID_DOCUMENT_TYPE, "text.method.biometric.identity.scan.mrz.invaliddoc", nullptr},
      {VERIKOError::MRZ_NOT_FOUND, "text.register.navex.v2.camera.face.result.failure", "MRZ_NOT_FOUND"},
  };
  for (const auto& [error, faceKey, scanKey] : cases) {
    SCOPED_TRACE(printedName(error));
    EXPECT_EQ(faceResultText(error), localizedText(faceKey));
    EXPECT_EQ(scanErrorText(error), localizedText(scanKey ? scanKey : faceKey));
  }
}

}  // namespace
