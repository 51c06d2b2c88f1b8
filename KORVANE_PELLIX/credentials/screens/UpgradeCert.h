#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "platform/foundation/JSON.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ContinueButton;
class CurrencyTextField;
class CustomUIView;
class NSLayoutConstraint;
class Shadow_UIView;
class UIBarButtonItem;
class UIButton;
class UIButtonOpenDropdown;
class UILogoImage;
class UINavigationBar;
class UINavigationItem;
class UITapGestureRecognizer;

/// Moves one credential to another certificate profile and signing profile: the service's
/// profiles the credential may take and the signing profiles, each a drop-down with its first
/// entry chosen; "CUSTOM_PROFILE" asks for a sign count. Continue sends the upgrade request, and
/// an accepted one replaces this screen by the confirmation (`InfoCertAC`), presented by the
/// detail screen below. Made with its plain initialiser; the detail screen sets the inputs.
/// Laid out from its interface file. Main thread.
class UpgradeCert : public UIViewController,
                    public UITableViewDataSource,
                    public UITableViewDelegate,
                    public UITextFieldDelegate,
                    public UIGestureRecognizerDelegate {
 public:
  using UIViewController::UIViewController;
  using SigningProfiles = Completion<int64_t, std::string, std::vector<JSON>>;

  std::weak_ptr<UINavigationItem> nav_item;
  std::weak_ptr<UINavigationBar> nav_bar;
  std::weak_ptr<UIButtonOpenDropdown> btn_cert_profile;
  std::weak_ptr<UIButtonOpenDropdown> btn_signing_profile;
  std::weak_ptr<ContinueButton> btn_confirm;
  std::weak_ptr<UILogoImage> top_logo;
  std::weak_ptr<CurrencyTextField> txt_number_signing_profile_value;
  /// The form; hidden until the signing profiles have come.
  std::weak_ptr<CustomUIView> viewMain;
  std::weak_ptr<UITableView> dropDown_cert_profile;
  std::weak_ptr<UITableView> dropDown_signnign_profile;
  std::weak_ptr<Shadow_UIView> cp_view;
  std::weak_ptr<Shadow_UIView> sp_view;
  std::weak_ptr<NSLayoutConstraint> cpHeightConstraint;
  std::weak_ptr<NSLayoutConstraint> spHeightConstraint;

  // Inputs. Without a credential nothing is asked.
  std::optional<int64_t> credentialID;
  std::string ca_name;
  std::string ca_des;
  std::string profileType;

  std::string res_cert_profile_name;
  std::string res_signing_profile_name;
  std::vector<std::string> request_cert_profile_arr;
  std::vector<std::string> request_cert_profile_des_arr;
  std::vector<std::string> request_signing_profile_arr;
  std::vector<std::string> request_signing_profile_des_arr;
  /// The count as shown (grouped with ","), kept as it is typed and when editing ends with a
  /// text; cleared when a signing profile that takes no count is chosen.
  std::optional<std::string> signNumValue;

  void loadView() override;
  void viewDidLoad() override;
  UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::lightContent; }

  /// Queued on the main queue: the profiles the credential may take, under the spinner.
  virtual void upgradeInitialize();
  Completion<JSON> upgradeInitCompletion();
  void showUpgradeProfiles(const JSON& reply);
  /// The signing profiles' list; every profile lacking a text name or description is skipped.
  SigningProfiles signingProfilesCompletion();
  void showSigningProfiles(const std::vector<JSON>& profiles);
  /// The request with the choices; the spinner queued, the request sent at once.
  virtual void upgradeRequest();
  Completion<JSON> upgradeRequestCompletion();
  /// 0.2 s later this screen closes and the screen below presents the confirmation of `reply`.
  void openConfirmation(JSON reply);

  // Actions.
  void confirm_event(UIButton& sender);
  void back_event(UIBarButtonItem& sender);
  /// Both openers: the sender's list toggles and the other closes.
  void openProfileList(UIButton& sender);
  void tapToCloseAll(UITapGestureRecognizer& tap);
  void textdidChange(UITextField& textField);

  long numberOfRows(UITableView& table, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForRow(UITableView& table, IndexPath indexPath) override;
  void didSelectRow(UITableView& table, IndexPath indexPath) override;

  bool textFieldShouldReturn(UITextField& textField) override;
  bool textFieldShouldChangeCharacters(UITextField& textField, NSRange range, const std::string& replacement) override;
  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;
  /// Buttons keep their own taps.
  bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, const UITouch& touch) override;

 private:
  void setContinueEnabled(bool enabled);
  /// The count field shown for "CUSTOM_PROFILE" only.
  void showCountField(bool shown);
};
