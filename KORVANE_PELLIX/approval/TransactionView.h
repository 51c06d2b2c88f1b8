#pragma once

#include "KORVANE_PELLIX/approval/AttributeToReturn.h"
#include "KORVANE_PELLIX/approval/WebBrowser.h"
#include "KORVANE_PELLIX/ui/widgets/SlideToOpenView.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/ScopedTimer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CancelButton;
class ContinueButton;
class CustomProgressBar;
class CustomTableView;
class CustomTextField;
class CustomUIView;
class NSLayoutConstraint;
class TransactionLogoImage;
class UIButton;
class UIImage;
class UILabel;
class UILabelPadding_PushVC_StackCancel;
class UILabel_Result;
class UILabel_padding_push_vc;
class UIReloadButton;
class UIStackView;
class UITableView;
class btn_open_cert_info;
class buttonVerifyCode;
class image_result;

/// Opens `urlString` in `browser`: the system for `safari`, Chrome (then the system) for
/// `chorme`, Firefox only when it is installed. Only an absolute https address is opened; any
/// other logs "URL is invalid" at ERROR. Main thread.
void openInBrowser(WebBrowser browser, const std::string& urlString);

/// The request icon beside the certificate button: tinted in the enable colour at each layout
/// pass.
class icon_certificate : public UIImageView {
 public:
  using UIImageView::UIImageView;
  void layoutSubviews() override;
};

