// The approval screen's state, life cycle and outcome; its sign-off controls; its verification
// code, countdown and smaller actions. Loading and laying out a request are in
// TransactionViewRequest.cpp, the confirmation and refusal in TransactionViewConfirm.cpp.

#include "KORVANE_PELLIX/approval/TransactionView.h"

#include "KORVANE_PELLIX/applock/IdentityLock.h"
#include "KORVANE_PELLIX/applock/LockScreenOpeners.h"
#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/SignOffButtons.h"
#include "KORVANE_PELLIX/approval/InboxController.h"
#include "KORVANE_PELLIX/approval/InboxMessage.h"
#include "KORVANE_PELLIX/approval/UILabelPadding_PushVC_StackCancel.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/Counters.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/LocalAuth.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"
#include "KORVANE_PELLIX/credentials/screens/UpgradeInfoDetails.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/session/CheckBearer.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/SceneDelegate.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/infrastructure/image_result.h"
#include "KORVANE_PELLIX/ui/styled/CertificateCells.h"
#include "KORVANE_PELLIX/ui/styled/CustomProgressBar.h"
#include "KORVANE_PELLIX/ui/styled/DoneButton.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/SwitchRows.h"
#include "KORVANE_PELLIX/ui/styled/VerificationCodeButtons.h"
#include "KORVANE_PELLIX/ui/widgets/CustomSwitch.h"
#include "KORVANE_PELLIX/ui/widgets/MarqueeLabel.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/security/SecRandom.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIStackView.h"

#include <algorithm>
#include <array>

namespace {

constexpr char kInterfaceFile[] = "TransactionView";
// How long a confirmation or a time-out stays readable before the screen closes itself.
constexpr double kOutcomeSeconds = 2.0;

UIFont mediumFont(CGFloat size) { return appFont(AppFontKind::medium, size); }
UIFont regularFont(CGFloat size) { return appFont(AppFontKind::regular, size); }

template <class T>
void setHidden(const std::weak_ptr<T>& view, bool hidden) {
  // The screen holds its controls weakly, so one that has gone is passed over.
  if (auto shown = view.lock()) shown->setHidden(hidden);
}

/// The outcome's mark sits centred in a box of its own in the button stack, whose other rows
/// fill its width; the box shows and hides with it.
void setMarkHidden(const std::weak_ptr<image_result>& mark, bool hidden) {
  auto image = mark.lock();
  if (!image) return;
  image->setHidden(hidden);
  if (auto box = image->superview()) box->setHidden(hidden);
}

/// A code button's fill: a 1 by 1 image of `color` as the normal background, clipped.
void fillCodeButton(buttonVerifyCode& button, const UIColor& color) {
  auto image = UIGraphicsImageRenderer(CGSize{1, 1}).image([&](CGContext& context) {
    setFillColor(color);
    context.fill(CGRect{0, 0, 1, 1});
  });
  button.setBackgroundImage(image, UIControlStateNormal);
  button.setClipsToBounds(true);
}

/// A uniform index below `bound` from the system's random generator.
uint32_t randomBelow(uint32_t bound) {
  // Rejection keeps every index equally likely.
  const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
  // `limit` is a multiple of `bound`, so each remainder has the same number of values below it.
  // For 16 it is 4294967280, and the sixteen values from there up are drawn again. `bound` must
  // not be zero, since it is a divisor.
  for (;;) {
    uint32_t value = 0;
    SecRandomCopyBytes(kSecRandomDefault, sizeof value, reinterpret_cast<uint8_t*>(&value));
    if (value < limit) return value % bound;
  }
}

// Gives nine characters, four random ones on each side of a dash, such as "3FA0-91BC".
std::string makeDecoy() {
  static constexpr char kAlphabet[] = "ABCDEF0123456789";
  std::string decoy;
  for (int i = 0; i < 9; ++i) decoy += i == 4 ? '-' : kAlphabet[randomBelow(16)];
  return decoy;
}

}  // namespace

// The tint is set again on each layout pass, so it picks up the current text colour whenever the
// icon is laid out.
void icon_certificate::layoutSubviews() {
  UIImageView::layoutSubviews();
  setTintColor(enableTextColor());
}

// The shared pointer to this screen in its own type, needed wherever the screen is registered as a
// delegate or as the target of a tap.
std::shared_ptr<TransactionView> TransactionView::self() {
  return std::static_pointer_cast<TransactionView>(selfController());
}

