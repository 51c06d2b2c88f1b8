#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>
#include <optional>
#include <string_view>

class AlertActionButton;
class UIButton;
class UILabelPadding_Center;
class UIStackView;
class UIView;

/// The kind of device authentication the owner has not set up.
enum class AuthenticationMode { passcode, biometrics };
/// "Passcode" or "Biometrics ID"; any other text gives none.
std::optional<AuthenticationMode> authenticationMode(std::string_view rawValue);
std::string_view rawValue(AuthenticationMode mode);

/// What the presenter of `OpenSettingAlert` hears of the owner's choice.
class SettingAlertDelegate {
 public:
  virtual ~SettingAlertDelegate() = default;
  virtual void settingAlertDidOpenSettings() = 0;
  virtual void settingAlertDidClose() = 0;
};

/// A small card asking the owner to turn on a device passcode or biometrics: open goes to the
/// system's general settings (where the application can open them) and leaves the card up,
/// close takes it away. Each tells the delegate first. Laid out from the interface file named
/// after the class; no screen shows it yet. Main thread.
class OpenSettingAlert : public UIViewController {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<SettingAlertDelegate> delegate;
  /// Carried for the presenter; the texts do not depend on it.
  std::optional<AuthenticationMode> authenName;

  std::weak_ptr<UIView> alertView;
  std::weak_ptr<UILabelPadding_Center> lbl_caption;
  std::weak_ptr<UILabelPadding_Center> lbl_message;
  std::weak_ptr<UIView> separator_vertical;
  std::weak_ptr<UIView> separator_horizontal;
  std::weak_ptr<UIStackView> stack_buttons;
  std::weak_ptr<AlertActionButton> btn_open;
  std::weak_ptr<AlertActionButton> btn_close;

  void loadView() override;
  void viewDidLoad() override;

  void clicked_agree(UIButton& sender);
  void clicked_cancel(UIButton& sender);

  void setupView();
  void openSettings();
  void close();
};

/// Opens "App-prefs:General" when it forms a URL the application can open; nothing otherwise.
void openGeneralSettings();
