// The QR request screen's life cycle, countdown, sign-off and outcome. Its detail rows and tables
// are in QrScanInfomationDetails.cpp.

#include "KORVANE_PELLIX/approval/QrScanInfomation.h"

#include "KORVANE_PELLIX/applock/LockScreenOpeners.h"
#include "KORVANE_PELLIX/applock/LogAppWindow.h"
#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/applock/SignOffButtons.h"
#include "KORVANE_PELLIX/approval/QrExtension.h"
#include "KORVANE_PELLIX/approval/UILabelPadding_PushVC_StackCancel.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/infrastructure/image_result.h"
#include "KORVANE_PELLIX/ui/styled/CustomProgressBar.h"
#include "KORVANE_PELLIX/ui/styled/DoneButton.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/PendingCountButton.h"
#include "KORVANE_PELLIX/ui/styled/VerificationCodeButtons.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIStackView.h"

namespace {

constexpr char kInterfaceFile[] = "QrScanInfomation";
constexpr double kOutcomeSeconds = 2.0;

// Outlets are weak, so a view that is already gone is skipped.
template <class T>
void setHidden(const std::weak_ptr<T>& view, bool hidden) {
  if (auto shown = view.lock()) shown->setHidden(hidden);
}

// The codes that lead to re-authentication and a second try instead of an outcome: 3209 does, 3211
// is shown to the owner as an error.
bool isSessionCode(int64_t code) { return code == 3000 || (code >= 3208 && code <= 3210); }

}  // namespace

// Both fields must be set before presenting, because `viewDidLoad` reads `reponseData` once; set
// later, the request would be neither drawn nor counted down.
std::shared_ptr<QrScanInfomation> presentQrRequest(UIViewController& presenter, QrInfo info, std::string qrCodeUUID) {
  auto screen = UIViewController::make<QrScanInfomation>();
  screen->reponseData = std::move(info);
  screen->qrCodeUUID = std::move(qrCodeUUID);
  presentOverFullScreen(presenter, screen);
  return screen;
}

std::shared_ptr<QrScanInfomation> QrScanInfomation::self() {
  return std::static_pointer_cast<QrScanInfomation>(selfController());
}

// Life cycle.

void QrScanInfomation::loadView() { loadInterfaceFile(*this, kInterfaceFile); }

void QrScanInfomation::viewDidLoad() {
  UIViewController::viewDidLoad();
  logAppWindow();
  setupLayout();
  // The confirmation's `requestID` is the reply's `responseID`. When the reply had none it stays
  // absent, and `confirmQrRequest` then logs and sends nothing.
  if (reponseData) {
    requestID = reponseData->responseID;
    showRequest(*reponseData);
  }
}

void QrScanInfomation::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  timer.invalidate();
}

void QrScanInfomation::setupLayout() {
  if (auto cancel = btn_cancel.lock()) {
    cancel->label->setNumberOfLines(1);
    cancel->label->setText(localizedText("button.title.cancel"));
  }
  if (auto later = btn_approveLater.lock()) later->label->setText(localizedText("button.title.approve.late"));
  if (auto label = lbl_notyourtransaction.lock()) label->setText(localizedText("prompt.requestinfo.question"));
  auto confirm = btn_confirm.lock();
  auto biometric = btn_biometric.lock();
  auto identity = btn_identity.lock();
  auto pin = btn_confirmPin.lock();
  // The PIN shows where it is the only way to confirm (an authenticated sign-off without
  // biometrics or the face check); hiding it there left such an owner unable to confirm.
  if (confirm && biometric && identity && pin) setupSignOffButtons(*confirm, *biometric, *identity, *pin);
  // The buttons appear only after the allowed sign-off ways are set up; `showResult` hides them
  // again.
  setHidden(buttonsView, false);
}