std::string TransactionView::countdownUser() { return VexaKeystore::shared()->username; }

// Life cycle.

void TransactionView::loadView() { loadInterfaceFile(*this, kInterfaceFile); }

// Prepares the controls that loadView brought in, then asks for the request as the last step, so
// its answer meets controls that already have their fonts, titles and tap targets. Each control is
// locked before use and skipped when absent.
void TransactionView::viewDidLoad() {
  UIViewController::viewDidLoad();
  view()->setBackgroundColor(UIColor::clear());
  if (auto loading = viewLoading.lock()) loading->setBackgroundColor(UIColor::clear());
  if (auto main = viewMainController.lock()) main->setBackgroundColor(UIColor::clear());
  if (auto field = otpTextField.lock()) field->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(self()));

  if (auto label = lbl_scaIdent.lock()) label->setFont(mediumFont(15));
  if (auto label = lbl_please_select.lock()) label->setFont(mediumFont(12));
  if (auto label = lbl_messageCaption.lock()) label->setFont(mediumFont(14));
  if (auto label = lbl_error_VC.lock()) label->setFont(mediumFont(10));

  const std::pair<std::weak_ptr<ContinueButton>, const char*> titles[] = {
      {btn_confirm, "button.title.confirm"},           {btn_biometric, "button.title.confirm.biometrics"},
      {btn_confirmPin, "button.title.confirm.pin"},    {btn_approveLater, "button.title.approve.late"},
      {btn_identity, "button.title.confirm.identity"},
  };
  for (auto& [button, key] : titles)
    if (auto shown = button.lock()) shown->label->setText(localizedText(key));
  if (auto cancel = btn_cancel.lock()) cancel->label->setText(localizedText("button.title.cancel"));

  applyOtpPlaceholder();
  if (auto label = lbl_notyourtransaction.lock()) label->setText(localizedText("prompt.requestinfo.question"));
  if (auto label = lbl_please_select.lock()) label->setText(localizedText("prompt.requestinfo.select.vc"));

  auto screen = self();
  for (auto& button : {btn_vc1, btn_vc2, btn_vc3})
    if (auto shown = button.lock())
      shown->addTarget(screen, &TransactionView::btn_vc_clickedWithSender, UIControlEventTouchUpInside);
  if (auto cert = btn_managerCert.lock()) cert->setTintColor(enableTextColor());

  MarqueeLabel::postControllerNotification(screen, MarqueeLabel::ControllerNotificationKind::labelize);
  MarqueeLabel::postControllerNotification(screen, MarqueeLabel::ControllerNotificationKind::animate);

  // onMain gives back a callable, and the trailing parentheses start it. The same form is used
  // throughout this screen for work on the main queue that must not keep the screen alive.
  onMain(weakSelf(this), [](TransactionView& shown) { shown.fetchRequestInfo(/*isFirstLoad=*/true); })();
}

void TransactionView::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  log("Security did begin", LogLevel::info);
  auto session = SecurityToken::shared();
  session->isShowingTransaction = true;
  // The session's waiting ID is cleared only when it names this screen's own request; the ID of
  // another request stays in place.
  if (session->transactionID == transactionID) session->transactionID.clear();
}

void TransactionView::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  SecurityToken::shared()->isShowingTransaction = false;
}

void TransactionView::goBack() {
  // Stopped before leaving, so that the countdown does not go on to time out a request whose
  // screen is closing.
  timer.invalidate();
  dismissFromLeft(*this);
}

void TransactionView::resendAction(UIButton&) { fetchRequestInfo(/*isFirstLoad=*/false); }
void TransactionView::sendOTP(UIButton&) { fetchRequestInfo(/*isFirstLoad=*/false); }

bool TransactionView::textFieldShouldReturn(UITextField& textField) { return textField.resignFirstResponder(); }

// The outcome.

