#pragma once

#include "platform/foundation/Data.h"
#include "platform/uikit/UIViewController.h"

#include <memory>

class ContinueButton;
class UIBarButtonItem;
class UIButton;
class UIImageView;
class UILabel;
class UINavigationBar;
class UINavigationItem;

/// The logout: the owner confirms, the service revokes the access token, and the phone ends the
/// session ("logOut" set, the access token forgotten, the login screen with "logout" on top). The
/// refresh token and its expiry stay: the biometric login after a logout renews with them. A
/// registration the service no longer knows resets the activation instead. Laid out from its
/// interface file. Main thread.
class LogoutViewController : public UIViewController {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UINavigationBar> nav_bar;
  std::weak_ptr<ContinueButton> btn_continue_logout;
  std::weak_ptr<UILabel> stringAnswer;
  std::weak_ptr<UIImageView> img_logo;
  std::weak_ptr<UIImageView> img_logout;

  void loadView() override;
  void viewDidLoad() override;

  /// Offline the no-internet toast; otherwise "/revoke" of the access token.
  void btn_continue(UIButton& sender);
  /// Back without revoking anything.
  void back_clicked(UIBarButtonItem& sender);

  /// The revocation's reply: 0 and a refused token (3000, 3208 to 3210) log out here, 3211 to
  /// 3213 reset the activation, other codes are toasted and the session stays. A reply without an
  /// integer "error" and a text "errorDescription" only stops the spinner.
  virtual void handleRevokeReply(const Data& reply);
  /// Ends the session on the phone and puts the login screen with "logout" on top.
  void logoutLocally();
};
