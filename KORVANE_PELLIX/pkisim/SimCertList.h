#pragma once

#include "KORVANE_PELLIX/pkisim/SimManage.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSON.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ContinueButton;
class UIBarButtonItem;
class UIButton;
class UILabel;
class UINavigationItem;
class UIReloadButton;
class UIStackView;

/// The certificates of one PKI SIM, in two modes its presenter chooses.
///
/// List mode (the SIM list sets `iccid`): the certificates stored on the device for the SIM; a
/// row opens the certificate's details by its thumbprint, "add" the activation-code entry for
/// this SIM, and reload asks the service for the SIM's certificates with a new SIM PIN. A reload
/// reply with a challenge shows the reply's rows and, once the challenge is signed, the sign-off
/// buttons, which send the reload response; accepted, the screen closes onto the outcome.
///
/// Binding mode (`typeConfirm` "bind", set by the code screen with `isObject`, the request's
/// reply and its signature, code and PIN): the reply's certificates with the sign-off buttons,
/// which send the activation response; accepted, the SIM's PIN, certificates and code material
/// are stored and the outcome screen lists the stored certificates once it closes.
///
/// A refused session renews at once ("activate_sim_response", "sim_reload_request",
/// "sim_reload_response"); the login screen opens instead where renewing cannot help. Main
/// thread.
class SimCertList : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<UITableView> table_list_sim;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<UILabel> lbl_noCert;
  std::weak_ptr<UIReloadButton> btn_reload;
  std::weak_ptr<UIStackView> stackButton;
  std::weak_ptr<ContinueButton> btn_pin;
  std::weak_ptr<ContinueButton> btn_touch;
  std::weak_ptr<ContinueButton> btn_confirm;
  std::weak_ptr<ContinueButton> btn_identity;
  std::weak_ptr<ContinueButton> btn_add_certificate;

  /// The rows come from `res_pkiSimInfo` (true) or from the store.
  bool isObject = false;
  std::string authSignature;
  std::string otpString;
  /// The request step's "responseID", the response step's "requestID".
  std::string requestID;
  std::optional<std::string> iccid;
  /// Row i is (arrayName[i], arrayThumb[i]): the common name and the SHA-1 thumbprint.
  std::vector<std::string> arrayName;
  std::vector<std::string> arrayThumb;
  JSON res_pkiSimInfo = JSON::object();
  /// The PIN sent with the last activation or reload request.
  std::string pkiSimPinString;
  std::string typeConfirm;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;

  /// The rows of the certificates stored for `iccid`, up to the first text that is no Base64;
  /// a certificate without a common name gets none. The caller reloads the table.
  void cert_in_sim();
  /// Queued on the main queue: the rows of `res_pkiSimInfo`, the table reloaded.
  void showResponseCertificates();
  /// The names and thumbprints of a "pkiSimInfo" object: every object entry of its "certs" a
  /// row, an unreadable certificate with an empty name; a "cert" that gives no bytes at all
  /// (not even leniently) no row.
  static std::pair<std::vector<std::string>, std::vector<std::string>> parseCertInfoFromResponse(
      const JSON& res_pkiSimInfo);
  /// The activation-code entry for this SIM.
  void presentEnterCertificateCode();

  void backToSetting(UIBarButtonItem& sender);
  void add_new_cert(UIButton& sender);
  void clicked_reload(UIButton& sender);
  void pin_clicked(UIButton& sender);
  void touch_clicked(UIButton& sender);
  void confirm_clicked(UIButton& sender);
  void tapIdentity(UIButton& sender);

  /// After the owner passed the face check this screen started.
  void confirmAfterFaceMatch();
  void applyConfirmMode();
  /// Queued on the main queue: the reload and add buttons hidden, the sign-off buttons set up.
  void showConfirmButtons();
  /// The binding's activation response, or the reload response.
  void sendSignedResponse();
  /// The activation response with `requestID`, `otpString` and `authSignature` (an empty one is
  /// logged and nothing is sent).
  void activateResponse();
  void finishActiveResponse(const Data& data);
  /// A new PIN drawn and the reload request sent for `iccid`.
  void reloadRequest();
  void handleReloadRequestResponse(const Data& data, const std::string& pin);
  /// The reload response with `requestID`, `otpString` and `authSignature`, its reply to
  /// `onReloadResponse`: what the sign-off and the resumption after a login also send.
  void sendReloadResponse();
  /// A reload response's completion: a body goes to `handleReloadResponse` on the main queue.
  void onReloadResponse(std::optional<Data> data);
  void handleReloadResponse(const Data& data);
  /// The session renewed, then `then` on the main queue; the login screen with `key` when that
  /// cannot help.
  void reauthenticate(const std::string& key, std::function<void()> then);
  /// Queued on the main queue: `sendReloadResponse`.
  void retryReloadResponse();

  long numberOfRows(UITableView& table, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  void didSelectRow(UITableView& table, IndexPath indexPath) override;

 private:
  /// The row visibility of the current rows: the table or the empty text.
  void applyRowsVisibility();
  /// The PIN, the certificates of `res_pkiSimInfo` and the reply's code material stored after
  /// an accepted response; `where` names the caller in the certificate log line.
  void storeAcceptedSim(const JSON& reply, const std::string& where);
};
