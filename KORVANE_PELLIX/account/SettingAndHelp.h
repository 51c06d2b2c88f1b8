#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/PlaceholderScreen.h"

#include <memory>

class UIButton;

/// The settings-and-help menu of the home screen, made with its plain initialiser.
/// FIXME: the settings, help, terms, privacy and support rows; this form has the language row.
class SettingAndHelp : public PlaceholderScreen {
 public:
  using PlaceholderScreen::PlaceholderScreen;

  std::weak_ptr<UIButton> btn_change_lang;

  void viewDidLoad() override;
  /// Opens the language chooser `ChooseLang`, as every screen of the menu opens: over full
  /// screen, cross-dissolve, after the push from the right, unanimated.
  void change_lang_clicked(UIButton& sender);

 protected:
  std::string titleKey() const override { return "nav.settings.and.help"; }
  /// The home screen on top again refreshes its pending list or opens the waiting request.
  void didGoBack(const std::shared_ptr<UIViewController>& presenter) override;
};
