#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "platform/foundation/JSON.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CancelButton;
class ContinueButton;
class CustomProgressBar;
class UIButton;
class UIImageView;
class UILabelPadding_Not_Trans;
class UILabel_Result;
class UIStackView;
class UITapGestureRecognizer;
class UpgradeRequestData;
class open_cert_detail;

/// The last step before a credential is issued: the subject of the certificate to come, its
/// details a tap away, and the sign-off the device asks for (a tap, the app PIN, biometrics or
/// the face check); cancel sends nothing. The outcome shows in place, and 2.0 s later the screen
/// closes and a credential list it returns to reloads. Opened for an added credential (the
/// activation-code reply, `isImportCert` true: "/credentials/approve") and, by the upgrade and
/// renewal screens, for an upgrade (`isImportCert` false). A key on a PKI SIM needs the stored SIM
/// PIN. Made with its plain initialiser; the presenter sets the inputs. Laid out from its
/// interface file. Main thread.
class InfoCertAC : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<UIStackView> stackCancel;
  std::weak_ptr<CustomProgressBar> progressBar;
  std::weak_ptr<UIImageView> left_image;
  std::weak_ptr<open_cert_detail> btn_showDetail;
  std::weak_ptr<ContinueButton> btn_confirm;
  std::weak_ptr<ContinueButton> btn_identity;
  std::weak_ptr<ContinueButton> btn_pin;
  std::weak_ptr<ContinueButton> btn_touch;
  std::weak_ptr<UIView> bottomView;
  std::weak_ptr<UIStackView> bottomStackView;
  std::weak_ptr<UITableView> table_sub;
  std::weak_ptr<CancelButton> btn_cancel;
  std::weak_ptr<UILabelPadding_Not_Trans> lbl_not_your_transaction;
  std::weak_ptr<UIImageView> img_result;
  std::weak_ptr<UILabel_Result> lbl_result;

  /// The service's reply to confirm, read again whenever it is needed.
  JSON dataSourceInfo = JSON::object();
  /// The subject's first common name, the details screen's title.
  std::string subDN;
  /// "upgrade" or "renew", set by those screens; nothing here depends on it.
  std::string typeConfirm;
  /// The PKI SIM holding the key, from the reply.
  std::optional<std::string> iccidString;
  /// True: an added credential, approved; false: an upgrade or renewal, answered.
  bool isImportCert = true;
  /// Row values and labels; only list 0 is filled and shown.
  std::array<std::vector<std::string>, 5> rightdata;
  std::array<std::vector<std::string>, 5> leftdata;
  /// The renewal screen's profile type; nothing here depends on it.
  std::string typeProfile;

  /// "credentials_approve" for an added credential, else "credentials_upgrade_response": the key
  /// the sign-off and re-authentication screens resume by.
  std::string pendingOperationKey() const;

  void loadView() override;
  void viewDidLoad() override;
  UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::lightContent; }

  /// After a successful face check: the approval or the upgrade response, on the main queue.
  virtual void confirmAfterIdentity();
  /// The subject rows of `dataSourceInfo` (whose reading signs its challenges), on the next turn.
  virtual void prepareSubjectTable();
  virtual void showSubjectRows(const UpgradeRequestData& data);
  /// The upgrade's or renewal's answer, on the main queue: the reply's signatures and, for a
  /// key on a PKI SIM, the stored SIM PIN (none stored: a toast and nothing sent), whose first
  /// returned certificate joins the SIM's store.
  virtual void sendUpgradeResponse();
  virtual void presentPinSignOff();
  virtual void presentBiometricSignOff();
  /// The approval of the added credential; a SIM credential without a stored SIM PIN sends
  /// nothing and says so.
  virtual void approveCredential();
  /// Where the approval's answer lands, on the session's queue; every effect goes to the main
  /// queue. Only an integer "error" counts: 3243 answers the authorize-key challenge, 0 is done,
  /// any other code not done.
  Completion<bool, JSON> approveCompletion();
  /// Status 0 done, 2 not done (`message`, or the cancelled text when empty): the buttons go, the
  /// mark and the text show, and 2.0 s later the screen closes and refreshes its presenter. Any
  /// thread.
  virtual void finishWithResult(int64_t status, const std::string& message);
  virtual void hideActionButtons();
  void showConfirmed();
  void showNotDone(const std::string& message);
  /// A credential list reloads; a credential detail closes too and the list under it reloads;
  /// any other screen is left as it is.
  static void refreshPresenter(const std::shared_ptr<UIViewController>& presenter);
  void openDetails();

  // Actions.
  void confirm_event(UIButton& sender);
  void pin_confirm_event(UIButton& sender);
  void touch_confirm_event(UIButton& sender);
  void tapIdentity(UIButton& sender);
  void tapCancel(UIButton& sender);
  void tapToDetails(UITapGestureRecognizer& tap);

  long numberOfSections(UITableView& table) override;
  long numberOfRows(UITableView& table, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  /// As high as the row's texts: a long value wraps.
  std::optional<CGFloat> heightForRow(UITableView& table, IndexPath indexPath) override;
  std::shared_ptr<UIView> viewForHeader(UITableView& table, long section) override;
  std::optional<CGFloat> heightForHeader(UITableView& table, long section) override;
  std::optional<CGFloat> heightForFooter(UITableView& table, long section) override;

 private:
  void showOutcome(bool done, const std::string& text);
  bool finished_ = false;
};

/// 0.2 s later `screen` (an upgrade or renewal form) closes without animation and the screen
/// below presents the confirmation of `reply` for `typeConfirm` ("upgrade", "renew").
void replaceByUpgradeConfirmation(UIViewController& screen, JSON reply, std::string typeConfirm,
                                  std::string typeProfile = {});