void TransactionView::applyBaseStyle() {
  if (auto label = lbl_error_VC.lock()) label->setTextColor(UIColor::red());
  if (auto band = viewButtons.lock()) band->setBackgroundColor(mainBackgroundColor());
  if (auto bar = progressView.lock()) bar->setProgressTintColor(highlightColor());
  if (auto stack = stack_verifi_code.lock()) {
    stack->setBackgroundColor(UIColor::clear());
    stack->layer()->setCornerRadius(10);
  }
  if (auto backdrop = uiview_verifi_code.lock()) {
    if (auto color = vcCodeBgColor()) backdrop->setBackgroundColor(*color);
    backdrop->layer()->setCornerRadius(10);
  }
  // The row for the code error takes no room until showVerificationCodeError opens it to 30.
  if (auto height = heightAnchorErrorVC.lock()) height->setConstant(0);
  if (auto later = btn_approveLater.lock()) {
    // The button keeps the image it has when the edition supplies none. setupView comes after both
    // assignments so that it works with the new images.
    if (auto image = editionImage("approve-enable")) later->left_image_enabel = image;
    if (auto image = editionImage("approve-disbale")) later->left_image_disable = image;
    later->setupView();
  }
  if (auto icon = icon_cert.lock()) icon->setClipsToBounds(true);
  if (auto cert = btn_managerCert.lock()) cert->setClipsToBounds(true);
}

// Presents a result in the button area: the band, the mark and the text are shown, then the mark
// is chosen by kind, with the failure mark for whatever is neither confirmed nor timed out. It
// leaves the timer and the sign-off controls alone, so callers deal with those through
// timer.invalidate and hideConfirmationControls.
void TransactionView::showOutcome(OutcomeKind kind, const std::string& text) {
  setHidden(viewButtons, false);
  setMarkHidden(image_view_result, false);
  setHidden(lbl_result, false);
  auto image = image_view_result.lock();
  if (image) {
    image->setContentMode(UIViewContentMode::scaleAspectFit);
    image->setBackgroundColor(UIColor::clear());
  }
  if (auto label = lbl_result.lock()) {
    label->setTextColor(enableTextColor());
    label->setText(text);
  }
  if (auto stack = stackviewButton.lock()) stack->setSpacing(10);
  if (image && !image->isHidden()) {
    if (kind == OutcomeKind::confirmed)
      showSuccessMark(*image);
    else if (kind == OutcomeKind::timedOut)
      image->setImage(editionImage("timedout"));
    else
      showFailureMark(*image);
  }
  hideSpinner(*this);
}

void TransactionView::hideConfirmationControls() {
  // Reads the member instead of calling slide(), which would build a slider just to hide it.
  if (slide_) slide_->setHidden(true);
  setHidden(btn_cancel, true);
  setHidden(progressView, true);
  setHidden(lbl_notyourtransaction, true);
  setHidden(btn_confirmPin, true);
  setHidden(btn_confirm, true);
  setHidden(btn_biometric, true);
  setHidden(btn_identity, true);
  setHidden(btn_approveLater, true);
  if (auto cert = btn_managerCert.lock()) cert->setUserInteractionEnabled(false);
}

void TransactionView::showConfirmedOnMain() { onMain(weakSelf(this), &TransactionView::showConfirmed)(); }

void TransactionView::showConfirmed() {
  // The timer has to stop first. timeOut returns early on an invalid timer, so a time-out already
  // on its way cannot replace the confirmation during the two seconds it is shown.
  timer.invalidate();
  hideConfirmationControls();
  showOutcome(OutcomeKind::confirmed, localizedText("prompt.requestinfo.confirmed"));
  DispatchQueue::main().asyncAfter(kOutcomeSeconds, [weak = weakSelf(this)] {
    if (auto shown = weak.lock()) shown->closeAfterOutcome(&TransactionView::refreshAfterConfirmation);
  });
}

void TransactionView::closeAfterOutcome(std::function<void()> then) {
  auto scene = SceneDelegate::current();
  // With no scene the screen stays open and `then` is not run. The URL scheme route below does not
  // run `then` either.
  if (!scene) return;
  if (scene->isOpenFromURLScheme) return openNextStepAndExit();
  // `then` is handed over as the completion of the dismissal, so its search for the topmost
  // controller starts once this screen is out of the way.
  dismiss(/*animated=*/false, std::move(then));
}

// Runs after the screen has closed and uses none of its members. It refreshes whichever known
// screen is now on top: the inbox reloads its list, home fetches requests or opens one, and
// CheckBearer checks for pending requests.
void TransactionView::refreshAfterConfirmation() {
  auto root = keyWindowRootViewController();
  auto top = root ? topmostViewController(root) : nullptr;
  if (auto inbox = std::dynamic_pointer_cast<InboxController>(top)) return inbox->refreshPendingList();
  if (auto home = std::dynamic_pointer_cast<HomeController>(top)) return home->fetchRequestsOrOpenTransaction();
  if (auto check = std::dynamic_pointer_cast<CheckBearer>(top)) check->checkPendingRequests();
}

