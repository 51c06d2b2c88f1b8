#pragma once

#include "KORVANE_PELLIX/approval/ListModels.h"
#include "platform/foundation/JSONFwd.h"
#include "platform/uikit/UIViewController.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class UIButton;
class UILabel;

/// The home screen of an activated device, made with its default initialiser and laid out from
/// its interface file: the owner's name, the inbox button with the pending count, the QR scan
/// and the settings menu. Each time it appears it takes up the session (a missing access token
/// is renewed by the lock type, under "Home_GenerateAcccessToken") and refreshes the pending
/// requests, or opens the pushed one that waits.
class HomeController : public UIViewController {
 public:
  using UIViewController::UIViewController;

  /// The owner's name shown on the screen; the stored "fullname" when left empty.
  std::string fullname;
  /// The pending requests and the inbox messages last listed.
  std::vector<TransactionItemResult> transactionData;
  std::vector<MessageItemResult> messageData;

  std::weak_ptr<UILabel> lbl_fullname;
  std::weak_ptr<UILabel> lbl_hello;
  std::weak_ptr<UIButton> btn_inbox;
  std::weak_ptr<UIButton> btn_scanqr;
  std::weak_ptr<UIButton> btn_setting;

  void loadView() override;
  void viewDidLoad() override;
  /// A lock or login screen left beneath gets no disappearance call, so its flags are cleared
  /// here; then `refreshHome()`.
  void viewDidAppear(bool animated) override;

  /// Without an access token on an activated device: by the stored lock type, "NOLOCK" renews
  /// the token (the login screen with the key once the refresh token has expired) and then
  /// fetches; "PIN", "TOUCHID" and "IDENTITY" present their lock screen with the key; "NONE" or
  /// any other value does nothing; no lock type logs "Not found security locked". With a token,
  /// `fetchRequestsOrOpenTransaction`. Main thread.
  void refreshHome();
  /// Queues `refreshHome()` on the main queue; nothing once the screen is gone. Any thread.
  void refreshHomeOnMain();
  /// With no pushed request waiting, the pending list (`API.fetchPendingRequests`, answered in
  /// `handleRequestListOnMain`); with one, its `TransactionView`. Main thread.
  void fetchRequestsOrOpenTransaction();
  /// The pending list read again without opening a request: the inbox client's fetch, answered
  /// in `handleRequestListOnMain`. Main thread.
  void refreshRequestList();
  /// On the main queue: for a reply with "error" 0 keeps the requests and their count and asks
  /// for the inbox messages; the spinner goes in every case. Any thread.
  void handleRequestListOnMain(bool success, JSON response);
  /// On the main queue: for a reply with "error" 0 keeps the messages and their count. Any thread.
  void handleMessageListOnMain(bool success, JSON response);
  /// The inbox messages for this screen, answered in `handleMessageListOnMain`; nothing while
  /// an earlier ask is still out (an empty pending list and its reply both ask). Main thread.
  void fetchMessageList();
  /// `InboxController` with both lists, its pending tab selected, over full screen with
  /// cross-dissolve, unanimated; once it shows, both counts on its tab buttons. Main thread.
  void openInbox();
  /// Queues `openInbox()` on the main queue. Any thread.
  void openInboxOnMain();

  /// By the lock type: "PIN" the PIN sign-off, "TOUCHID" the biometric sign-off (both with
  /// "inbox"), "IDENTITY" the face sign-off, "NOLOCK" the inbox at once; otherwise nothing.
  void inbox_clicked(UIButton& sender);
  /// By the camera's authorisation: the scanner; after asking, the scanner once granted; denied,
  /// the camera-permission alert; restricted, nothing.
  void scanqr_click(UIButton& sender);
  /// The settings-and-help menu, after the push from the right.
  void setting_clicked(UIButton& sender);

  /// "INBOX (n)" with the pending count of the list read last, by whichever screen. Main thread.
  void showPendingCount();

 private:
  void presentScanner();
  std::shared_ptr<std::atomic<bool>> messageListAsked_ = std::make_shared<std::atomic<bool>>(false);
  void showCameraPermissionAlert();
};
