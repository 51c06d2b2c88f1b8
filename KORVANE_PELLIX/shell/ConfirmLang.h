#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>

class UIButton;
class UILabel;

/// Asks before the application changes its language, made with its plain initialiser and given
/// the language's code ("en", "vi"). Confirming starts the interface again in that language: the
/// language stored, the session's PIN status and screen flags cleared, every screen over the
/// window's root closed, and a new home screen presented there.
class ConfirmLang : public UIViewController {
 public:
  using UIViewController::UIViewController;

  std::string lang;

  std::weak_ptr<UILabel> lbl_message;
  std::weak_ptr<UILabel> lbl_language;
  std::weak_ptr<UIButton> btn_confirm;
  std::weak_ptr<UIButton> btn_cancel;

  void loadView() override;
  void viewDidLoad() override;
  /// Stores "en_lang" or "vi_lang" under "lang", removes "pinStatus", sets both screen flags of
  /// the session false, dismisses every screen over the root of `keyWindowOfActiveScene()`
  /// (unanimated) and presents a new `HomeController` from that root (over full screen,
  /// cross-dissolve, unanimated). A code that names no language changes nothing.
  void confirm_clicked(UIButton& sender);
  /// Back to the chooser: the push from the left, then the unanimated dismissal.
  void cancel_clicked(UIButton& sender);
};