void TransactionView::refreshAfterTimeout() {
  auto root = keyWindowRootViewController();
  auto top = root ? topmostViewController(root) : nullptr;
  if (auto inbox = std::dynamic_pointer_cast<InboxController>(top)) return inbox->refreshPendingList();
  // Unlike after a confirmation, a CheckBearer or a further TransactionView on top is closed, not
  // refreshed. Another kind of screen that matches none of the tests is only logged.
  if (std::dynamic_pointer_cast<CheckBearer>(top) || std::dynamic_pointer_cast<TransactionView>(top))
    return top->dismiss(/*animated=*/false);
  if (auto home = std::dynamic_pointer_cast<HomeController>(top)) return home->refreshRequestList();
  log("TopController is " + (top ? std::string(top->className()) : std::string("nil")), LogLevel::debug);
}

// Sign-off.

std::shared_ptr<SlideToOpenView> TransactionView::slide() {
  // The slider is built on first use and then kept, so later calls return the same view with its
  // state.
  if (slide_) return slide_;
  slide_ = UIView::make<SlideToOpenView>(CGRect{26, 200, 317, 35});
  slide_->setAccessibilityIdentifier("slide");
  slide_->delegate = std::static_pointer_cast<SlideToOpenDelegate>(self());
  slide_->setSliderCornerRadius(8);
  slide_->sliderHolderView->layer()->setCornerRadius(8);
  slide_->draggedView->layer()->setCornerRadius(8);
  slide_->setSliderViewTopDistance(0);
  slide_->setThumbnailViewTopDistance(5);
  slide_->thumnailImageView->layer()->setCornerRadius(8);
  slide_->setThumbnailViewStartingDistance(8);
  slide_->setLabelText(localizedText("button.title.swipe"));
  slide_->setClipsToBounds(true);
  // Half of the 35 point height gives 17.5, which makes the ends round. The frame above and the
  // height constraint in applyConfirmationPolicy use the same 35, so change the three together.
  slide_->layer()->setCornerRadius(35 / 2.0);
  slide_->layer()->setBorderWidth(1);
  slide_->layer()->setBorderColor(enableTextColor().cgColor());
  slide_->setTextFont(mediumFont(14));
  // Starts out disabled; enableConfirmationControls switches it on once a code is settled or none
  // is needed.
  slide_->setEnabled(false);
  return slide_;
}

// Chooses which sign-off controls are visible for the request's policy and records the policy in
// confirmationReason. Visibility is separate from being enabled, which enableConfirmationControls
// and disableConfirmationControls handle. A policy text that matches no branch still gets the
// styles and is recorded, but leaves visibility as it was.
void TransactionView::applyConfirmationPolicy(const std::string& policy) {
  auto confirm = btn_confirm.lock();
  auto biometric = btn_biometric.lock();
  auto identity = btn_identity.lock();
  auto pin = btn_confirmPin.lock();
  if (confirm) setupConfirmStyle(*confirm);
  if (biometric) setupBiometricsStyle(*biometric);
  if (identity) setupIdentityStyle(*identity);
  if (pin) setupPinStyle(*pin);
  confirmationReason = policy;

  // Used when the device lacks the one method the policy asks for. It shows a warning mark and a
  // text but neither stops the countdown nor closes the screen, so the request can still time out.
  auto cannotConfirm = [this] {
    if (auto image = image_view_result.lock()) image->setImage(UIImage::systemNamed("exclamationmark.circle", 55));
    if (auto label = lbl_result.lock()) label->setText(localizedText("result.requestinfo.cannot.confirm"));
    setMarkHidden(image_view_result, false);
    setHidden(lbl_result, false);
    if (auto stack = stackviewButton.lock()) stack->setSpacing(10);
  };

  if (policy.empty()) {
    setHidden(lbl_result, true);
    setMarkHidden(image_view_result, true);
    // The general setup takes all four buttons by reference, so it runs only when each of them
    // exists.
    if (confirm && biometric && identity && pin) setupSignOffButtons(*confirm, *biometric, *identity, *pin);
  } else if (policy == "TAP") {
    // Hides the whole group first and then brings back the plain button, so the result does not
    // depend on what was visible before.
    for (auto& button : {btn_confirm, btn_confirmPin, btn_biometric, btn_identity}) setHidden(button, true);
    if (slide_) slide_->setHidden(true);
    setHidden(btn_confirm, false);
  } else if (policy == "SWIPE") {
    auto control = slide();
    if (auto stack = stackviewButton.lock()) {
      // The slider must be in the stack before the constraints are activated, because a constraint
      // between two views needs them to share an ancestor.
      stack->addArrangedSubview(control);
      control->leadingAnchor().constraintEqualTo(stack->leadingAnchor())->setActive(true);
      control->heightAnchor().constraintEqualToConstant(35)->setActive(true);
    }
    control->delegate = std::static_pointer_cast<SlideToOpenDelegate>(self());
  } else if (policy == "PIN") {
    setHidden(btn_confirm, true);
    setHidden(btn_confirmPin, false);
    // The PIN is the main way here, and biometrics are offered beside it when the device can use
    // them.
    setHidden(btn_biometric, !LocalAuth::shared()->canEvaluateBiometrics());
  } else if (policy == "BIOMETRIC") {
    setHidden(btn_confirm, true);
    setHidden(btn_confirmPin, true);
    // No PIN takes the place of biometrics under this policy. When they cannot be used, the button
    // for approving later goes as well and the warning is shown.
    if (LocalAuth::shared()->canEvaluateBiometrics()) {
      setHidden(btn_biometric, false);
    } else {
      setHidden(btn_approveLater, true);
      setHidden(btn_biometric, true);
      cannotConfirm();
    }
  } else if (policy == "IDENTITY") {
    if (Navexv2::shared()->supportsFaceCheck()) {
      setHidden(btn_identity, false);
    } else {
      // Everything that could sign off is hidden, then the stack and its band are shown again,
      // because the warning's mark and text appear in that area.
      for (auto& button : {btn_confirm, btn_confirmPin, btn_biometric, btn_identity, btn_approveLater})
        setHidden(button, true);
      if (slide_) slide_->setHidden(true);
      setHidden(stackviewButton, false);
      setHidden(viewButtons, false);
      cannotConfirm();
    }
  }
}

