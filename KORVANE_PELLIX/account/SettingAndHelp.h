#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>

class BottomUIView;
class CustomUIView;
class SupportView;
class UIBarButtonItem;
class UIButton;
class UIButtonContinue_Setting;
class UIImageViewBottomView;
class UILabelPadding_Right;
class UILabel_support_info_bot;
class UILabel_support_info_top;
class UINavigationBar;
class UINavigationItem;
class UIStackView;

/// The settings-and-help menu of the home screen: the settings (behind the lock type's
/// sign-off), help, terms and privacy (only while connected), the language and the support
/// report, then the application's name, version and build, the support identifier and a support
/// line. Every screen it opens comes over full screen with cross-dissolve after the push from the
/// right, unanimated. Closing it refreshes the home screen when that is on top. Made with its
/// plain initialiser; its layout is its interface file. Main thread.
class SettingAndHelp : public UIViewController {
 public:
  explicit SettingAndHelp(UIFactoryKey key);

  std::weak_ptr<UIButtonContinue_Setting> btn_sendSupport;
  std::weak_ptr<UIButtonContinue_Setting> btn_privacy;
  std::weak_ptr<UIButtonContinue_Setting> btn_help;
  std::weak_ptr<UIButtonContinue_Setting> btn_setting;
  std::weak_ptr<UIButtonContinue_Setting> btn_terms;
  std::weak_ptr<UIButtonContinue_Setting> btn_change_lang;
  std::weak_ptr<UIImageViewBottomView> img_logo;
  std::weak_ptr<UINavigationBar> navigationBar;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<CustomUIView> viewArea;
  std::weak_ptr<BottomUIView> view_bottom;
  std::weak_ptr<UIStackView> stackView;

  // Made with the screen.
  std::shared_ptr<UILabelPadding_Right> label_lang_selected;
  std::shared_ptr<UILabel_support_info_top> lbl_appname;
  std::shared_ptr<UILabel_support_info_top> lbl_version;
  std::shared_ptr<UILabel_support_info_bot> lbl_supportID;
  std::shared_ptr<UILabel_support_info_bot> lbl_support_line;
  std::shared_ptr<UILabel_support_info_bot> lbl_id;
  std::shared_ptr<SupportView> fullViewBottom;
  std::shared_ptr<UIStackView> stackLabel;

  void loadView() override;
  void viewDidLoad() override;

  void setting_clicked(UIButton& sender);
  void help_clicked(UIButton& sender);
  void terms_clicked(UIButton& sender);
  void privacy_click(UIButton& sender);
  void change_lang_clicked(UIButton& sender);
  void sendSuportRequest(UIButton& sender);
  void click_back(UIBarButtonItem& sender);

  /// By "checkLocked": "NOLOCK" the settings at once, "PIN" and "TOUCHID" their sign-off and
  /// "IDENTITY" the face sign-off for "setting"; anything else nothing.
  virtual void openSettings();
  virtual void openHelp();
  virtual void openTerms();
  virtual void openPrivacy();

  /// "dd/MM/yyyy" in UTC of the creation of the bundle resource named `displayName` (the
  /// program's file), today when it cannot be read.
  static std::string buildDate(const std::string& displayName);

 private:
  void openFromMenu(const std::shared_ptr<UIViewController>& screen);
  void layoutInformation();
};