// Starts the countdown and fills the views from the decoded reply. The two detail texts are copied
// into blocks queued on the main queue, so their rows appear after this method has returned and
// the fonts below are already set. The blocks hold the screen weakly and do nothing once it has
// gone.
void QrScanInfomation::showRequest(const QrInfo& info) {
  startCountdown();
  showScaIdentity();
  if (info.message)
    DispatchQueue::main().async([weak = weakSelf(this), text = *info.message] {
      if (auto shown = weak.lock()) shown->fillDetailRows(text, /*isMessage=*/true);
    });
  if (info.rpName)
    DispatchQueue::main().async([weak = weakSelf(this), text = *info.rpName] {
      if (auto shown = weak.lock()) shown->fillDetailRows(text, /*isMessage=*/false);
    });
  if (info.messageCaption)
    if (auto label = lbl_messageCaption.lock()) label->setText(*info.messageCaption);
  if (auto label = lbl_messageCaption.lock()) label->setFont(appFont(AppFontKind::regular, 14));
  if (auto label = lbl_message.lock()) label->setFont(appFont(AppFontKind::regular, 13));
  if (auto label = lbl_performedAt.lock()) label->setFont(appFont(AppFontKind::medium, 13));
  if (auto label = lbl_rpname.lock()) label->setFont(appFont(AppFontKind::regular, 13));
}

// Builds one line from two runs, the fixed prompt in medium weight and the submitter's identity in
// regular, both in the same colour. Without an identity the whole label is hidden, so the prompt
// never stands alone.
void QrScanInfomation::showScaIdentity() {
  auto label = lbl_scaIdent.lock();
  if (!label) return;
  if (!reponseData || !reponseData->scaIdentity) return label->setHidden(true);
  const auto color = enableTextColor();
  NSAttributedString text(localizedText("prompt.requestinfo.submitted.from"),
                          {{NSAttributedStringKeys::font, appFont(AppFontKind::medium, 15)},
                           {NSAttributedStringKeys::foregroundColor, color}});
  text.append(
      NSAttributedString(*reponseData->scaIdentity, {{NSAttributedStringKeys::font, appFont(AppFontKind::regular, 15)},
                                                     {NSAttributedStringKeys::foregroundColor, color}}));
  label->setAttributedText(text);
  label->setHidden(false);
}

// Countdown.

void QrScanInfomation::startCountdown() {
  if (auto bar = progressView.lock()) {
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The bar is given the share of time already used, which grows from 0 to 1; forcing
    // right-to-left makes that part grow from the right edge.
    bar->setSemanticContentAttribute(UISemanticContentAttribute::forceRightToLeft);
    bar->setTintColor(UIColor::white());
    bar->setProgressTintColor(UIColor::gray());
  }
  // The timer gets only a weak reference, so a repeating tick does not keep a closed screen alive.
  timer.schedule(1.0, /*repeats=*/true, weakSelf(this), &QrScanInfomation::updateCountdown);
}

// Each tick draws the counter and then adds 1/lifetime, so tick n sees the sum of n-1 steps. For
// 30 seconds, the 30 rounded steps add up to slightly more than 1 and tick 31 times out; for 60
// seconds, 60 steps do not pass 1, so one more is needed and tick 62 does it.
void QrScanInfomation::updateCountdown() {
  if (!reponseData || !reponseData->expiredDt) return;
  const float lifetime = *reponseData->expiredDt;
  // A lifetime of 0 makes this step infinite, but the counter is still 0 on the first tick, and
  // the `lifetime` test below ends the countdown there.
  progressIncrement = 1.0f / lifetime;
  // An expiry already past when the reply was decoded would count down forever: it times out now.
  if (progressCounter > 1.0f || lifetime <= 0.0f) onMain(weakSelf(this), &QrScanInfomation::handleTimeout)();
  if (auto bar = progressView.lock()) bar->setProgress(progressCounter);
  progressCounter += progressIncrement;
}

// A running timer doubles as the sign that no outcome has come yet: `showResult`, `closeScreen`
// and `viewWillDisappear` all stop it. The spinner is hidden because an answer may still be on its
// way when time runs out.
void QrScanInfomation::handleTimeout() {
  if (!timer.isValid()) return;  // an outcome came first
  timer.invalidate();
  hideSpinner(*this);
  showResult(Outcome::timedOut);
}

// The outcome.

