/*
 * Runs one face check on the camera view and, once it has passed, continues the screen that asked
 * for it. Appearing fetches a challenge and starts the camera; a centred face starts a countdown,
 * and the result callbacks store the token and the picture until didFinish leads through
 * finishScan and the success banner to handOver, which branches on methodType. Errors and the
 * time-out show a failure banner and close the screen instead. The flag gone_ is shared by the
 * delayed steps: it is set when the screen disappears, and they then do nothing.
 */
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"

#include "KORVANE_PELLIX/account/SettingsViewController.h"
#include "KORVANE_PELLIX/applock/IdentityNonToken.h"
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"
#include "KORVANE_PELLIX/credentials/screens/ChangeSCAL.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/pkisim/SimCertList.h"
#include "KORVANE_PELLIX/registration/capture/FaceLiveNessViewController.h"
#include "KORVANE_PELLIX/registration/capture/VisionController.h"
#include "KORVANE_PELLIX/registration/service/IdentityCreate.h"
#include "KORVANE_PELLIX/registration/service/IdentityUpdate.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/registration/service/RegistrationHelper.h"
#include "KORVANE_PELLIX/session/IdentityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/ResultAlertView.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIProgressView.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr char kInterfaceFile[] = "VEXAFaceMatchController";
constexpr char kFrameHint[] = "text.register.navex.v2.camera.face.frame";
// Used twice by showResult: the banner stays for this long, and the same time passes again before
// the completion runs.
constexpr double kBannerSeconds = 1.0;
constexpr double kErrorCloseSeconds = 1.0;
constexpr CGFloat kHintBottomInset = 20;

/// The first picture of a result, decoded; nothing for an empty list, and `undecodable` set for
/// a picture that is no image.
std::shared_ptr<UIImage> firstPicture(const FaceResult& result, bool& undecodable) {
  // Cleared first, so an empty list is not reported as a broken picture; callers can tell the two
  // apart.
  undecodable = false;
  if (result.faceImageList.empty()) return nullptr;
  // Ignoring unknown characters lets text with line breaks still decode.
  auto bytes = dataFromBase64(result.faceImageList.front(), Base64DecodingOptions::ignoreUnknownCharacters);
  auto image = bytes ? UIImage::fromData(*bytes) : nullptr;
  undecodable = image == nullptr;
  return image;
}

/// The lock screen of the kind the check was started for continues; false for any other screen.
bool continueLockScreen(const std::shared_ptr<UIViewController>& screen, bool renewsSession) {
  // Flag and class must agree: an IdentityToken screen is continued only for a session renewal, an
  // IdentityNonToken screen only without one.
  if (renewsSession) {
    if (auto lock = std::dynamic_pointer_cast<IdentityToken>(screen)) {
      lock->renewSessionAfterFaceCheck();
      return true;
    }
  } else if (auto lock = std::dynamic_pointer_cast<IdentityNonToken>(screen)) {
    lock->runSignedOffOperation();
    return true;
  }
  return false;
}

/// What a successful owner's face check continues, by the class of the screen it came from.
void continueAfterVerify(const std::shared_ptr<UIViewController>& presenter, bool renewsSession,
                         const std::string& token) {
  if (!presenter) return;
  if (auto approval = std::dynamic_pointer_cast<TransactionView>(presenter)) {
    // The token is written before either continuation starts, so that it is in place when the
    // approval goes on.
    approval->jwtString = token;
    if (approval->typeConfirm == "SYNC") return approval->checkOtpInputOnMain();
    return approval->confirmRequest();
  }
  if (auto settings = std::dynamic_pointer_cast<SettingsViewController>(presenter))
    return settings->selectIdentityLock();
  // The activation's proof goes only when the credential, the signature and the code are set.
  if (auto certificate = std::dynamic_pointer_cast<CertificateInfo>(presenter))
    return certificate->sendActivateResponse();
  // FIXME: the continuations of the SCAL change and the SIM confirmation come with those screens;
  // until then their screen stays as it was.
  if (std::dynamic_pointer_cast<ChangeSCAL>(presenter) || std::dynamic_pointer_cast<SimCertList>(presenter)) return;
  // The presenter may be the lock screen itself; when it is not, the screen below it is tried
  // next.
  if (continueLockScreen(presenter, renewsSession)) return;
  // Another screen over the lock screen: it goes, and the lock screen under it continues.
  auto below = presenter->presentingViewController();
  if (!below) return;
  // The screen below was looked up before this dismissal, because the link to it is gone
  // afterwards. It is held strongly until the completion runs, and if it is no lock screen either,
  // nothing more happens.
  presenter->dismiss(/*animated=*/false, [below, renewsSession] { continueLockScreen(below, renewsSession); });
}

}  // namespace

