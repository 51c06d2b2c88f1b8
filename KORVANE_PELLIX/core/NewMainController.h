#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>

class LanguageList;
class UIButton;
class UIImageView;
class UINavigationBar;
class UINavigationItem;
class UITableView;

/// The start screen of a device that is not activated, made with its default initialiser and
/// laid out from its interface file: the language table (the language in use checked; a tap
/// switches at once and the screen's texts follow), the activation entry and the registration
/// entry, hidden once a registration has succeeded ("isRegisterSuccess").
class NewMainController : public UIViewController {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UIImageView> img_logo;
  std::weak_ptr<UITableView> tb_lang;
  std::weak_ptr<UIButton> btn_continue;
  std::weak_ptr<UIButton> btn_createAcc;

  void loadView() override;
  void viewDidLoad() override;

  /// The activation: the user-name screen `CheckLoginController` from the interface file
  /// "CheckLoginView", over full screen with cross-dissolve, unanimated, after the push from the
  /// right.
  void continue_clicked(UIButton& sender);
  /// The registration: `ConsentViewController` on the main queue, over full screen with
  /// cross-dissolve, unanimated; nothing of a registration under way is reset.
  void register_clickedWithSender(UIButton& sender);

  /// Every text of the screen in the language in use.
  void reloadTexts();

 private:
  std::shared_ptr<LanguageList> languages_;
};

/// On the main queue, even when called there: presents a new `NewMainController` (over full
/// screen, cross-dissolve, unanimated) from `from`; once it is shown, `message` as a toast on its
/// view and `from`'s spinner hidden. Nothing when `from` is gone by then. Any thread.
void presentNewMainController(const std::shared_ptr<UIViewController>& from, std::string message);
