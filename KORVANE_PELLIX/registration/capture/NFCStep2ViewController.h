#pragma once

#include "platform/corenfc/NFCTagReaderSession.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/ScopedTimer.h"
#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <memory>
#include <optional>

class ContinueButton;
class UIBarButtonItem;
class UIButton;
class UIImageView;
class UILabel;
class UINavigationBar;
class UIReloadButton;
class UITextView;

/// The chip read over NFC, started on load through the session the lookup picked (the update
/// session for a known identity, the creation session for a new one; nothing while the lookup is
/// unknown), while the signing service is asked whether an owner already has this
/// identification. Chip data replace it by the review (`CitizenDetailViewController`) on the same
/// presenter. A retry while a read is still under way toasts and locks retrying for ten ticks; a
/// citizen card can turn to photographs; a confirmed back resets the road. Made with no
/// arguments, from the interface file of its name.
class NFCStep2ViewController : public UIViewController, public NFCTagReaderSessionDelegate {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;

  std::weak_ptr<UINavigationBar> nav;
  std::weak_ptr<UIBarButtonItem> backItem;
  std::weak_ptr<UILabel> lbl1;
  std::weak_ptr<UIReloadButton> reloadButton;
  std::weak_ptr<UIImageView> img_nfc;
  std::weak_ptr<UITextView> tv_notifi;
  std::weak_ptr<ContinueButton> btn_changeMethod;

  /// Whether the signing service already has an owner with this identification; true until it
  /// answers.
  bool isExistCardInRSSP = true;
  int counter = 10;
  ScopedTimer timer;
  bool isRunningCounter = false;

  void setupView();
  void startChipReading();
  void showChipData(std::optional<NFCInfo> info);
  void retryReading();
  void showCountdown();
  void hideCountdown();
  void countdownTick();
  void confirmChangeMethod();
  void changeToPhotoMethod();
  /// The existence check's reply: "exist" as a Boolean (false when missing or of another kind);
  /// no body, a body that does not parse or a non-zero "error" change nothing. Any reply, or
  /// none, settles the check: the chip data read before it is shown then.
  void handleCheckExistReply(std::optional<Data> body);

  void tapTryAgain(UIButton& sender);
  void update();
  void backItemTap(UIBarButtonItem& sender);
  void changeToOCRScan(UIButton& sender);

  void tagReaderSessionDidBecomeActive(NFCTagReaderSession& session) override;
  void tagReaderSessionDidInvalidateWithError(NFCTagReaderSession& session, const NSError& error) override;
  void tagReaderSessionDidDetect(NFCTagReaderSession& session, const std::vector<NFCTag>& tags) override;

 private:
  /// The reload button idle: the retry text, enabled.
  void showIdle();
  // The chip may answer before the service does; its data waits for the check's answer.
  bool existenceSettled_ = false;
  std::optional<NFCInfo> chipBeforeExistence_;
};