// The camera view and the hint are made here rather than in the interface file, so they are used
// without a check, while the outlets are weak and must be locked first.
void VEXAFaceMatchController::init() {
  UIViewController::init();
  cameraView = UIView::make<VERIKOScanFaceView>();
  resultLabel = UIView::make<UILabelPadding_Center>();
}

void VEXAFaceMatchController::loadView() { loadInterfaceFile(*this, kInterfaceFile); }

void VEXAFaceMatchController::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto item = navItem.lock(); item && methodType) {
    switch (*methodType) {
      case FaceMethod::KYC: item->setTitle(Navexv2::shared()->navigationTitle()); break;
      case FaceMethod::KYC_NON_CHIP: item->setTitle(RegistrationHelper::shared()->navigationTitle()); break;
      case FaceMethod::VERIFY:
      case FaceMethod::LIVENESS: item->setTitle(localizedText("text.method.biometric.identity.scan.face")); break;
    }
  }
  // White on a dark band: readable over any camera picture, a white one included.
  resultLabel->setBackgroundColor(UIColor::black().withAlphaComponent(0.45));
  resultLabel->setSetTextColor(UIColor::white());
  resultLabel->setNumberOfLines(0);
  resultLabel->setLineBreakMode(NSLineBreakMode::byWordWrapping);
  resultLabel->setText(localizedText(kFrameHint));
  if (auto main = viewMain.lock()) {
    main->addSubview(cameraView);
    main->addSubview(resultLabel);
    // The hint is as wide as the camera picture, its bottom 20 points above the picture's.
    resultLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    // These constraints and the frame set in viewDidLayoutSubviews describe the same place, both
    // from kHintBottomInset; change them together.
    resultLabel->leadingAnchor().constraintEqualTo(main->leadingAnchor())->setActive(true);
    resultLabel->trailingAnchor().constraintEqualTo(main->trailingAnchor())->setActive(true);
    resultLabel->bottomAnchor().constraintEqualTo(main->bottomAnchor(), -kHintBottomInset)->setActive(true);
  }
  startHintBlink();
  if (auto banner = ResultAlertView.lock()) {
    // The card floats over the camera picture.
    banner->layer()->setShadowColor(CGColor{0, 0, 0, 1});
    banner->layer()->setShadowOpacity(0.3f);
    banner->layer()->setShadowRadius(8);
    banner->layer()->setShadowOffset(CGSize{0, 2});
  }
  // configureCamera reads methodType without a check, so it must not be called while that is
  // empty.
  if (methodType) {
    configureCamera();
    styleProgressView();
  }
}

void VEXAFaceMatchController::startHintBlink() {
  // A layer animation: the hint fades out and back for ever, its own alpha staying 1, so it
  // never sticks hidden.
  auto blink = CABasicAnimation::make("opacity");
  blink->setFromValue(CAValue(1.0));
  blink->setToValue(CAValue(0.0));
  // With the automatic reverse one blink takes 0.6 seconds, 0.3 out and 0.3 back, and the first
  // begins a second after this call.
  blink->setDuration(0.3);
  blink->setBeginTime(CACurrentMediaTime() + 1.0);
  blink->setAutoreverses(true);
  blink->setRepeatCount(std::numeric_limits<float>::infinity());
  // A layer keeps one animation per key, so adding it again replaces the blink instead of stacking
  // a second one.
  resultLabel->layer()->addAnimation(blink, std::string("hintBlink"));
}