void TransactionView::enableConfirmationControls() {
  // The state is set before setupView so that the button's look is rebuilt for it;
  // disableConfirmationControls keeps the same order.
  for (auto& button : {btn_confirm, btn_confirmPin, btn_biometric, btn_identity})
    if (auto shown = button.lock()) {
      shown->layer()->setBorderColor(enableTextColor().cgColor());
      shown->setEnabled(true);
      shown->setupView();
    }
  // This builds the slider if it does not exist yet. Under the other policies it stays outside the
  // stack, since only "SWIPE" adds it.
  auto control = slide();
  control->setEnabled(true);
  control->setNeedsLayout();
  control->layoutIfNeeded();
}

void TransactionView::disableConfirmationControls() {
  for (auto& button : {btn_confirm, btn_confirmPin, btn_biometric, btn_identity})
    if (auto shown = button.lock()) {
      shown->setEnabled(false);
      shown->setupView();
    }
  // A slider first built here is already disabled; the call matters for one that was enabled
  // earlier.
  auto control = slide();
  control->setEnabled(false);
  control->setNeedsLayout();
  control->layoutIfNeeded();
}

// The condition each sign-off handler checks before going on. With no code on either side there is
// nothing to compare and it passes. With a code from the push and none picked, or the reverse, it
// fails. With both, the texts must be identical, so "3FA0-91BC" against "3fa0-91bc" fails.
bool TransactionView::verificationCodeMatches() const {
  if (!verticalCodeFromPush && !verticalCode) return true;
  return verticalCodeFromPush && verticalCode && *verticalCodeFromPush == *verticalCode;
}

void TransactionView::showVerificationCodeError() {
  if (auto label = lbl_error_VC.lock()) {
    label->setText(localizedText("result.error.verifi.code"));
    label->setTextColor(UIColor::red());
    label->setFont(regularFont(12));
    label->setNumberOfLines(0);
    label->setLineBreakMode(NSLineBreakMode::byWordWrapping);
    label->setBackgroundColor(UIColor::clear());
    label->setTextAlignment(NSTextAlignment::center);
    label->setHidden(false);
  }
  // Opens the error row; picking another code in btn_vc_clickedWithSender closes it again by
  // setting the height to 0.
  if (auto height = heightAnchorErrorVC.lock()) height->setConstant(30);
}

