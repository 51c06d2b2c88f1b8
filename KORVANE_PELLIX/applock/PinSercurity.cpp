#include "KORVANE_PELLIX/applock/PinSercurity.h"

#include "KORVANE_PELLIX/applock/PinLockout.h"
#include "KORVANE_PELLIX/applock/PinLockoutCountdown.h"
#include "KORVANE_PELLIX/applock/ResumeTable.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/Edition.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/CircleTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/PasscodeSignButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIStackView.h"

#include <array>

namespace {

constexpr char kExpiredReply[] = "refreshTokenIsExpired";

bool isSessionRefusal(int64_t code) { return code == 3000 || (code >= 3208 && code <= 3210); }

}  // namespace

void PinSercurity::init() {
  UIViewController::init();
  auto lockout = PinLockout::shared();
  failedTime = lockout->failedTime();
  failedTimeEqualTo4 = lockout->failedTimeEqualTo4();
}

void PinSercurity::loadView() {
  // Made with the plain initialiser, so the platform does not look for the file itself.
  if (auto nib = UINib::make(className()))
    nib->instantiate(shared_from_this());
  else
    log("KORVANE_PELLIX/PinSercurity-loadView the interface file is missing", LogLevel::error);
}

void PinSercurity::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto item = nav_item_title.lock()) item->setTitle(localizedText("prompt.pin.enter"));
  if (auto form = lbl_form.lock()) {
    form->setFont(appFont(AppFontKind::medium, 15));
    form->setText(localizedText("prompt.pin.enter"));
  }
  if (auto result = lbl_res.lock()) applyPinResultStyle(*result);
  for (int index = 1; index <= 6; ++index)
    if (auto field = circle(index)) field->setEnabled(false);

  const std::array<std::weak_ptr<PasscodeSignButton>, 10> digits = {btn_0, btn_1, btn_2, btn_3, btn_4,
                                                                    btn_5, btn_6, btn_7, btn_8, btn_9};
  auto self = std::static_pointer_cast<PinSercurity>(shared_from_this());
  for (size_t digit = 0; digit < digits.size(); ++digit) {
    auto key = digits[digit].lock();
    if (!key) continue;
    key->addTarget(self, &PinSercurity::handleRegister, UIControlEventTouchUpInside);
    key->label->setText(std::to_string(digit));
  }
  if (auto key = btn_del.lock()) key->iconView->setImage(UIImage::named(editionImagePrefix() + "pin-clear"));
  if (auto key = btn_enter.lock()) key->iconView->setImage(UIImage::named(editionImagePrefix() + "down_right_button"));

  // FIXME: the styled views' square sizing once it lands; the same sides until then.
  auto area = viewArea.lock();
  if (!area) return;
  const CGFloat share = UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::pad ? 0.10 : 0.16;
  for (const auto& weakKey : {btn_1, btn_2, btn_3, btn_4, btn_5, btn_6, btn_7, btn_8, btn_9, btn_enter, btn_0, btn_del})
    if (auto key = weakKey.lock()) {
      key->setTranslatesAutoresizingMaskIntoConstraints(false);
      NSLayoutConstraint::activate({key->widthAnchor().constraintEqualTo(area->widthAnchor(), share, 0),
                                    key->heightAnchor().constraintEqualTo(key->widthAnchor())});
    }
}

void PinSercurity::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  if (auto first = txt_1.lock()) first->becomeFirstResponder();
}

void PinSercurity::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  log("Security did begin", LogLevel::info);
  SecurityToken::shared()->isSecurityWillShow = true;
}

void PinSercurity::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  SecurityToken::shared()->isSecurityWillShow = false;
}

std::shared_ptr<CircleTextField> PinSercurity::circle(int index) const {
  const std::array<const std::weak_ptr<CircleTextField>*, 6> circles = {&txt_1, &txt_2, &txt_3, &txt_4, &txt_5, &txt_6};
  return index >= 1 && index <= 6 ? circles[index - 1]->lock() : nullptr;
}

std::string PinSercurity::enteredPin() const {
  std::string pin;
  for (int index = 1; index <= 6; ++index)
    if (auto field = circle(index)) pin += field->text();
  return pin;
}

void PinSercurity::handleRegister(UIButton& sender) {
  auto* key = dynamic_cast<PasscodeSignButton*>(&sender);
  if (!key) return;
  const std::string digit = trimmingCharacters(key->label->text().value_or(""), CharacterSet::whitespacesAndNewlines());
  for (int index = 1; index <= 6; ++index) {
    auto field = circle(index);
    if (!field || !field->text().empty()) continue;
    field->setText(digit);
    field->setNeedsLayout();
    if (index == 6) onMain(weakSelf(this), &PinSercurity::verifyEnteredPin)();
    return;
  }
}

void PinSercurity::click_delete(UIButton&) { deleteLastDigit(); }

void PinSercurity::deleteLastDigit() {
  for (int index = 6; index >= 1; --index) {
    auto field = circle(index);
    if (!field || field->text().empty()) continue;
    field->setText("");
    field->setNeedsLayout();
    return;
  }
}

