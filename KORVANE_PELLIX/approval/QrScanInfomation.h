#pragma once

#include "KORVANE_PELLIX/approval/QrInfo.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/ScopedTimer.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CancelButton;
class ContinueButton;
class CustomProgressBar;
class CustomTableView;
class CustomUIView;
class TransactionLogoImage;
class UIButton;
class UILabelPadding_PushVC_StackCancel;
class UILabel_Result;
class UILabel_padding_push_vc;
class UIScrollView;
class UIStackView;
class image_result;

/// The screen of a scanned QR request: who submitted it, the relying party's details and the
/// message as two tables, the caption, and a bar that runs down the time left. The owner
/// confirms (by the sign-off the device settings allow) or cancels; the outcome shows for two
/// seconds, then the screen closes and the home screen below reloads its pending list. The
/// scanner makes it with its plain initialiser, sets `reponseData` (a scan reply with "error" 0)
/// and `qrCodeUUID`, and presents it (`presentQrRequest`). Layout: the interface file
/// "QrScanInfomation". Main thread.
class QrScanInfomation : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
 public:
  using UIViewController::UIViewController;

  enum class Outcome { confirmed = 0, timedOut = 1, message = 2 };

  // Outlets.
  std::weak_ptr<UIStackView> stackCancel;
  std::weak_ptr<UIView> viewMainController;
  std::weak_ptr<CustomUIView> viewLoading;
  std::weak_ptr<UIView> topUiView;
  std::weak_ptr<UILabel_padding_push_vc> lbl_scaIdent, lbl_messageCaption, lbl_message, lbl_rpname, lbl_performedAt;
  std::weak_ptr<UILabel_Result> lbl_result;
  std::weak_ptr<UILabelPadding_PushVC_StackCancel> lbl_notyourtransaction;
  std::weak_ptr<CancelButton> btn_cancel;
  std::weak_ptr<CustomProgressBar> progressView;
  std::weak_ptr<image_result> image_view_result;
  std::weak_ptr<ContinueButton> btn_confirm, btn_confirmPin, btn_biometric, btn_identity;
  /// Approve later: its title is set in code like the other buttons'.
  std::weak_ptr<ContinueButton> btn_approveLater;
  std::weak_ptr<TransactionLogoImage> img_logo;
  std::weak_ptr<UIStackView> stackviewButton;
  std::weak_ptr<UIScrollView> scrollView;
  std::weak_ptr<UIView> bottomView, buttonsView, resultView;
  std::weak_ptr<CustomTableView> rpTable, messageTable;

  // State.
  std::vector<std::string> rpData, rpTitle, messageData, messageTitle;
  std::optional<QrInfo> reponseData;
  ScopedTimer timer;
  float progressCounter = 0;
  float progressIncrement = 0;
  std::optional<std::string> qrCodeUUID;
  std::optional<std::string> requestID;

  // Life cycle.
  void loadView() override;
  void viewDidLoad() override;
  /// The countdown stops.
  void viewWillDisappear(bool animated) override;

  virtual void setupLayout();
  virtual void showRequest(const QrInfo& info);
  virtual void showScaIdentity();
  virtual void startCountdown();
  /// Approve later: the request is left unanswered, the screen goes back to the left.
  virtual void closeScreen();
  virtual void confirmWithBiometrics();
  /// A tick of the countdown, in 32-bit floats: the time-out on the first tick that finds the
  /// counter above 1 (the 62nd for 60 s, the 31st for 30); a request already past at the first.
  virtual void updateCountdown();
  /// Countdown stopped, buttons hidden, the outcome for two seconds, then the screen closes.
  virtual void showResult(Outcome outcome, const std::optional<std::string>& message = std::nullopt);
  void confirmWithPin();
  void handleTimeout();

  /// Sends the confirmation, after the guards' log lines. Also run by the sign-off and lock
  /// screens that resume "qrConfirm" on this screen.
  void confirmQrRequest();
  /// Sends the refusal; also run by the lock screens that resume "qrCancel".
  void cancelQrRequest();
  /// The reply handlers, on the session's queue; the screen changes on the main queue.
  static void handleConfirmReply(const std::weak_ptr<QrScanInfomation>& screen, bool success, const JSON& reply);
  static void handleCancelReply(const std::weak_ptr<QrScanInfomation>& screen, bool success, const JSON& reply);

  // Actions.
  void btn_confirm_clicked(UIButton& sender);
  void touchID_clicked(UIButton& sender);
  void pin_click(UIButton& sender);
  void identityClick(UIButton& sender);
  void cancel_click(UIButton& sender);
  void clicked_approveLater(UIButton& sender);

  void dismissAfterResult();
  /// The home screen's pending list fetched again, when `presenter` is the home screen.
  static void refreshHomeList(const std::shared_ptr<UIViewController>& presenter);
  static void restorePresenter(const std::shared_ptr<UIViewController>& presenter);

  // The detail rows.
  /// Rows of the "message" (`isMessage` true) or "rpName" text: only non-empty texts give rows;
  /// a text that is no JSON object shows unchanged in the labels.
  void fillDetailRows(const std::string& json, bool isMessage);
  void showMessageTable();
  void showRpTable();
  void setupDetailTable(const std::shared_ptr<CustomTableView>& table);

  // The two detail tables, told apart by identity.
  long numberOfSections(UITableView& table) override;
  long numberOfRows(UITableView& table, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForHeader(UITableView& table, long section) override;
  std::shared_ptr<UIView> viewForHeader(UITableView& table, long section) override;
  std::optional<CGFloat> heightForFooter(UITableView& table, long section) override;
  std::shared_ptr<UIView> viewForFooter(UITableView& table, long section) override;
  void didSelectRow(UITableView& table, IndexPath indexPath) override;

 private:
  std::shared_ptr<QrScanInfomation> self();
  void resumeAfterSessionCode(const std::string& key, void (QrScanInfomation::*retry)());
};

/// Makes the QR request screen for a scan reply and presents it from `presenter` over full
/// screen with cross-dissolve, unanimated. Main thread.
std::shared_ptr<QrScanInfomation> presentQrRequest(UIViewController& presenter, QrInfo info, std::string qrCodeUUID);
