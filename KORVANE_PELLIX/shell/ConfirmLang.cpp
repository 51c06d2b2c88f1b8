/*
 * Puts a language change to the owner and, once confirmed, rebuilds the interface from the
 * window's root. The caller sets lang before the view loads; viewDidLoad shows its name, and
 * confirm_clicked looks the code up again before it writes anything.
 */
#include "KORVANE_PELLIX/shell/ConfirmLang.h"

#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/LanguageList.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/SceneHelpers.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

void ConfirmLang::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void ConfirmLang::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto language = languageNamed(lang);
  if (auto label = lbl_message.lock()) label->setText(localizedText("text.lang.confirm.message"));
  if (auto label = lbl_language.lock()) label->setText(language ? language->name : lang);
  if (auto button = btn_confirm.lock()) button->setTitle(localizedText("button.title.confirm"), UIControlStateNormal);
  if (auto button = btn_cancel.lock()) button->setTitle(localizedText("button.title.cancel"), UIControlStateNormal);
}

void ConfirmLang::confirm_clicked(UIButton&) {
  auto language = languageNamed(lang);
  if (!language) {
    log("KORVANE_PELLIX/ConfirmLang-confirm no such language: " + lang, LogLevel::error);
    return;
  }
  // Stored before the window is looked up: without a window or root the new language still stands
  // and just the restart is skipped.
  storeLanguage(*language);
  UserDefaults::standard().removeObject("pinStatus");
  auto session = SecurityToken::shared();
  session->isShowingTransaction = false;
  session->isSecurityWillShow = false;
  auto window = keyWindowOfActiveScene();
  auto root = window ? window->rootViewController() : nullptr;
  if (!root) {
    log("KORVANE_PELLIX/ConfirmLang-confirm no window to restart in", LogLevel::error);
    return;
  }
  // Captures the root and not this screen, which the dismissal below may release before the
  // closure runs.
  std::weak_ptr<UIViewController> weakRoot = root;
  auto restart = [weakRoot] {
    if (auto below = weakRoot.lock()) presentOverFullScreen(*below, UIViewController::make<HomeController>());
  };
  // UIKit refuses a second presentation from a controller that still has one, so the new home
  // waits for the dismissal to complete.
  if (root->presentedViewController())
    root->dismiss(/*animated=*/false, restart);
  else
    restart();
}

void ConfirmLang::cancel_clicked(UIButton&) { dismissFromLeft(*this); }
