/*
 * Takes a full PIN entry through the lock-out check and, once it is accepted, through a renewal of
 * the session. The renewal's answer decides how the screen ends: the parked operation resumes, the
 * login screen takes over, or the error text is shown and the screen closes. The answer may come
 * on any thread, so it is moved to the main queue before a view is touched. The steps are linked
 * by queued calls that hold the screen weakly. typeSercurity must be set before the answer comes,
 * as both resumption and login are given it.
 */
#include "KORVANE_PELLIX/applock/PinSercurity.h"

#include "KORVANE_PELLIX/applock/PinLockout.h"
#include "KORVANE_PELLIX/applock/ResumeTable.h"
#include "KORVANE_PELLIX/applock/UnlockPromptScreen.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/session/CheckBearer.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UINavigationItem.h"

namespace {

constexpr char kExpiredReply[] = "refreshTokenIsExpired";

// 3208, 3209 and 3210 lead to the login screen, as 3000 does; 3207 or 3211 would be shown as an
// ordinary error.
bool isSessionRefusal(int64_t code) { return code == 3000 || (code >= 3208 && code <= 3210); }

}  // namespace

void PinSercurity::init() {
  PinKeypadScreen::init();
  auto lockout = PinLockout::shared();
  // These fields only mirror the store. Counting and locking work on the stored values, so an
  // outdated copy here changes no decision.
  failedTime = lockout->failedTime();
  failedTimeEqualTo4 = lockout->failedTimeEqualTo4();
}

void PinSercurity::viewDidLoad() {
  PinKeypadScreen::viewDidLoad();
  showTexts("prompt.pin.enter", "prompt.pin.enter");
  if (auto item = nav_item_title.lock()) item->setLeftBarButtonItem(nullptr);
}

void PinSercurity::verifyEnteredPin() {
  switch (PinLockout::shared()->checkPin(enteredPin())) {
    // The circles stay full in this case, and further digits are ignored until one is deleted.
    case PinCheckOutcome::noPinStored: return;
    case PinCheckOutcome::refused: onMain(weakSelf(this), &PinSercurity::handleWrongPin)(); return;
    case PinCheckOutcome::accepted: onMain(weakSelf(this), &PinSercurity::handleCorrectPin)(); return;
  }
}

void PinSercurity::handleCorrectPin() {
  // checkPin has already reset the stored counters, so only the copies are left to clear.
  failedTime = 0;
  failedTimeEqualTo4 = 0;
  renewSessionAfterUnlock();
}

void PinSercurity::handleWrongPin() {
  clearEntry();
  recordRefusal();
  auto lockout = PinLockout::shared();
  // Read after recordRefusal, which has just raised the stored count; read earlier, the copies
  // would be one failure behind.
  failedTime = lockout->failedTime();
  failedTimeEqualTo4 = lockout->failedTimeEqualTo4();
}

void PinSercurity::renewSessionAfterUnlock() {
  // Nothing is resumed: a bearer check below goes too.
  if (!CheckInternet::isConnected()) return closeOverBearerCheck(*this, std::nullopt, /*pushFromLeft=*/false);
  LoginHelper::shared()->reloginForUnlock(std::static_pointer_cast<UIViewController>(shared_from_this()),
                                          generateAccessTokenCompletion());
}

Completion<std::optional<Data>> PinSercurity::generateAccessTokenCompletion() {
  return Completion<std::optional<Data>>("PinSercurity.generateAccessTokenCompletion",
                                         [weak = weakSelf(this)](std::optional<Data> reply) {
                                           // Any thread: only the bytes are looked at here.
                                           if (!reply) return;
                                           // The marker is bare text, not JSON, so it has to be
                                           // caught here: handleRenewalReply would fail to parse
                                           // it and drop it without opening the login screen.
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
    // The code and the description were taken out beforehand because the whole object is moved
    // into the queued call here.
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
  // Stored before the resumption is queued, so the new token is in place when the operation starts
  // again.
  SecurityToken::shared()->accessToken = *token;
  onMain(weakSelf(this), &PinSercurity::resumePendingOperation)();
}

void PinSercurity::resumePendingOperation() {
  log("Pin security did close with handle " + typeSercurity, LogLevel::info);
  resumeParkedOperation(*this, typeSercurity);
}

void PinSercurity::showRenewalError(std::string description) {
  hideSpinner(*this);
  // The toast has to read the text first, as the next line moves it away.
  makeToast(*view(), description, HRToastConfig{});
  closeWithMessage(std::move(description));
}

void PinSercurity::closeWithMessage(std::string message) {
  onMain(weakSelf(this), [](PinSercurity& self, std::string text) {
    closeOverBearerCheck(self, std::move(text), /*pushFromLeft=*/true);
  })(std::move(message));
}

void PinSercurity::presentLoginForExpiredSession() {
  hideSpinner(*this);
  handOverToLogin(*this, typeSercurity);
}