namespace {

/// The code error of a sign-off, on the main queue.
void codeErrorOnMain(TransactionView& screen, bool fromPin) {
  onMain(weakSelf(&screen), [fromPin](TransactionView& shown) {
    if (auto pin = shown.btn_confirmPin.lock()) pin->setBackgroundColor(UIColor::clear());
    shown.showVerificationCodeError();
    if (fromPin)
      if (auto height = shown.heightAnchorErrorVC.lock()) height->setConstant(30);
  })();
}

/// A sign-off screen over the approval screen, with "notifi_confirm" and the request's type.
void presentGate(TransactionView& screen, SignOffScreenType type) {
  presentSignOffScreen(screen, type, OperationKey::notifi_confirm, SignOffTransition::pushFromRight,
                       screen.typeConfirm);
}

}  // namespace

// Checks the code first, then continues on the main queue. A "SYNC" request goes to the check of
// the typed OTP and leaves the button as it is; other types confirm directly, after which the
// button is held disabled for a second.
void TransactionView::btn_confirm_clicked(UIButton&) {
  if (!verificationCodeMatches()) return codeErrorOnMain(*this, /*fromPin=*/false);
  onMain(weakSelf(this), [](TransactionView& shown) {
    if (shown.typeConfirm == "SYNC") return shown.checkOtpInputOnMain();
    shown.confirmRequest();
    // A second quick tap must not confirm twice.
    if (auto confirm = shown.btn_confirm.lock()) {
      confirm->setEnabled(false);
      confirm->setupView();
    }
    // The screen is held weakly during the wait, so closing it within that second leaves nothing
    // to do.
    DispatchQueue::main().asyncAfter(1.0, [weak = weakSelf(&shown)] {
      if (auto again = weak.lock()) again->disableButton();
    });
  })();
}

// Despite its name this enables the confirm button again, ending the pause that
// btn_confirm_clicked began.
void TransactionView::disableButton() {
  if (auto confirm = btn_confirm.lock()) {
    confirm->setEnabled(true);
    confirm->setupView();
  }
}

void TransactionView::pin_click(UIButton&) {
  // The code is checked before the sign-off screen opens, so with a wrong or missing pick the
  // owner sees the error here and is not asked for a PIN. touchID_clicked and identityClick follow
  // the same order.
  if (!verificationCodeMatches()) return codeErrorOnMain(*this, /*fromPin=*/true);
  presentGate(*this, SignOffScreenType::SecurityNoneAPI);
}

void TransactionView::touchID_clicked(UIButton&) {
  if (!verificationCodeMatches()) return codeErrorOnMain(*this, /*fromPin=*/false);
  presentGate(*this, SignOffScreenType::TouchConfirm);
}

void TransactionView::identityClick(UIButton&) {
  if (!verificationCodeMatches()) return codeErrorOnMain(*this, /*fromPin=*/false);
  onMain(weakSelf(this), [](TransactionView& shown) { authenticateByIdentity(shown, /*isGenerateToken=*/false); })();
}

void TransactionView::SlideToOpenDelegateDidBegin(SlideToOpenView&) {
  // A new swipe clears the message left by an earlier attempt; SlideToOpenDelegateDidFinish shows
  // it again if the code is still wrong.
  onMain(weakSelf(this), [](TransactionView& shown) {
    if (auto label = shown.lbl_error_VC.lock()) {
      label->setText("");
      label->setHidden(true);
    }
  })();
}

void TransactionView::SlideToOpenDelegateDidFinish(SlideToOpenView& sender) {
  // The swipe confirms at once on a match, without a further sign-off screen.
  if (verificationCodeMatches()) return confirmRequest();
  codeErrorOnMain(*this, /*fromPin=*/false);
  // Back to the start, so the owner can swipe again once the code is right.
  sender.setThumbnailViewStartingDistance(sender.thumbnailViewStartingDistance());
  sender.textLabel->setAlpha(1);
  sender.setNeedsLayout();
  sender.layoutIfNeeded();
  sender.resetStateWithAnimation(/*animated=*/false);
}

// Verification code.