// Gives the camera view what it compares the face with: a card number for the chip road and for an
// owner's check, the portrait read from the document for the road without a chip.
void VEXAFaceMatchController::configureCamera() {
  cameraView->setDelegate(std::static_pointer_cast<VEXAFaceMatchController>(selfController()));
  cameraView->setBackgroundColor(UIColor::white());
  cameraView->methodType = methodType;
  // Without a subject the camera still runs, but it gets neither a card number nor a portrait.
  if (!subjectCreate) return;
  cameraView->subjectObj = subjectCreate;
  switch (*methodType) {
    case FaceMethod::KYC: cameraView->card_no = Navexv2::shared()->cardNumber(); break;
    case FaceMethod::KYC_NON_CHIP:
      if (auto ocr = RegistrationHelper::shared()->ocrInfo())
        cameraView->original_frame = ocr->document_data.portrait_image;
      break;
    case FaceMethod::VERIFY:
    case FaceMethod::LIVENESS:
      // Without the owner's number the framework gets "" and refuses the match: never skipped.
      cameraView->card_no = VexaKeystore::shared()->load("owner_cccd").value_or("");
      break;
  }
}

void VEXAFaceMatchController::styleProgressView() {
  auto bar = progressView.lock();
  if (!bar) return;
  bar->setProgress(0);
  bar->setClipsToBounds(true);
  bar->setProgressTintColor(enableTextColor());
  bar->setTrackTintColor(enableTextColor().withAlphaComponent(0.3));
  bar->setBackgroundColor(enableTextColor().withAlphaComponent(0.3));
  bar->setProgress(counterInterval, /*animated=*/false);
}

void VEXAFaceMatchController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  auto main = viewMain.lock();
  if (!main) return;
  const CGRect bounds = main->bounds();
  cameraView->setFrame(bounds);
  // Called after the new frame is set, so that it works with the size of this layout.
  cameraView->finalizeCordinate();
  const CGSize hint = resultLabel->sizeThatFits(CGSize{bounds.size.width, bounds.size.height});
  // In a picture 400 points high, a hint 40 high starts at 400 - 20 - 40 = 340 and ends at 360, 20
  // above the bottom edge.
  resultLabel->setFrame(CGRect{0, bounds.size.height - kHintBottomInset - hint.height, bounds.size.width, hint.height});
  main->bringSubviewToFront(resultLabel);
}

void VEXAFaceMatchController::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  // The screen can appear again after something covered it, so the flag is lowered each time.
  gone_ = false;
  cameraView->getChallenge([weak = weakSelf(this)] {
    // The challenge may arrive after the screen has gone; starting the session then would run the
    // camera with nobody looking at it.
    if (auto self = weak.lock(); self && !self->gone_) self->cameraView->startSession();
  });
}

// Raising the flag stops the delayed banner steps, and the silent stop ends the countdown without
// a time-out message.
void VEXAFaceMatchController::viewDidDisappear(bool animated) {
  UIViewController::viewDidDisappear(animated);
  gone_ = true;
  cameraView->stopSession();
  stopCountdown(/*silent=*/true);
}

void VEXAFaceMatchController::backAction(UIBarButtonItem&) { close(); }

// The work passed in runs after the dismissal, when this screen no longer has a presenter; callers
// that need the presenter read it beforehand.
void VEXAFaceMatchController::close(std::function<void()> then) { dismiss(/*animated=*/false, std::move(then)); }