void PinSercurity::verifyEnteredPin() {
  switch (PinLockout::shared()->checkPin(enteredPin())) {
    case PinCheckOutcome::noPinStored: return;
    case PinCheckOutcome::refused: onMain(weakSelf(this), &PinSercurity::handleWrongPin)(); return;
    case PinCheckOutcome::accepted: onMain(weakSelf(this), &PinSercurity::handleCorrectPin)(); return;
  }
}

void PinSercurity::handleCorrectPin() {
  failedTime = 0;
  failedTimeEqualTo4 = 0;
  renewSessionAfterUnlock();
}

void PinSercurity::handleWrongPin() {
  clearEntry();
  auto lockout = PinLockout::shared();
  const PinFailureOutcome outcome = lockout->recordFailure(PinLockout::clockNow());
  failedTime = lockout->failedTime();
  failedTimeEqualTo4 = lockout->failedTimeEqualTo4();
  switch (outcome.kind) {
    case PinFailureOutcome::Kind::attemptsLeft:
      if (auto result = lbl_res.lock()) result->setText(PinLockout::attemptsLeftText(outcome.attemptsLeft));
      return;
    case PinFailureOutcome::Kind::lockStarted:
    case PinFailureOutcome::Kind::lockRunning: lockoutNow(); return;
    case PinFailureOutcome::Kind::noLockEnd: return;
  }
}

void PinSercurity::refreshLockCountdown() {
  if (myTimer) myTimer->updateTimer();
}

void PinSercurity::lockoutNow() { PinLockoutCountdown::start(myTimer, weakSelf(this), &PinSercurity::lbl_res); }

void PinSercurity::clearEntry() {
  for (int index = 1; index <= 6; ++index)
    if (auto field = circle(index)) {
      field->setText("");
      field->setNeedsLayout();
    }
}

void PinSercurity::renewSessionAfterUnlock() {
  if (!CheckInternet::isConnected()) return dismiss(/*animated=*/false);
  LoginHelper::shared()->reloginForUnlock(std::static_pointer_cast<UIViewController>(shared_from_this()),
                                          generateAccessTokenCompletion());
}

Completion<std::optional<Data>> PinSercurity::generateAccessTokenCompletion() {
  return Completion<std::optional<Data>>("PinSercurity.generateAccessTokenCompletion",
                                         [weak = weakSelf(this)](std::optional<Data> reply) {
                                           // Any thread: only the bytes are looked at here.
                                           if (!reply) return;
                                           if (*reply == dataFromString(kExpiredReply))
                                             return onMain(weak, &PinSercurity::refreshTokenDidExpire)();
                                           onMain(weak, &PinSercurity::handleRenewalReply)(std::move(*reply));
                                         });
}

void PinSercurity::refreshTokenDidExpire() { onMain(weakSelf(this), &PinSercurity::presentLoginForExpiredSession)(); }

void PinSercurity::handleRenewalReply(Data reply) {
  auto object = JSONSerialization::jsonObject(reply, JSONSerialization::ReadingOptions::fragmentsAllowed);
  if (!object) return;
  auto code = integerField(*object, "error");
  if (!code) return;
  std::string description = stringField(*object, "errorDescription").value_or("");
  if (*code == 0) {
    onMain(weakSelf(this), &PinSercurity::storeAccessTokenAndResume)(std::move(*object));
  } else if (isSessionRefusal(*code)) {
    onMain(weakSelf(this), &PinSercurity::presentLoginForExpiredSession)();
  } else {
    onMain(weakSelf(this), &PinSercurity::showRenewalError)(std::move(description));
  }
}

void PinSercurity::storeAccessTokenAndResume(const JSON& reply) {
  auto token = stringField(reply, "accessToken");
  // An empty token is none: the resumed operation would only be refused again.
  if (!token || token->empty()) return;
  SecurityToken::shared()->accessToken = *token;
  onMain(weakSelf(this), &PinSercurity::resumePendingOperation)();
}

void PinSercurity::resumePendingOperation() {
  log("Pin security did close with handle " + typeSercurity, LogLevel::info);
  resumeParkedOperation(*this, typeSercurity);
}

void PinSercurity::showRenewalError(std::string description) {
  hideSpinner(*this);
  makeToast(*view(), description, HRToastConfig{});
  closeWithMessage(std::move(description));
}

void PinSercurity::closeWithMessage(std::string message) {
  onMain(weakSelf(this), [](PinSercurity& self, std::string text) {
    auto below = self.presentingViewController();
    animateTransitionFromLeft(self);
    self.dismiss(/*animated=*/false, [below, text = std::move(text)] {
      if (below) makeToast(*below->view(), text, HRToastConfig{});
    });
  })(std::move(message));
}

void PinSercurity::presentLoginForExpiredSession() {
  hideSpinner(*this);
  auto login = UIViewController::make<userLoginViewController>();
  login->loginFrom = typeSercurity;
  auto below = presentingViewController();
  animateTransitionFromLeft(*this);
  dismiss(/*animated=*/false, [below, login] {
    if (!below) return;
    animateTransitionFromRight(*below);
    presentOverFullScreen(*below, login, [weak = std::weak_ptr<userLoginViewController>(login)] {
      if (auto shown = weak.lock()) showSessionTimeout(*shown);
    });
  });
}
