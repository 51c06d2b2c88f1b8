#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>

class CustomUIView;
class UIBarButtonItem;
class UIButton;
class UIImageView;
class UILabelPadding_Center;
class UINavigationBar;
class UINavigationItem;
class UIReloadButton;

/// What the biometric and face screens share: the title, a picture of the method, the prompt,
/// the retry button and the back button, laid out by the interface file "AuthenticationPrompt".
/// The prompt and the picture take the enabled text colour; the retry button reads
/// "text.button.retry" and stays enabled. While shown the screen counts as a security screen
/// (`SecurityToken::isSecurityWillShow`) and, for the biometric ones, as processing biometrics
/// (`isProcessingBiometrics`). Main thread.
class AuthenticationPromptScreen : public UIViewController {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<UILabelPadding_Center> touch_text;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UINavigationBar> navigationBar;
  std::weak_ptr<UIBarButtonItem> btn_back;
  std::weak_ptr<UIReloadButton> btn_retry;
  std::weak_ptr<UIImageView> imgIdentity;
  std::weak_ptr<CustomUIView> viewMain;

  /// The key of the operation, set by the presenter.
  std::string typeSercurity;
  /// With "notifi_confirm": the type of the signing request.
  std::string typeNotifi;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Actions.
  void back_clicked(UIBarButtonItem& sender);
  void retry_clicked(UIButton& sender);

 protected:
  struct Look {
    std::string titleKey;
    std::string promptKey;
    std::string imageName;  // without the edition prefix
    bool biometric = false;
  };
  virtual Look look() const { return {}; }
  /// The retry button.
  virtual void retry() {}
  /// The back button: the push from the left and the unanimated dismissal; nothing runs.
  virtual void goBack();
};