void VEXAFaceMatchController::showHint(const std::string& key) { resultLabel->setText(localizedText(key)); }

void VEXAFaceMatchController::getFaceFrameTimeOut(VERIKOScanFaceView&, int seconds) {
  // The time allowed for the check, which updateProgressView uses as the number of one-second
  // ticks.
  counterInterval = static_cast<float>(seconds);
}

void VEXAFaceMatchController::didCenterFace(VERIKOScanFaceView&, bool centered) {
  // Losing the centred face just brings the first hint back; a countdown already running goes on.
  if (centered) return startCountdown();
  showHint(kFrameHint);
}

void VEXAFaceMatchController::didMoveFaceCloser(VERIKOScanFaceView&, bool closer) {
  // Here and in the next two callbacks false leaves the text as it is, so the last hint stays
  // until another replaces it.
  if (closer) showHint("text.register.navex.v2.camera.face.move");
}

void VEXAFaceMatchController::didHoldFaceSteady(VERIKOScanFaceView&, bool steady) {
  if (steady) showHint("text.register.navex.v2.camera.face.holdstill");
}

void VEXAFaceMatchController::didHadMoreOneFace(VERIKOScanFaceView&, bool more) {
  if (more) showHint("text.register.navex.v2.camera.face.justoneface");
}

void VEXAFaceMatchController::didHandleLivenessOk(VERIKOScanFaceView&, const FaceResult& result) {
  // The token is kept before the picture is looked at, because an owner's check needs the token
  // alone. A missing or broken picture is logged and leaves resultImage as it was.
  jwt = result.verification_result.final_result.claim_sources.JWT;
  bool undecodable = false;
  auto picture = firstPicture(result, undecodable);
  if (result.faceImageList.empty()) return log("firstImage is invalid", LogLevel::error);
  if (undecodable) return log("image is invalid", LogLevel::error);
  resultImage = picture;
}

void VEXAFaceMatchController::didHandleScanFaceForResult(VERIKOScanFaceView&, const FaceResult& result) {
  jwt = result.verification_result.final_result.claim_sources.JWT;
  if (result.faceImageList.empty()) return;
  bool undecodable = false;
  // Unlike the liveness callback, this one stores the outcome even when the picture does not
  // decode, which leaves resultImage empty.
  resultImage = firstPicture(result, undecodable);
}

void VEXAFaceMatchController::didFinish(VERIKOScanFaceView&, bool finished) {
  if (finished) onMain(weakSelf(this), &VEXAFaceMatchController::finishScan)();
}

// The banner appears at once, goes after one second, the completion follows at two, and the screen
// closes at three.
void VEXAFaceMatchController::didHandleError(VERIKOScanFaceView&, VERIKOError error) {
  onMain(weakSelf(this), [error](VEXAFaceMatchController& self) {
    // The check is over: a later event of the camera must not start another.
    self.cameraView->stopSession();
    self.stopCountdown(/*silent=*/true);
    self.showResult(error, [weak = weakSelf(&self)](bool) {
      DispatchQueue::main().asyncAfter(kErrorCloseSeconds, [weak] {
        if (auto screen = weak.lock()) screen->close();
      });
    });
  })();
}

void VEXAFaceMatchController::startCountdown() {
  // Turned right to left, the bar fills from the right edge.
  if (auto bar = progressView.lock()) bar->setSemanticContentAttribute(UISemanticContentAttribute::forceRightToLeft);
  // The camera can report a centred face again during the countdown; without this test the bar
  // would jump back to zero and the timer would start anew.
  if (isRunning) return;
  if (auto bar = progressView.lock()) bar->setProgress(0);
  progressBarTimer.schedule(1.0, /*repeats=*/true, weakSelf(this), [](VEXAFaceMatchController& self) {
    onMain(weakSelf(&self), &VEXAFaceMatchController::updateProgressView)();
  });
  isRunning = true;
}

