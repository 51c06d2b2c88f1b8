/*
 * Shows the language rows and passes a change on to the confirming screen. viewDidLoad sets the
 * texts and attaches a LanguageList to the table; a tap comes back through the closure given
 * there, which presents ConfirmLang with the chosen code and stores nothing itself.
 */
#include "KORVANE_PELLIX/shell/ChooseLang.h"

#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/shell/ConfirmLang.h"
#include "KORVANE_PELLIX/shell/LanguageList.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/ViewUtilities.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"

void ChooseLang::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void ChooseLang::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto item = navItem.lock()) item->setTitle(localizedText("prompt.language"));
  if (auto back = btn_back.lock()) back->setTitle(localizedText("button.title.back"));
  if (auto bar = navBar.lock()) applyDarkBarLook(*bar);
  auto table = tb_lang.lock();
  if (!table) return;
  // The list is kept in languages_, and its closure holds the screen weakly: a strong capture
  // would let the screen and its list keep each other alive.
  languages_ = LanguageList::attach(*table, std::nullopt, [weak = weakSelf(this)](const LanguageChoice& chosen) {
    auto screen = weak.lock();
    if (!screen || chosen.code == currentLanguage()) return;
    auto confirm = UIViewController::make<ConfirmLang>();
    confirm->lang = chosen.code;
    animateTransitionFromRight(*screen);
    presentOverFullScreen(*screen, confirm);
  });
}

void ChooseLang::goBack_clicked(UIBarButtonItem&) { dismissFromLeft(*this); }
