#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSON.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ContinueButton;
class UIBarButtonItem;
class UIButton;
class UINavigationItem;
class UITableView;
class UIView;

/// One credential, laid out from its interface file: its subject, the details the service
/// reports, the more-details button, the management rows its mode, activation and status allow,
/// and, opened from a signing request ("pushToCertDetail"), that request's signature counters. A
/// key the service holds that this device has not activated yet (`kakChanged` false) shows the
/// sign-off buttons and starts the activation instead. Made with its plain initialiser; the
/// presenter sets the inputs. Main thread.
class CertificateInfo : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<UINavigationItem> nav_item;
  std::weak_ptr<UIBarButtonItem> btn_back;
  std::weak_ptr<ContinueButton> btn_confirm;
  std::weak_ptr<ContinueButton> btn_touch;
  std::weak_ptr<ContinueButton> btn_pin;
  std::weak_ptr<ContinueButton> btn_identity;
  std::weak_ptr<UIView> buttonsView;
  /// The table of the details.
  std::weak_ptr<UITableView> table_info;

  /// Handed to the SCAL change screen; no presenter sets it.
  std::string typeCert;
  /// The activation's proof: the device key's signature over the service's challenge, and the
  /// device's one-time code.
  std::optional<std::string> authSignature;
  std::optional<std::string> otp_string;
  /// "upgrade" chooses the upgrade screen over the renewal screen: set for a trial credential.
  std::string typeUpgrade;
  std::optional<int64_t> credentialID;
  std::optional<std::string> certStatus;
  // Set by the approval screen, which opens it for the request's credential ("pushToCertDetail",
  // "pushVC").
  std::string goFrom;
  std::string typeClicked;
  /// Handed to the certificate details screen; no presenter sets it.
  std::optional<std::string> transactionID;
  /// True once activated on this device, false while it still has to be; none otherwise.
  std::optional<bool> kakChanged;
  int64_t numSign = 0;
  int64_t numSignCurrent = 0;

  std::array<std::string, 5> headerTitle = makeHeaderTitles();
  std::array<std::vector<std::string>, 5> dataSource;
  std::array<std::vector<std::string>, 5> dataTitle;
  std::string str_multisign;
  std::string auth_mode;
  std::string profileType;
  std::string ca_name;
  std::string ca_des;

  static std::array<std::string, 5> makeHeaderTitles();

  void loadView() override;
  void viewDidLoad() override;
  UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::lightContent; }

  /// Without network the screen closes back to its presenter, which toasts it; with it and a
  /// credential identifier, the credential information is requested again. Main thread.
  void loadCredentialInfo();
  /// The completion of "/credentials/info" for this screen: the rendering, on the main queue.
  Completion<JSON> credentialInfoCompletion();
  /// Builds the five sections from a reply; a reply with an error empties them and stops.
  void renderCredentialInfo(const JSON& reply);
  void closeOffline();

  void back_click(UIBarButtonItem& sender);
  /// The push from the left, the dismissal, then a credential list below asks for its list again.
  void goBack();
  void clicked_moreDetails(UIButton& sender);

  void openMoreDetails();
  void openPassphraseChange();
  void openPassphraseReset();
  void openEmailChange();
  void openScalChange();
  void openCredentialHistory();
  /// `UpgradeCert` when `typeUpgrade` is "upgrade", else `RenewController`, for this credential.
  void openUpgradeOrRenewal();

  // The activation of a credential on this device.
  void clicked_confirm(UIButton& sender);
  void confirm_touchID(UIButton& sender);
  void confirm_pin(UIButton& sender);
  void tapIdentity(UIButton& sender);
  void sendActivateRequest();
  Completion<std::optional<Data>> activateRequestCompletion();
  void handleActivateRequestReply(const Data& reply);
  /// The device key's signature over `authData`, then the current one-time code.
  void prepareActivationProof(const JSON& authData);
  void confirmActivation();
  void confirmActivationWithBiometrics();
  void confirmActivationWithPin();
  /// Sends the proof when the credential, the signature and the code are all there. A
  /// confirmation that comes while the proof is still on its way waits for it, under the spinner.
  void sendActivateResponse();
  Completion<std::optional<Data>> activateResponseCompletion();
  void handleActivateResponseReply(const Data& reply);
  void showActivationError(const std::string& message);
  void showActivationResult();
  /// The gates' retries under "credentials_activate_request" and "credentials_activate_response".
  void retryActivateRequest() { sendActivateRequest(); }
  void retryActivateResponse() { sendActivateResponse(); }

  long numberOfSections(UITableView& table) override;
  long numberOfRows(UITableView& table, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForRow(UITableView& table, IndexPath indexPath) override;
  std::shared_ptr<UIView> viewForHeader(UITableView& table, long section) override;
  std::optional<CGFloat> heightForHeader(UITableView& table, long section) override;
  std::optional<CGFloat> heightForFooter(UITableView& table, long section) override;
  void didSelectRow(UITableView& table, IndexPath indexPath) override;

 private:
  void startActivation();
  bool fromSigningRequest() const { return typeClicked == "pushToCertDetail"; }
  /// The row's text, or none when the section holds no such row (yet, or any more).
  std::optional<std::string> valueAt(size_t section, size_t row) const;
  std::optional<std::string> titleAt(size_t section, size_t row) const;
  std::optional<std::string> detailValue(const std::string& title) const;
  void presentFromHere(const std::shared_ptr<UIViewController>& screen, bool fromRight,
                       std::function<void()> completion = {});

  /// The challenge came back or will not: a confirmation given meanwhile goes out, or ends.
  void challengeEnded();

  bool activateRequestPending_ = false;
  bool confirmedBeforeProof_ = false;
};

/// Closes `screen` after the backward push; a credential detail below it reloads its credential.
void closeBackToCertificateInfo(UIViewController& screen);