void VEXAFaceMatchController::updateProgressView() {
  // A tick already queued for the main thread can arrive after the timer has stopped. Without this
  // test it would mark the countdown as running again and could report a time-out for a finished
  // check.
  if (gone_ || !progressBarTimer.isValid()) return;
  isRunning = true;
  auto bar = progressView.lock();
  // A time-out of 0 (never told) fills the bar at the first tick; so does a negative one.
  const float step = counterInterval > 0 ? 1.0f / counterInterval : 1.0f;
  // A time-out of 4 seconds gives a step of 0.25, so the fourth tick reaches 1.0 and ends the
  // countdown.
  const float progress = std::min(1.0f, (bar ? bar->progress() : 0.0f) + step);
  if (bar) bar->setProgress(progress, /*animated=*/true);
  if (progress >= 1.0f) stopCountdown(/*silent=*/false);
}

// Ends the countdown. A silent call stops there, for a check that is over for another reason; a
// call that is not silent, on a screen still shown, means the time has run out.
void VEXAFaceMatchController::stopCountdown(bool silent) {
  progressBarTimer.invalidate();
  isRunning = false;
  if (silent || gone_) return;
  // Timed out: the camera stops, so a late "finished" cannot route a result after all.
  cameraView->stopSession();
  showResult(VERIKOError::SCAN_FACE_TIME_OUT, [weak = weakSelf(this)](bool) {
    if (auto self = weak.lock()) self->close();
  });
}

// Camera and countdown stop before the result is asked for, so no time-out can cut in while the
// answer is on its way. handOver is reached from here alone, and only when the challenge has
// passed.
void VEXAFaceMatchController::finishScan() {
  cameraView->stopSession();
  progressBarTimer.invalidate();
  isRunning = false;
  showSpinner(*this);
  cameraView->finalizeChallenge([weak = weakSelf(this)](bool passed) {
    onMain(weak, [passed](VEXAFaceMatchController& self) {
      hideSpinner(self);
      if (!passed) return;
      self.showResult(VERIKOError::SCAN_SUCCESS,
                      [weak = weakSelf(&self)](bool) { onMain(weak, &VEXAFaceMatchController::handOver)(); });
    })();
  });
}

// Shows the banner, hides it after a second and calls the completion a second later, with true for
// success. Each stage checks the screen again, so the completion is dropped once the screen has
// gone; nothing that must always happen belongs in it.
void VEXAFaceMatchController::showResult(VERIKOError error, std::function<void(bool)> completion) {
  const bool failure = error != VERIKOError::SCAN_SUCCESS;
  const std::string message =
      failure ? faceResultText(error) : localizedText("text.register.navex.v2.camera.face.result.successfully");
  onMain(weakSelf(this), [failure, message, completion = std::move(completion)](VEXAFaceMatchController& self) {
    if (self.gone_) return;
    auto banner = self.ResultAlertView.lock();
    // A missing banner does not stop the flow: the delays and the completion follow all the same.
    if (banner) {
      if (auto label = banner->messageLabel.lock()) label->setText(message);
      if (auto title = banner->titleLabel.lock()) title->setHidden(true);
      banner->state = failure ? VEXAFaceResult::failure : VEXAFaceResult::success;
      if (auto picture = banner->centerImage.lock())
        picture->setImage(UIImage::named(failure ? "scan-failure" : "scan-success"));
      banner->setHidden(false);
    }
    DispatchQueue::main().asyncAfter(kBannerSeconds, [weak = weakSelf(&self), failure, completion] {
      auto screen = weak.lock();
      if (!screen || screen->gone_) return;
      if (auto shown = screen->ResultAlertView.lock()) shown->setHidden(true);
      DispatchQueue::main().asyncAfter(kBannerSeconds, [weak, failure, completion] {
        auto again = weak.lock();
        if (!again || again->gone_) return;
        completion(!failure);
      });
    });
  })();
}