void QrScanInfomation::showResult(Outcome outcome, const std::optional<std::string>& message) {
  // Stopped first, so that no later tick can replace this outcome with a time-out.
  timer.invalidate();
  // With the buttons gone, the owner cannot send another answer while the outcome shows.
  setHidden(buttonsView, true);
  setHidden(resultView, false);
  setHidden(image_view_result, false);
  setHidden(lbl_result, false);
  auto image = image_view_result.lock();
  if (image) {
    image->setContentMode(UIViewContentMode::scaleAspectFit);
    image->setBackgroundColor(UIColor::clear());
  }
  auto label = lbl_result.lock();
  if (label) label->setTextColor(enableTextColor());
  if (auto stack = stackviewButton.lock()) stack->setSpacing(10);
  switch (outcome) {
    case Outcome::confirmed:
      if (label) label->setText(localizedText("prompt.requestinfo.confirmed"));
      if (image) showSuccessMark(*image);
      break;
    case Outcome::timedOut:
      if (image) image->setImage(editionImage("timedout"));
      if (label) label->setText(localizedText("prompt.requestinfo.timeout"));
      break;
    // Used for error texts and also for a successful refusal, so both carry the failure mark.
    // `message` is read only in this case; when absent the label is empty.
    case Outcome::message:
      if (label) label->setText(message.value_or(""));
      if (image) showFailureMark(*image);
      break;
  }
  // The wait holds the screen weakly: if it has been closed in the meantime, nothing is dismissed.
  DispatchQueue::main().asyncAfter(kOutcomeSeconds, [weak = weakSelf(this)] {
    if (auto shown = weak.lock()) shown->dismissAfterResult();
  });
}

void QrScanInfomation::dismissAfterResult() {
  // Taken before the dismissal, since a dismissed screen no longer has a presenter to ask. It is
  // kept weakly, so the pending block does not prolong the presenter's life.
  std::weak_ptr<UIViewController> presenter = presentingViewController();
  dismiss(/*animated=*/false, [presenter] { refreshHomeList(presenter.lock()); });
}

void QrScanInfomation::refreshHomeList(const std::shared_ptr<UIViewController>& presenter) {
  // The cast gives null both for a presenter that has gone and for one that is not the home
  // screen; neither is refreshed.
  if (auto home = std::dynamic_pointer_cast<HomeController>(presenter)) home->refreshRequestList();
}

// Runs once the approve-later dismissal has finished: the presenter accepts touches again, then
// reloads its list if it is the home screen.
void QrScanInfomation::restorePresenter(const std::shared_ptr<UIViewController>& presenter) {
  if (!presenter) return;
  if (auto view = presenter->view()) view->setUserInteractionEnabled(true);
  refreshHomeList(presenter);
}

// Sends nothing to the service. The timer stops before the dismissal begins, so a time-out cannot
// appear while the screen is leaving.
void QrScanInfomation::closeScreen() {
  timer.invalidate();
  std::weak_ptr<UIViewController> presenter = presentingViewController();
  dismissFromLeft(*this, [presenter] { restorePresenter(presenter.lock()); });
}

// Sign-off and the answers.

void QrScanInfomation::btn_confirm_clicked(UIButton&) { confirmQrRequest(); }
void QrScanInfomation::touchID_clicked(UIButton&) { confirmWithBiometrics(); }
void QrScanInfomation::pin_click(UIButton&) { confirmWithPin(); }
void QrScanInfomation::cancel_click(UIButton&) { cancelQrRequest(); }
void QrScanInfomation::clicked_approveLater(UIButton&) { closeScreen(); }

// Nothing is sent from here. The sign-off screen gets the `qrConfirm` key and runs
// `confirmQrRequest` on this screen when it resumes that operation; `confirmWithPin` works the
// same way with another screen type.
void QrScanInfomation::confirmWithBiometrics() {
  presentSignOffScreen(*this, SignOffScreenType::TouchConfirm, OperationKey::qrConfirm, SignOffTransition::none);
}
void QrScanInfomation::confirmWithPin() {
  presentSignOffScreen(*this, SignOffScreenType::SecurityNoneAPI, OperationKey::qrConfirm, SignOffTransition::none);
}

void QrScanInfomation::identityClick(UIButton&) {
  // The token only unlocks the confirmation: the QR road sends no identity evidence.
  QrExtension::shared()->checkOwnerFace(
      self(), Completion<bool, std::string>("QrScanInfomation face check",
                                            [weak = weakSelf(this)](bool success, const std::string&) {
                                              // A failed check changes nothing here: the buttons
                                              // stay, the countdown goes on and the owner can
                                              // choose again.
                                              if (!success) return;
                                              if (auto shown = weak.lock()) shown->confirmQrRequest();
                                            }));
}

