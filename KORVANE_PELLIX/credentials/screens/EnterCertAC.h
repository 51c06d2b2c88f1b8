#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "platform/foundation/Data.h"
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
class CustomTextField;
class NSLayoutConstraint;
class Shadow_UIView;
class UIBarButtonItem;
class UIButton;
class UIButtonOpenDropdown;
class UINavigationItem;
class UITapGestureRecognizer;

/// Adds a credential that a certificate authority prepared under an activation code: the owner
/// picks the authority from the service's list (the first one is chosen at once) and types the
/// code, which the screen groups with "-"; continue is enabled for six or eight digits. An
/// accepted code dismisses this screen, and its presenter shows the confirmation (`InfoCertAC`)
/// with the whole reply. Made with its plain initialiser; the opener sets `goFrom` ("certList"
/// from the credential list, "sim" from a SIM's certificate list, which also sets `iccidString`,
/// the SIM the credential goes on). A refused session goes to the gates "systems_getCA" (the
/// list) and "credentials_sendAC" (the code), which resume it here. Laid out from its interface
/// file. Main thread.
class EnterCertAC : public UIViewController,
                    public UITableViewDataSource,
                    public UITableViewDelegate,
                    public UITextFieldDelegate,
                    public UIGestureRecognizerDelegate {
 public:
  using UIViewController::UIViewController;
  using Reply = Completion<std::optional<Data>>;

  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UIBarButtonItem> btn_back;
  std::weak_ptr<UIButtonOpenDropdown> btn_open_combobox;
  /// The card holding the list; hidden while the list is closed.
  std::weak_ptr<Shadow_UIView> shadow_view;
  std::weak_ptr<UITableView> table_list_ca;
  std::weak_ptr<CustomTextField> txt_authorization_code;
  std::weak_ptr<ContinueButton> btn_continue;
  /// Hidden until the first authority arrives.
  std::weak_ptr<UIView> viewMain;

  /// The authorities' names in the order of the reply; only ever appended to.
  std::vector<std::string> listItem;
  std::string iccidString;
  std::string goFrom;
  /// The code's format, handed to the field.
  std::string separator = "-";
  int64_t leng = 9;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::lightContent; }

  void setupView();

  // Actions.
  void continue_clicked(UIButton& sender);
  void back_clicked(UIBarButtonItem& sender);
  /// The drop-down button: the list opens or closes.
  void touchUpInside(UIButton& sender);
  /// A tap outside the list closes it, and the keyboard in any case.
  void tapCloseStatus(UITapGestureRecognizer& gesture);
  void didChangeTextWithTextField(UITextField& textField);

  // The authorities.
  /// The list asked for, or without a connection the screen closed 0.5 s later and the no-internet
  /// toast on its opener.
  void loadCertificateAuthorities();
  /// Hands a reply on to `handleCertificateAuthoritiesReply` on the main queue while the screen
  /// lives; nothing without a reply.
  Reply certificateAuthoritiesCompletion();
  void handleCertificateAuthoritiesReply(const Data& data);
  void addCertificateAuthority(const std::string& name);
  /// 30 points a name for 1 to 4 names, 120 otherwise (none included).
  void setListHeight(size_t count);
  /// The list asked again; no connection check. Any thread.
  void retryGetCertificateAuthorities();

  // The code.
  /// Sends the typed code; nothing when the field is empty. The client shows the spinner and
  /// reports a failed call itself.
  void sendActivationCode();
  /// The body of the code: the empty object while no authority is chosen.
  JSON sendActivationCodeBody() const;
  Reply sendActivationCodeCompletion();
  void handleSendActivationCodeReply(const Data& data);
  /// This screen dismissed; its presenter shows the confirmation of `reply`.
  void showCredentialConfirmation(JSON reply);
  /// `sendActivationCode` on the main queue. Any thread.
  void retrySendActivationCode();
  /// Continue enabled exactly for 7 or 9 characters.
  void applyCompletenessRule();

  long numberOfRows(UITableView& table, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForHeader(UITableView& table, long section) override;
  std::optional<CGFloat> heightForFooter(UITableView& table, long section) override;
  void didSelectRow(UITableView& table, IndexPath indexPath) override;

  bool textFieldShouldReturn(UITextField& textField) override;
  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;
  bool textFieldShouldChangeCharacters(UITextField& textField, NSRange range, const std::string& replacement) override;

  /// Buttons keep their own taps.
  bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, const UITouch& touch) override;

 private:
  void applyPlaceholder();
  void closeOffline();
  /// The spinner hidden, then the reply's description, or the server-failure toast for a reply
  /// without an integer "error".
  void showFailure(bool answered, const std::string& description);
  std::shared_ptr<NSLayoutConstraint> listHeight_;
  std::optional<std::string> refusedPaste_;
};