void TransactionView::showVerificationCode(const std::string& code) {
  // Works in one of two ways, depending on a stored setting: the owner picks the code from three
  // buttons, or the code is simply displayed on the middle one. hideVerificationCode is the
  // counterpart that shows no code at all.
  auto one = btn_vc1.lock(), two = btn_vc2.lock(), three = btn_vc3.lock();
  if (one) one->buttonNum = 1;
  if (two) two->buttonNum = 2;
  if (three) three->buttonNum = 3;
  if (UserDefaults::standard().boolValue("switch_req_matched_verification_code")) {
    // The real code starts out last in the list, and the random draws below decide which button
    // gets it.
    std::vector<std::string> choices{makeDecoy(), makeDecoy(), code};
    for (auto& button : {one, two, three}) {
      // Each button draws from what is left, among three, then two, then one, so no entry is used
      // twice. If the first draw is 2, button 1 gets the real code and the decoys go to the other
      // two.
      const auto index = randomBelow(static_cast<uint32_t>(choices.size()));
      if (button) button->label->setText(choices[index]);
      choices.erase(choices.begin() + index);
    }
    setHidden(lbl_please_select, false);
    // Leaves without setting verticalCode or enabling the controls; both happen in
    // btn_vc_clickedWithSender once the owner picks.
    return;
  }
  setHidden(lbl_please_select, true);
  for (auto& hidden : {std::weak_ptr<UIView>(btn_vc1), std::weak_ptr<UIView>(btn_vc3), view_vc1, view_vc2})
    setHidden(hidden, true);
  // Counts as picked without a tap, so verificationCodeMatches compares this displayed code with
  // the one from the push.
  verticalCode = code;
  if (two) {
    two->setHidden(false);
    two->label->setText(code);
    fillCodeButton(*two, mainBackgroundColor().withAlphaComponent(0.75));
    two->layer()->setCornerRadius(10);
    // The button only displays the code here, so it must not react to taps.
    two->setEnabled(false);
  }
  enableConfirmationControls();
}

void TransactionView::hideVerificationCode() {
  // With no code to pick there is nothing to wait for, so the controls are enabled at once. The
  // stored codes are not touched: verificationCodeMatches passes here only if both are absent or
  // equal.
  enableConfirmationControls();
  if (auto label = lbl_please_select.lock()) label->setText("");
  if (auto label = lbl_error_VC.lock()) label->setText("");
  setHidden(verifivcView, true);
}

void TransactionView::btn_vc_clickedWithSender(UIButton& sender) {
  if (auto label = lbl_error_VC.lock()) {
    label->setText("");
    label->setHidden(true);
  }
  auto* picked = dynamic_cast<buttonVerifyCode*>(&sender);
  // A sender that is no code button resets the pick to nothing, after which a request with a code
  // from the push cannot be signed off until a code is picked.
  verticalCode = picked ? picked->label->text() : std::nullopt;
  if (auto height = heightAnchorErrorVC.lock()) height->setConstant(0);
  // The controls are enabled after a right or a wrong pick alike. The comparison waits until
  // sign-off, so picking a button does not reveal whether it was the right one.
  enableConfirmationControls();
  const auto all = {btn_vc1.lock(), btn_vc2.lock(), btn_vc3.lock()};
  // Stops before the repainting when the sender is none of the three, so the current highlight
  // stays as it is.
  if (std::none_of(all.begin(), all.end(), [&](auto& button) { return button.get() == &sender; })) return;
  for (auto& button : all)
    if (button)
      fillCodeButton(*button,
                     button.get() == &sender ? mainBackgroundColor().withAlphaComponent(0.75) : UIColor::clear());
}

// Countdown.

void TransactionView::startCountdown() {
  if (auto bar = progressView.lock()) {
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Right-to-left layout makes the bar fill from the right edge.
    bar->setSemanticContentAttribute(UISemanticContentAttribute::forceRightToLeft);
    bar->setTintColor(UIColor::white());
    bar->setProgressTintColor(UIColor::gray());
    // The bar shows the share of time already used: with 45 seconds left of 60, it starts at 1 -
    // 45/60 = 0.25. maxDuration must not be zero, as it is a divisor here and in update.
    progressCounter = 1.0f - duration / static_cast<float>(maxDuration);
    bar->setProgress(progressCounter);
  } else {
    // The counter is needed even without a bar, because update decides by it when the time is up.
    progressCounter = 1.0f - duration / static_cast<float>(maxDuration);
  }
  timer.schedule(1.0, /*repeats=*/true, weakSelf(this), &TransactionView::update);
}

// Runs once a second. The limit is tested before the step is added and must be exceeded, not just
// reached: with maxDuration 4 and duration 2, the ticks see 0.5, 0.75, 1.0 and 1.25, so the fourth
// one calls timeOut.
void TransactionView::update() {
  progressIncrement = static_cast<float>(1.0 / static_cast<double>(maxDuration));
  if (progressCounter > 1.0f) onMain(weakSelf(this), &TransactionView::timeOut)();
  if (auto bar = progressView.lock()) bar->setProgress(progressCounter);
  progressCounter += progressIncrement;
  showMainContentOnMain();
}