// The single point where a confirmation is sent, reached from the confirm button, the face check,
// the sign-off screens and the retry after a session code. It therefore checks its data each time;
// a missing value ends in a log line and leaves the screen as it was.
void QrScanInfomation::confirmQrRequest() {
  log("qrConfirm", LogLevel::debug);
  if (!qrCodeUUID) return log("qrCodeUUID is empty", LogLevel::error);
  if (!requestID) return log("requestID is empty", LogLevel::error);
  if (!reponseData) return log("responsedata is empty", LogLevel::error);
  // The completion may never run, for instance when `reponseData` holds no signature. The screen
  // then stays open until the owner acts or the countdown ends.
  QrExtension::shared()->confirm(
      self(), *qrCodeUUID, *requestID, *reponseData,
      QrExtension::ReplyCompletion("QrScanInfomation confirm", [weak = weakSelf(this)](bool success, JSON reply) {
        handleConfirmReply(weak, success, reply);
      }));
}

// Needs no `requestID` check, unlike the confirmation: the call takes the `responseID` from the
// request itself and can go without it.
void QrScanInfomation::cancelQrRequest() {
  if (!qrCodeUUID) return log("qrCodeUUID is empty", LogLevel::error);
  if (!reponseData) return log("responsedata is empty", LogLevel::error);
  QrExtension::shared()->cancel(
      self(), *qrCodeUUID, *reponseData,
      QrExtension::ReplyCompletion("QrScanInfomation cancel", [weak = weakSelf(this)](bool success, JSON reply) {
        handleCancelReply(weak, success, reply);
      }));
}

// Sorts a reply three ways: 0 shows the confirmed outcome, a session code renews the session and
// tries again, and any other code shows the service's text. It is static and takes a weak screen
// because it runs off the main queue, where it must not hold the screen. When `success` is false
// there is no reply object to read, so the screen is left alone.
void QrScanInfomation::handleConfirmReply(const std::weak_ptr<QrScanInfomation>& screen, bool success,
                                          const JSON& reply) {
  if (!success) return;
  const int64_t code = jsonErrorCode(reply);
  // `onMain` returns a callable, and the trailing `()` is what runs it; without that nothing would
  // happen.
  if (code == 0) return onMain(screen, [](QrScanInfomation& shown) { shown.showResult(Outcome::confirmed); })();
  if (isSessionCode(code))
    return onMain(screen, [](QrScanInfomation& shown) {
      shown.resumeAfterSessionCode(OperationKey::qrConfirm, &QrScanInfomation::confirmQrRequest);
    })();
  // The text is copied out now because `reply` is only a reference and may be gone by the time the
  // main queue runs the block.
  onMain(screen, [text = errorDescription(reply)](QrScanInfomation& shown) {
    shown.showResult(Outcome::message, text.value_or(""));
  })();
}

// Follows the same three ways as `handleConfirmReply`, except that code 0 shows the cancelled text
// as a message outcome.
void QrScanInfomation::handleCancelReply(const std::weak_ptr<QrScanInfomation>& screen, bool success,
                                         const JSON& reply) {
  if (!success) return;
  const int64_t code = jsonErrorCode(reply);
  if (code == 0)
    return onMain(screen, [](QrScanInfomation& shown) {
      shown.showResult(Outcome::message, localizedText("prompt.requestinfo.canceled"));
    })();
  if (isSessionCode(code))
    return onMain(screen, [](QrScanInfomation& shown) {
      // The key and the method must name the same answer. With the `qrConfirm` key here, a lock
      // screen would resume a refusal as a confirmation.
      shown.resumeAfterSessionCode(OperationKey::qrCancel, &QrScanInfomation::cancelQrRequest);
    })();
  onMain(screen, [text = errorDescription(reply)](QrScanInfomation& shown) {
    shown.showResult(Outcome::message, text.value_or(""));
  })();
}

// Takes the retry as a member pointer, so both answers share this path. The spinner goes first,
// before a lock screen can come up.
void QrScanInfomation::resumeAfterSessionCode(const std::string& key, void (QrScanInfomation::*retry)()) {
  hideSpinner(*this);
  // A lock screen resumes the same answer by its table; a renewal without one sends it again here.
  reauthQrOperation(*this, key, Completion<>("QrScanInfomation " + key, [weak = weakSelf(this), retry] {
    // If the screen was closed during the renewal, the answer is not sent again.
    if (auto shown = weak.lock()) (shown.get()->*retry)();
  }));
}
