/*
 * Renews the session behind a lock screen, then resumes the parked operation or hands over to the
 * login screen. The completion sorts the raw reply first, and handleRenewalReply then branches on
 * its error code: zero stores the token and resumes, a session refusal leads to login, and another
 * code shows its message and closes. The steps are chained over the main queue through weak
 * references, so the chain ends if the screen has gone. typeSercurity names the operation
 * throughout, for the resume as well as for the login.
 */
#include "KORVANE_PELLIX/applock/UnlockPromptScreen.h"

#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/ResumeTable.h"
#include "KORVANE_PELLIX/core/Completion.h"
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

// The range includes both ends: 3208, 3209 and 3210 lead to login, as 3000 does, while 3207 and
// 3211 are shown as ordinary errors.
bool isSessionRefusal(int64_t code) { return code == 3000 || (code >= 3208 && code <= 3210); }

}  // namespace

void UnlockPromptScreen::viewDidLoad() {
  AuthenticationPromptScreen::viewDidLoad();
  // The purpose is read once, while the view loads, so it must be set before then for go_home to
  // lose its left bar button.
  if (typeSercurity == OperationKey::go_home)
    if (auto item = navItem.lock()) item->setLeftBarButtonItem(nullptr);
}

void UnlockPromptScreen::renewSession() {
  LoginHelper::shared()->reloginForUnlock(std::static_pointer_cast<UIViewController>(shared_from_this()),
                                          generateAccessTokenCompletion());
}

Completion<std::optional<Data>> UnlockPromptScreen::generateAccessTokenCompletion() {
  return Completion<std::optional<Data>>("UnlockPromptScreen.generateAccessTokenCompletion",
                                         [weak = weakSelf(this)](std::optional<Data> reply) {
                                           if (!reply) return;
                                           // Compared as raw bytes ahead of the parsing: the
                                           // marker is a bare word without quotes, which is not
                                           // JSON, so handleRenewalReply would drop it silently
                                           // and the login would never come up.
                                           if (*reply == dataFromString(kExpiredReply))
                                             return onMain(weak, &UnlockPromptScreen::refreshTokenDidExpire)();
                                           onMain(weak, &UnlockPromptScreen::handleRenewalReply)(std::move(*reply));
                                         });
}

void UnlockPromptScreen::refreshTokenDidExpire() {
  onMain(weakSelf(this), &UnlockPromptScreen::presentLoginForExpiredSession)();
}

void UnlockPromptScreen::handleRenewalReply(Data reply) {
  auto object = JSONSerialization::jsonObject(reply, JSONSerialization::ReadingOptions::fragmentsAllowed);
  if (!object) return;
  // Neither accepted nor refused: the owner may try again.
  auto code = integerField(*object, "error");
  if (!code) return;
  std::string description = stringField(*object, "errorDescription").value_or("");
  if (*code == 0) return onMain(weakSelf(this), &UnlockPromptScreen::storeAccessTokenAndResume)(std::move(*object));
  // Tested after zero and before the general case: a reply with error 3209 goes to login and its
  // description is not shown, while one with error 5 shows its description, or an empty text when
  // it has none.
  if (isSessionRefusal(*code)) return onMain(weakSelf(this), &UnlockPromptScreen::presentLoginForExpiredSession)();
  onMain(weakSelf(this), &UnlockPromptScreen::showRenewalError)(std::move(description));
}

void UnlockPromptScreen::storeAccessTokenAndResume(const JSON& reply) {
  auto token = stringField(reply, "accessToken");
  // An empty token is none: the resumed operation would only be refused again.
  if (!token || token->empty()) return;
  // The shared token is replaced before the hook runs and before the resume is queued, so the
  // resumed operation finds the new token.
  SecurityToken::shared()->accessToken = *token;
  accessTokenStored();
  onMain(weakSelf(this), &UnlockPromptScreen::resumePendingOperation)();
}

std::vector<ResumeRow> UnlockPromptScreen::resumeRows() const { return resumeTable(); }

void UnlockPromptScreen::resumePendingOperation() { resumeParkedOperation(*this, typeSercurity, resumeRows()); }

void UnlockPromptScreen::showRenewalError(std::string description) {
  hideSpinner(*this);
  makeToast(*view(), description, HRToastConfig{});
  // The text is moved only now, after the toast has used it; the two calls cannot be swapped.
  closeWithMessage(std::move(description));
}

void UnlockPromptScreen::closeWithMessage(std::string message) {
  onMain(weakSelf(this), [](UnlockPromptScreen& self, std::string text) {
    closeOverBearerCheck(self, std::move(text), /*pushFromLeft=*/true);
  })(std::move(message));
}

void UnlockPromptScreen::presentLoginForExpiredSession() {
  hideSpinner(*this);
  handOverToLogin(*this, typeSercurity);
}

void handOverToLogin(UIViewController& lockScreen, const std::string& loginFrom) {
  auto login = UIViewController::make<userLoginViewController>();
  login->loginFrom = loginFrom;
  // The presenter is taken before the dismissal, because the lock screen no longer leads to it
  // once dismissed, and the login has to be presented from the screen that remains.
  auto below = lockScreen.presentingViewController();
  dismissFromLeft(lockScreen, [below, login] {
    if (!below) return;
    animateTransitionFromRight(*below);
    // The completion refers to the login screen weakly, so the timeout notice is skipped if that
    // screen has already been released.
    presentOverFullScreen(*below, login, [weak = std::weak_ptr<userLoginViewController>(login)] {
      if (auto shown = weak.lock()) showSessionTimeout(*shown);
    });
  });
}

// Unlike closeWithMessage, this closes directly instead of queueing, and passes no text.
void UnlockPromptScreen::goBack() { closeOverBearerCheck(*this, std::nullopt, /*pushFromLeft=*/true); }