void TransactionView::timeOut() {
  if (!timer.isValid()) return;  // an outcome came first
  // Once the timer is invalid, a second call of this method stops at the check above, so the
  // pending count is lowered only once.
  timer.invalidate();
  hideSpinner(*this);
  showOutcome(OutcomeKind::timedOut, localizedText("prompt.requestinfo.timeout"));
  hideConfirmationControls();
  auto result = lbl_result.lock();
  // The count is lowered and the closing scheduled only if the time-out text is really on display;
  // otherwise the screen stays open.
  if (!result || result->isHidden()) return;
  decrementPendingRequestCount();
  DispatchQueue::main().asyncAfter(kOutcomeSeconds, [weak = weakSelf(this)] {
    if (auto shown = weak.lock()) shown->closeAfterOutcome(&TransactionView::refreshAfterTimeout);
  });
}

// The other actions.

void TransactionView::clicked_approveLater(UIButton&) {
  // A request put aside must not time out on screen while the closing is under way.
  timer.invalidate();
  auto scene = SceneDelegate::current();
  if (!scene) return;
  if (scene->isOpenFromURLScheme) return openNextStepAndExit();
  onMain(weakSelf(this), [](TransactionView& shown) {
    hideSpinner(shown);
    // Taken before the dismissal, since the link to the presenter ends with it. It is held weakly
    // because the presenter may itself be gone when the completion runs.
    std::weak_ptr<UIViewController> presenter = shown.presentingViewController();
    shown.dismiss(/*animated=*/false, [presenter] {
      if (auto below = presenter.lock()) {
        // The screen below gets its touches back and loses its spinner, so it can be used again
        // after this one has closed.
        below->view()->setUserInteractionEnabled(true);
        hideSpinner(*below);
      }
      auto root = keyWindowRootViewController();
      auto top = root ? topmostViewController(root) : nullptr;
      // The request is still pending: the list below, or home's count, shows it again.
      auto refreshInbox = [] {
        // The topmost controller is looked up afresh, because this may run after CheckBearer has
        // closed and then a different screen is on top.
        auto rootNow = keyWindowRootViewController();
        auto below = rootNow ? topmostViewController(rootNow) : nullptr;
        if (auto inbox = std::dynamic_pointer_cast<InboxController>(below)) inbox->refreshPendingList();
        if (auto home = std::dynamic_pointer_cast<HomeController>(below)) home->refreshRequestList();
      };
      if (auto check = std::dynamic_pointer_cast<CheckBearer>(top)) {
        hideSpinner(*check);
        // CheckBearer has to close first, so the refresh is its completion; with any other screen
        // on top it runs directly.
        check->dismiss(/*animated=*/false, refreshInbox);
        return;
      }
      refreshInbox();
    });
  })();
}

void TransactionView::clicked_open(UIButton&) {
  std::shared_ptr<UIViewController> details;
  // These three types open the order's details, filled from the request's data. Other types open
  // the credential's details with the signature counts.
  if (typeConfirm == "APPROVE_CERT" || typeConfirm == "ENROLL_CERT" || typeConfirm == "ISSUE-PKI-SIM") {
    auto order = UIViewController::make<UpgradeInfoDetails>();
    order->dataSourceInfo = requestInfoData;
    details = order;
  } else {
    auto credential = UIViewController::make<CertificateInfo>();
    credential->typeClicked = "pushToCertDetail";
    // Without an ID the details screen keeps its own initial value.
    if (credentialID) credential->credentialID = *credentialID;
    credential->kakChanged = true;
    credential->numSign = numSignature;
    credential->numSignCurrent = numSignatureCurren;
    credential->goFrom = "pushVC";
    details = credential;
  }
  animateTransitionFromRight(*this);
  presentOverFullScreen(*this, details);
}

void TransactionView::onClick_uiSwitchWithSender(UIView& sender) {
  auto* row = dynamic_cast<UIButton_Switch*>(&sender);
  // A tap on another kind of view, or on a row that is not enabled, changes nothing.
  if (!row || !row->isEnabled) return;
  // A switch that reads as on has its attribute taken out of the list to send, and one that reads
  // as off has it added. std::erase removes all equal names, so a name that was added twice goes
  // completely.
  if (row->uiCustomSwitch->isOn) {
    std::erase(sendingAttributeArr, row->attributeName);
  } else {
    sendingAttributeArr.push_back(row->attributeName);
  }
}
