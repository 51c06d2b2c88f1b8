#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>

class LanguageList;
class UIButton;
class UIImageView;
class UITableView;

/// The start screen of a device that is not activated, made with its default initialiser and
/// laid out from its interface file: the language table (the language in use checked; a tap
/// switches at once and the screen's texts follow), the activation entry and the registration
/// entry, hidden once a registration has succeeded ("isRegisterSuccess").
class NewMainController : public UIViewController {
 public:
  using UIViewController::UIViewController;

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

  /// `message` as a toast with the default settings, lifted clear above the activation entry
  /// when it would lie over it: at its default place, near the bottom, it hid "activate this
  /// phone" for its three seconds.
  void toastAboveEntries(const std::string& message);

 private:
  std::shared_ptr<LanguageList> languages_;
};

/// On the main queue, even when called there: presents a new `NewMainController` (over full
/// screen, cross-dissolve, unanimated) from `from`; once it is shown, `message` as its toast
/// (`toastAboveEntries`) and `from`'s spinner hidden. Nothing when `from` is gone by then. Any thread.
void presentNewMainController(const std::shared_ptr<UIViewController>& from, std::string message);

/// The device's activation is no longer valid. Queued on the main queue: removes, in this
/// order, the user default "username", sets "deviceActivated" to false, removes "isActivated",
/// the PKI SIM records "pkiSimInfos" and PIN "pkiSimPin", then "deviceActivated", and the app
/// PIN (with an earlier installation's "pinCode"); then what the voided activation left that
/// would still open a session or name the owner: the refresh token and its expiry, the owner's
/// identification ("owner_cccd", "owner_cccd_type"), the stored PKI SIM PIN of the key store and
/// the access token in memory. Then, as `presentNewMainController`, the start screen from `from`
/// with `message`; with no screen given, or one gone by then, only the clearing. Any thread.
void resetActivationState(const std::shared_ptr<UIViewController>& from, std::string message);

/// Queued on the main queue: `message` as a toast where the owner will read it. When the screen
/// on top of the key window is a bearer check, that check is dismissed without animation first
/// and the toast goes on the screen that had presented it; otherwise `on`'s spinner is hidden and
/// the toast goes on `on` (nothing once it is gone). Any thread.
void showMessageDismissingCheckBearer(std::string message, const std::shared_ptr<UIViewController>& on);