/// The screen on which the owner approves or refuses one pending request. The presenter makes it
/// with its plain initialiser, sets `transactionID` (a pushed request also `clusterName`, the
/// inbox also `gofrom`), and presents it over full screen with cross-dissolve. It loads the
/// request at once (signing its challenges with the device key), shows it by type with its
/// verification code and countdown, offers the sign-off its policy names, answers the service
/// and shows the outcome for two seconds before closing, or hands the owner back to the browser
/// that started the request. Its layout is the interface file "TransactionView". Main thread.
class TransactionView : public UIViewController,
                        public UITextFieldDelegate,
                        public SlideToOpenDelegate,
                        public UITableViewDataSource,
                        public UITableViewDelegate {
 public:
  using UIViewController::UIViewController;

  enum class OutcomeKind { confirmed = 0, timedOut = 1, canceled = 2 };

  // Outlets.
  std::weak_ptr<UIView> viewMainController;
  std::weak_ptr<CustomUIView> viewLoading;
  std::weak_ptr<TransactionLogoImage> img_logo;
  std::weak_ptr<UIImageView> img_backgound;
  std::weak_ptr<UILabel_padding_push_vc> lbl_scaIdent, lbl_messageCaption, lbl_message, lbl_performedAt, lbl_rpName;
  std::weak_ptr<UITableView> rpTable, messageTable, subjectTable;
  std::weak_ptr<CustomTableView> authenTable;
  std::weak_ptr<btn_open_cert_info> btn_managerCert;
  std::weak_ptr<icon_certificate> icon_cert;
  std::weak_ptr<UIView> verifivcView;
  std::weak_ptr<UIStackView> stack_verifi_code;
  std::weak_ptr<UIView> uiview_verifi_code;
  std::weak_ptr<buttonVerifyCode> btn_vc1, btn_vc2, btn_vc3;
  std::weak_ptr<UIView> view_vc1, view_vc2;
  std::weak_ptr<UILabel_padding_push_vc> lbl_please_select;
  std::weak_ptr<UILabel> lbl_error_VC;
  std::weak_ptr<NSLayoutConstraint> heightAnchorErrorVC;
  std::weak_ptr<UIView> viewButtons;
  std::weak_ptr<UIStackView> stackviewButton;
  std::weak_ptr<ContinueButton> btn_confirm, btn_confirmPin, btn_biometric, btn_identity, btn_approveLater;
  std::weak_ptr<CancelButton> btn_cancel;
  std::weak_ptr<UILabelPadding_PushVC_StackCancel> lbl_notyourtransaction;
  std::weak_ptr<CustomProgressBar> progressView;
  std::weak_ptr<image_result> image_view_result;
  std::weak_ptr<UILabel_Result> lbl_result;
  std::weak_ptr<UIView> otpView;
  std::weak_ptr<CustomTextField> otpTextField;
  std::weak_ptr<UIReloadButton> btn_resend;

  // State.
  std::string transactionID;
  std::string clusterName;
  std::string gofrom;
  JSON requestInfoData = JSON::object();
  std::string typeConfirm;
  std::string confirmationReason;
  std::optional<std::string> verticalCodeFromPush;
  std::optional<std::string> verticalCode;
  int64_t maxDuration = 0;
  float duration = 0;
  float progressCounter = 0;
  float progressIncrement = 0;
  ScopedTimer timer;
  std::optional<int64_t> credentialID;
  int64_t numSignature = 0;
  int64_t numSignatureCurren = 0;
  /// The attribute types released with an "AUTHENTICATION" confirmation: every mandatory one
  /// once, then the optional ones as the owner switches them on.
  std::vector<std::string> sendingAttributeArr;
  std::vector<AttributeToReturn> mandatory, optionalData;
  /// The consent table's sections: the mandatory list, then the optional list.
  std::vector<std::vector<AttributeToReturn>> attributeForSend;
  std::string jwtString;
  std::string authSignature, authSignBase64String, assignBase64String, assignBase64, responseID, responseIDToSend,
      iccidString;
  std::string separator;
  int64_t otpduration = 0;
  JSON certDataSource = JSON::object();
  // The detail rows: title i belongs to value i.
  std::vector<std::string> rpTitle, rpData, messageTitle, messageData, titleLeft, dataRight;

  /// The slide-to-confirm control, made on first use.
  std::shared_ptr<SlideToOpenView> slide();

  // Life cycle.
  void loadView() override;
  void viewDidLoad() override;
  /// The session's transaction flag goes up, and the pushed request waiting in the session is
  /// taken (as reading its details will).
  void viewDidAppear(bool animated) override;
  /// The flag goes down.
  void viewWillDisappear(bool animated) override;
  /// Leaves without an answer, as a back button would: the push from the left, then the
  /// unanimated dismissal.
  void goBack();

  // Loading the request.
  void fetchRequestInfo(bool isFirstLoad);
  void resendAction(UIButton& sender);
  void sendOTP(UIButton& sender);
  /// The completion of the request's details: nothing for no bytes (the client reported it).
  void handleRequestInfoReply(std::optional<Data> bytes, bool isFirstLoad);
  void processRequestInfo(const Data& bytes, bool isFirstLoad);
  void applyRequestInfo(int64_t error, const JSON& json, bool isFirstLoad, const std::string& errorDescription);
  void loadRequest(const JSON& json, bool isFirstLoad);
  /// The Base64 signature over one challenge object by the registered device key, or nothing.
  std::optional<std::string> signChallenge(const JSON& challenge);
  void showRequestInfoError(const std::string& text);
  void closeWithMessageOnMain(const std::string& text);
  void closeWithMessage(const std::string& text);
  static void refreshPresenting(const std::shared_ptr<UIViewController>& presenter, const std::string& message);
  void closeForMissingSimPin();
  /// Dismisses this screen, unanimated, and with it a bearer check it was opened over, which
  /// nothing would resume; `then` gets the screen shown again below.
  void dismissToScreenBelow(std::function<void(const std::shared_ptr<UIViewController>&)> then);
  static void showSimReloadMessage(const std::shared_ptr<UIViewController>& on);
  /// After a re-authentication gate: renews with the refresh token and runs `retry`, or opens
  /// the login screen under `key`. Nothing when not authorised.
  void resumeAfterReauth(bool authorised, const std::string& key, void (*retry)(TransactionView&));
  static void retryPushNotification(TransactionView& screen);
  static void retryRequestConfirm(TransactionView& screen);
  static void retryRequestCancel(TransactionView& screen);

  // Presenting it by type.
  void configureForType(const std::string& type, const std::shared_ptr<UIImage>& icon);
  /// The request's own icon, once read, in place of the default one of the types that show it.
  void showRequestIcon(const std::string& type, const std::shared_ptr<UIImage>& icon);
  void layoutRequest(const JSON& json, bool isFirstLoad);
  void refreshAfterLayout(const JSON& json);
  void scheduleSyncOtpSetup(const JSON& json);
  void setupSyncOtpOnMain(const JSON& json);
  void setupSyncOtp(const JSON& json);
  void showMainContentOnMain();
  void showMainContent();
  /// The code field regrouped as typed, with the code length deciding the controls.
  void didChangeTextWithTextField(UITextField& sender);
  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;
  /// Digits only, within the code's format.
  bool textFieldShouldChangeCharacters(UITextField& textField, NSRange range, const std::string& replacement) override;
  /// A "SYNC" request: a code field holding exactly its `leng` characters confirms with it;
  /// anything else disables the sign-off.
  void checkOtpInputOnMain();

  // The outcome.
  void applyBaseStyle();
  void showOutcome(OutcomeKind kind, const std::string& text);
  void hideConfirmationControls();
  void showConfirmedOnMain();
  void showConfirmed();
  /// Closes after an outcome and then runs `then`, or hands back to the calling browser; nothing
  /// without the application's scene delegate.
  void closeAfterOutcome(std::function<void()> then);
  static void refreshAfterConfirmation();
  static void refreshAfterTimeout();

  // Sign-off.
  void applyConfirmationPolicy(const std::string& policy);
  void enableConfirmationControls();
  void disableConfirmationControls();
  /// Whether the picked code is the request's (both absent counts).
  bool verificationCodeMatches() const;
  void showVerificationCodeError();
  void btn_confirm_clicked(UIButton& sender);
  void pin_click(UIButton& sender);
  void touchID_clicked(UIButton& sender);
  void identityClick(UIButton& sender);
  void disableButton();
  void SlideToOpenDelegateDidBegin(SlideToOpenView& sender) override;
  void SlideToOpenDelegateDidFinish(SlideToOpenView& sender) override;

  // Verification code, countdown and the other actions.
  void showVerificationCode(const std::string& code);
  void hideVerificationCode();
  void btn_vc_clickedWithSender(UIButton& sender);
  void startCountdown();
  void update();
  void timeOut();
  void clicked_approveLater(UIButton& sender);
  void cancel_click(UIButton& sender);
  void clicked_open(UIButton& sender);
  void onClick_uiSwitchWithSender(UIView& sender);

  // Confirmation and refusal.
  void confirmRequest();
  std::optional<JSON> makeConfirmPayload();
  void handleConfirmReplyOnMain(const Data& bytes);
  void finishConfirm(const JSON& reply);
  void endSessionWithMessage(const std::string& text);

  // The authorize-key challenge of a confirmation answered 3243.
  /// Signs the reply's "authorizeKeyData" and sends the signature for its "responseID"; nothing
  /// without both.
  void answerAuthorizeKeyChallenge(const JSON& reply);
  void handleAuthorizeKeySignatureReply(std::optional<Data> bytes);
  void handleAuthorizeKeySignatureReplyOnMain(const Data& bytes);
  /// The certificates issued for the request's SIM appended in order, then the confirmed outcome.
  void storeReturnedCertificates(const JSON& reply);
  void showErrorToast(const std::string& text);
  /// The same signature sent again, after a re-authentication.
  static void retryRequestSendAuthorizeSignature(TransactionView& screen);
  void handleCancelReply(std::optional<Data> bytes);
  void handleCancelReplyOnMain(const Data& bytes);
  void showCanceled();
  void closeAfterCancel();
  static void refreshTopScreenAfterCancel();
  void reauthCancelOnMain();
  void closeForMissingSimPinAnimated();

  // Back to the calling browser.
  void openNextStepAndExit();
  void showResultAlert(const std::string& title, const std::string& message);

  bool textFieldShouldReturn(UITextField& textField) override;

  // The request's detail rows: requester, message and subject.
  /// Rows of an "rpName" (`isMessage` false) or "message" text into the matching table, or the
  /// text unchanged into the labels when it is no JSON object.
  void fillDetailRows(const std::string& json, bool isMessage);
  void showRelyingPartyInfoOnMain(const std::string& rpName);
  void showClientInfoOnMain(const std::string& message);
  void showSubjectInfoOnMain(const JSON& json);
  void reloadRelyingPartyTable();
  void reloadMessageTable();
  void reloadSubjectTable();

  // The attributes an "AUTHENTICATION" request asks for, and the owner's consent.
  /// Fills the consent lists from "attributesToReturn"; the mandatory types go to
  /// `sendingAttributeArr` here, once.
  void showAttributesToReturn(const JSON& attributes);
  void reloadAttributeTableOnMain();
  void reloadAttributeTable();

  // The relying party's images.
  /// The image of the text under `key`: its Base64 image, given to `show` at once; else, for an
  /// https address, the capped reader's image, given to `show` on main once the read gives one
  /// and while the screen lives. Nothing for anything else, so the view keeps what it shows.
  void requestImage(const JSON& info, const std::string& key,
                    std::function<void(TransactionView&, const std::shared_ptr<UIImage>&)> show);
  /// "logoURI" into `img_logo`, "bgImageURI" into `img_backgound`, "rpIconURI" into `icon_cert`.
  void logoImage(const JSON& info);
  void backgroundImage(const JSON& info);
  void relyingPartyIcon(const JSON& info);

  // The detail tables, told apart by identity.
  long numberOfSections(UITableView& table) override;
  long numberOfRows(UITableView& table, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForHeader(UITableView& table, long section) override;
  std::shared_ptr<UIView> viewForHeader(UITableView& table, long section) override;
  std::optional<CGFloat> heightForFooter(UITableView& table, long section) override;
  std::shared_ptr<UIView> viewForFooter(UITableView& table, long section) override;
  void didSelectRow(UITableView& table, IndexPath indexPath) override;

 private:
  std::shared_ptr<TransactionView> self();
  void applyOtpPlaceholder();
  bool isConsentTable(const UITableView& table) const;
  long consentRows(long section) const;
  std::shared_ptr<UITableViewCell> consentCell(UITableView& table, IndexPath indexPath);
  std::shared_ptr<UIView> consentHeader(long section) const;
  void toggleConsentRow(UITableView& table, IndexPath indexPath);
  std::shared_ptr<SlideToOpenView> slide_;
  /// The resend countdown's user: the key store's, as the code screens count.
  static std::string countdownUser();
};
