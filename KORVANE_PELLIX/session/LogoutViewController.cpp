/*
 * Takes the owner's confirmation, has the access token revoked and ends the session on the phone
 * once the reply permits it. The press goes through `btn_continue` to the login client, whose
 * reply comes back on another queue and is moved to the main queue for `handleRevokeReply`. That
 * method sorts the code into a local logout, an activation reset or a toast. The token is cleared
 * only after the reply, because the revocation itself needs it.
 */
#include "KORVANE_PELLIX/session/LogoutViewController.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/ViewUtilities.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"

namespace {

constexpr char kInterfaceFile[] = "LogoutViewController";

}  // namespace

void LogoutViewController::loadView() { loadInterfaceFile(*this, kInterfaceFile); }

// The outlets are weak, so each one is locked first and a missing one is skipped.
void LogoutViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto question = stringAnswer.lock()) {
    question->setFont(appFont(AppFontKind::medium, 14));
    question->setTextColor(enableTextColor());
    question->setText(localizedText("prompt.logout.question"));
  }
  if (auto item = navItem.lock()) item->setTitle(localizedText("prompt.logout"));
  if (auto bar = nav_bar.lock()) applyDarkBarLook(*bar);
  if (auto button = btn_continue_logout.lock()) button->label->setText(localizedText("button.title.logout"));
  if (auto logo = img_logo.lock()) logo->setImage(logoTopImage());
  if (auto picture = img_logout.lock()) picture->setImage(editionImage("ic-logout"));
}

void LogoutViewController::btn_continue(UIButton&) {
  // Offline nothing is sent and nothing is cleared, so the session stays usable and the button can
  // be pressed again.
  if (!CheckInternet::isConnected()) return showNoInternet(*this);
  LoginHelper::shared()->revokeToken(
      std::static_pointer_cast<UIViewController>(shared_from_this()),
      Completion<std::optional<Data>>("LogoutViewController.revoke",
                                      [weak = weakSelf(this)](std::optional<Data> reply) {
                                        // Without a reply the client has stopped the spinner and said so.
                                        if (reply)
                                          onMain(weak, &LogoutViewController::handleRevokeReply)(std::move(*reply));
                                      }));
}

void LogoutViewController::back_clicked(UIBarButtonItem&) { dismissFromLeft(*this); }

void LogoutViewController::handleRevokeReply(const Data& reply) {
  auto object = JSONSerialization::jsonObject(reply, JSONSerialization::ReadingOptions::fragmentsAllowed);
  // Fragments are allowed, so a bare value such as 7 also parses; this return catches only bytes
  // that are no JSON at all.
  if (!object) return hideSpinner(*this);
  const std::optional<int64_t> code = integerField(*object, "error");
  const std::optional<std::string> description = stringField(*object, "errorDescription");
  // Both fields are required before any code is acted on: {"error":0} without a description stops
  // the spinner and leaves the session as it was.
  if (!code || !description) return hideSpinner(*this);
  // A refused token counts as logged out, since there is nothing left to revoke. 3209 logs out
  // here, while 3207 falls through to the toast.
  if (*code == 0 || *code == 3000 || (*code >= 3208 && *code <= 3210))
    return onMain(weakSelf(this), &LogoutViewController::logoutLocally)();
  if (*code >= 3211 && *code <= 3213) {
    // Held strongly, unlike in the other branches, so the reset still runs when the screen is
    // closed before its turn on the main queue.
    auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
    return onMain([self, text = *description] { resetActivationState(self, text); })();
  }
  onMain(weakSelf(this), [text = *description](LogoutViewController& self) {
    hideSpinner(self);
    makeToast(*self.view(), text, HRToastConfig{});
  })();
}

// The flag and the token change before any screen work, so the session is over even when no root
// controller is found and no login screen can be shown.
void LogoutViewController::logoutLocally() {
  UserDefaults::standard().set(true, "logOut");
  SecurityToken::shared()->accessToken.clear();
  hideSpinner(*this);
  auto login = UIViewController::make<userLoginViewController>();
  login->loginFrom = "logout";
  animateTransitionFromRight(*this);
  auto root = keyWindowRootViewController();
  if (!root) return;
  // The login screen goes over whatever is topmost at this moment, which need not be this screen.
  if (auto top = topmostViewController(root)) presentOverFullScreen(*top, login);
}
