#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>

class LanguageList;
class UIBarButtonItem;
class UINavigationBar;
class UINavigationItem;
class UITableView;

/// The language chooser of the settings menu, made with its plain initialiser and laid out from
/// its interface file: English and Vietnamese, the language in use checked. A tap on the other
/// row asks for the change on `ConfirmLang`; a tap on the checked one does nothing.
class ChooseLang : public UIViewController {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UITableView> tb_lang;
  std::weak_ptr<UIBarButtonItem> btn_back;

  void loadView() override;
  void viewDidLoad() override;
  /// The push from the left, then the unanimated dismissal.
  void goBack_clicked(UIBarButtonItem& sender);

 private:
  std::shared_ptr<LanguageList> languages_;
};
