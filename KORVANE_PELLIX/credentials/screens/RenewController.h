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
class CustomDropDownView;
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

/// Renews one credential: the certificate authority, the authority's certificate profiles of
/// the credential's type and the signing profiles, each a drop-down with its first entry chosen;
/// "CUSTOM_PROFILE" asks for a sign count. The three lists are asked for together a second
/// after loading and may come in any order. Continue sends the renew request, and an accepted
/// one replaces this screen by the confirmation (`InfoCertAC`), presented by the detail screen
/// below. Made with its plain initialiser; the detail screen sets the inputs. Laid out from its
/// interface file. Main thread.
class RenewController : public UIViewController,
                        public UITableViewDataSource,
                        public UITableViewDelegate,
                        public UITextFieldDelegate,
                        public UIGestureRecognizerDelegate {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<UINavigationItem> nav_item;
  std::weak_ptr<UINavigationBar> nav_bar;
  std::weak_ptr<Shadow_UIView> view_ca;
  std::weak_ptr<Shadow_UIView> view_cp;
  std::weak_ptr<Shadow_UIView> view_sp;
  std::weak_ptr<NSLayoutConstraint> caHeightConstraint;
  std::weak_ptr<NSLayoutConstraint> cpHeightConstraint;
  std::weak_ptr<NSLayoutConstraint> spHeightConstraint;
  std::weak_ptr<UIButtonOpenDropdown> btn_get_ca;
  std::weak_ptr<UIButtonOpenDropdown> btn_get_profile;
  std::weak_ptr<UIButtonOpenDropdown> btn_get_signing;
  std::weak_ptr<ContinueButton> btn_confirm;
  std::weak_ptr<UILogoImage> top_logo;
  std::weak_ptr<CurrencyTextField> txt_number_signing_profile_value;
  std::weak_ptr<CustomUIView> viewMain;
  std::weak_ptr<CustomDropDownView> dropDownListCertificateAuthority;
  std::weak_ptr<CustomDropDownView> dropDownListCertProfile;
  std::weak_ptr<CustomDropDownView> dropDownListSigningProfile;

  // Inputs.
  int64_t credentialID = 0;
  /// The credential's authority, whose profiles are asked for first; then the chosen one.
  std::string ca_name;
  /// Shown for the authority, when given, in place of the list's first name.
  std::string ca_des;
  /// Only certificate profiles of this type are offered.
  std::string profileType;

  std::string res_profile;
  std::string res_signing_profile_name;
  std::vector<std::string> ca_arr;
  std::vector<std::string> cp_arr, cp_arr_des;
  std::vector<std::string> sp_arr, sp_arr_des;
  /// The count without its grouping commas; cleared when a signing profile that takes no count
  /// is chosen.
  std::optional<std::string> numValueSign;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::lightContent; }

  virtual void setupSignCountField();
  /// The three lists asked for together.
  void loadRenewData();
  /// The authorities asked for again, the list emptied first.
  void requestCertificateAuthorities();
  /// The certificate profiles of `ca_name` asked for again, the lists emptied first.
  void requestCertificateProfiles();
  Completion<JSON> certificateAuthoritiesCompletion();
  void showCertificateAuthorities(const JSON& reply);
  Completion<JSON> certificateProfilesCompletion();
  void showCertificateProfiles(const JSON& reply);
  virtual void showProfileNotExist();
  virtual void loadSigningProfiles();
  Completion<JSON> signingProfilesCompletion();
  void showSigningProfiles(const JSON& reply);
  virtual void renewRequest();
  Completion<JSON> renewRequestCompletion();
  /// 0.2 s later this screen closes and the screen below presents the confirmation of `reply`.
  void openConfirmation(JSON reply);
  /// Continue by the choices: enabled when both are in their lists and a shown count field
  /// holds a count; disabled when either is empty.
  void applyContinueRule();

  // Actions.
  void confirm_with_tap(UIButton& sender);
  void back_clicked(UIBarButtonItem& sender);
  /// The three openers: the sender's list toggles and the others close.
  void openList(UIButton& sender);
  void tapToCloseAll(UITapGestureRecognizer& tap);
  void textChanged(UITextField& textField);

  long numberOfRows(UITableView& table, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForRow(UITableView& table, IndexPath indexPath) override;
  void didSelectRow(UITableView& table, IndexPath indexPath) override;

  bool textFieldShouldReturn(UITextField& textField) override;
  bool textFieldShouldChangeCharacters(UITextField& textField, NSRange range, const std::string& replacement) override;
  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;
  bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, const UITouch& touch) override;

 private:
  void setContinueEnabled(bool enabled);
  void selectFirstSigningProfile();
  /// The chosen authority has no certificate profile of the type: its openers stay closed until
  /// another one has.
  bool profilesMissing_ = false;
  /// A signing-profile request is on its way.
  bool signingAsked_ = false;
};