// Sends the result of a passed check to where its method needs it. The presenter is taken before
// close is called, and what the completions use is captured by value, since this screen may be
// gone when they run.
void VEXAFaceMatchController::handOver() {
  if (gone_ || !methodType) return;
  switch (*methodType) {
    case FaceMethod::KYC: {
      auto known = Navexv2::shared()->isExistCard();
      if (!known) return;  // the lookup never settled which session it is: stays
      // The token goes to the session that continues: the update for a card the service knows, the
      // creation for a new one. It is stored before the screen closes, because the next step
      // starts from the completion.
      if (*known)
        IdentityUpdate::shared()->setJwt(jwt);
      else
        IdentityCreate::shared()->setJwt(jwt);
      auto choice = std::weak_ptr<FaceLiveNessViewController>(
          std::dynamic_pointer_cast<FaceLiveNessViewController>(presentingViewController()));
      return close([choice, known = *known] {
        auto method = choice.lock();
        if (!method) return;
        // A new card goes on from the method screen itself. For a known card that screen closes
        // too, and the one below it presents the phone update.
        if (!known) return method->nonExistCardFaceScanComletion();
        auto below = std::weak_ptr<UIViewController>(method->presentingViewController());
        method->dismiss(/*animated=*/false, [below] {
          if (auto presenter = below.lock()) FaceLiveNessViewController::presentPhoneUpdate(presenter);
        });
      });
    }
    case FaceMethod::KYC_NON_CHIP:
      return close([image = resultImage, presenter = presentingViewController()] {
        // Without a picture the registration keeps the portrait it had, and the portrait screen is
        // not touched.
        if (!image) return;
        RegistrationHelper::shared()->setPortraitImage(image);
        if (auto portrait = std::dynamic_pointer_cast<VisionController>(presenter))
          if (auto shown = portrait->imageResult.lock()) {
            shown->setImage(image);
            portrait->view()->setNeedsLayout();
          }
      });
    case FaceMethod::VERIFY: return routeVerify();
    case FaceMethod::LIVENESS: return;
  }
}

void VEXAFaceMatchController::routeVerify() {
  // Presenter, flag and token are copied out now, so the continuation does not depend on this
  // screen still existing.
  close([presenter = presentingViewController(), renewsSession = isGenerateToken, token = jwt] {
    continueAfterVerify(presenter, renewsSession, token);
  });
}

// Names the failures that have a text of their own; any other error falls back to the general
// failure text.
std::string faceResultText(VERIKOError error) {
  switch (error) {
    case VERIKOError::FACE_NETWORK_ERROR:
      return localizedText("text.register.navex.v2.camera.face.result.failed.network");
    case VERIKOError::LIVENESS_FAILED:
      return localizedText("text.register.navex.v2.camera.face.result.failed.liveness");
    case VERIKOError::FACE_MATCHING_FAIL:
      return localizedText("text.register.navex.v2.camera.face.result.failed.matching");
    case VERIKOError::SCAN_FACE_TIME_OUT:
      return localizedText("text.register.navex.v2.camera.face.result.failed.timeout");
    case VERIKOError::INVALID_DOCUMENT_TYPE: return localizedText("text.method.biometric.identity.scan.mrz.invaliddoc");
    default: return localizedText("text.register.navex.v2.camera.face.result.failure");
  }
}

std::string scanErrorText(VERIKOError error) {
  switch (error) {
    case VERIKOError::FACE_NETWORK_ERROR:
    case VERIKOError::LIVENESS_FAILED:
    case VERIKOError::FACE_MATCHING_FAIL:
    case VERIKOError::SCAN_FACE_TIME_OUT:
    // The cases listed above mirror those of faceResultText. A failure given its own text there
    // must be listed here as well, or this function will look its printed name up as the key
    // instead.
    case VERIKOError::INVALID_DOCUMENT_TYPE: return faceResultText(error);
    default: return localizedText(printedName(error));
  }
}
