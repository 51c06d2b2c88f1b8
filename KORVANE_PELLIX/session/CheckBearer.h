#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "platform/foundation/Data.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>

/// The bearer check presented over the top screen on each return to the foreground: an
/// invisible screen that covers the one below while it works, with the spinner. Without an
/// access token it closes at once; a request left by a tapped push opens in the approval screen;
/// otherwise it asks the service for the pending list and opens the first request, or closes.
/// A refused token goes to the gate under "check_access_token"; the gate or a lock screen then
/// resumes the check, and wherever nothing will, the check closes itself, so the screen below is
/// never left blocked. While another screen stands over it (a request opened by a push met in
/// front), the check neither opens nor closes anything: that screen hands the check back or
/// closes it when it closes. Made with its plain initialiser, one per return. Main thread.
class CheckBearer : public UIViewController {
 public:
  using UIViewController::UIViewController;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  /// Queues the check from its beginning on the main queue.
  virtual void start();
  /// The pending list, unless a biometric prompt is running ("Biometrics is processing"): the
  /// biometric lock resumes the check when it closes.
  void checkPendingRequests();
  /// The pushed request in the approval screen, or the pending list.
  void proceedWithValidToken();
  /// The list reply's body, on the main queue.
  void handlePendingListReply(const Data& body);

  /// Hides the spinner and closes, then the settings screen below, if that is one, reloads.
  void closeCheck();

 private:
  void openFirstRequest(std::string transactionID);
  /// Whether a screen stands over the check (said in the log).
  bool isCovered() const;
};

/// Runs the pending-list fetch of `check` again, after the gate renewed the access token.
void retryCheckAccessToken(CheckBearer& check);

/// Closes `screen`, a lock or login screen that will not resume what it was put up for, without
/// animation (after the push from the left when `pushFromLeft`). When it was presented over a
/// bearer check, that check goes too, as nothing will resume it either, and `message` shows on
/// the screen under the check; otherwise on the screen below. Nothing when `screen` was not
/// presented. Main thread.
void closeOverBearerCheck(UIViewController& screen, std::optional<std::string> message, bool pushFromLeft);

/// The client of the bearer check's pending-request list.
class CheckBearerHelper : public PinningSSLDelegate {
 public:
  static std::shared_ptr<CheckBearerHelper> shared();

  /// "/requests/list" with the session's access token, pinned, on a session of its own (10 s
  /// request and 30 s resource time-outs, waiting for connectivity, the request's own 60 s). The
  /// reply's body goes to `completion` on the session's queue after the spinner of `from` is
  /// queued to hide; without one, the transport error is logged and nothing is given.
  virtual void fetchPendingRequests(const std::shared_ptr<UIViewController>& from,
                                    Completion<std::optional<Data>> completion);
};
