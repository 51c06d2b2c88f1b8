#include "KORVANE_PELLIX/account/SettingAndHelp.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/shell/ChooseLang.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIStackView.h"

void SettingAndHelp::viewDidLoad() {
  PlaceholderScreen::viewDidLoad();
  auto language = UIButton::button(UIButtonType::system);
  language->setTitle(localizedText("prompt.language"), UIControlStateNormal);
  language->setTitleColor(enableTextColor(), UIControlStateNormal);
  language->addTarget(std::static_pointer_cast<SettingAndHelp>(selfController()), &SettingAndHelp::change_lang_clicked,
                      UIControlEventTouchUpInside);
  rows->insertArrangedSubview(language, 1);
  btn_change_lang = language;
}

void SettingAndHelp::change_lang_clicked(UIButton&) {
  auto chooser = UIViewController::make<ChooseLang>();
  animateTransitionFromRight(*this);
  presentOverFullScreen(*this, chooser);
}

void SettingAndHelp::didGoBack(const std::shared_ptr<UIViewController>&) {
  if (auto home = std::dynamic_pointer_cast<HomeController>(topmostViewController(keyWindowRootViewController())))
    home->fetchRequestsOrOpenTransaction();
}
