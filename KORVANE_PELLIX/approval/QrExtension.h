#pragma once

#include "KORVANE_PELLIX/approval/QrInfo.h"
#include "KORVANE_PELLIX/core/Completion.h"
#include "platform/foundation/JSON.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class UIViewController;

/// The client of the QR road, one per process: the scan of a relying party's code, which
/// answers the request itself, then its confirmation (the device's signature of the scan's
/// challenge and the current one-time code) or its refusal, and the owner's face check that
/// the QR request screen offers. Its sessions have no delegate: the platform's default trust
/// judges the service's certificate, not the pinned one (the service may serve these paths
/// under another certificate). Each call is a new session of 60/60 seconds that waits for
/// connectivity; completions run on the session's queue. Calls start on the main thread.
class QrExtension : public std::enable_shared_from_this<QrExtension> {
 public:
  static std::shared_ptr<QrExtension> shared();
  QrExtension();
  virtual ~QrExtension() = default;

  /// (success, the decoded request): true only for a reply the code check lets through.
  using ScanCompletion = Completion<bool, QrInfo>;
  /// (success, the reply object): true for any JSON object, whose "error" the caller reads.
  using ReplyCompletion = Completion<bool, JSON>;

  const std::string url_scan, url_confirm, url_cancel;

  /// The code of the latest scan, stored before anything can fail.
  std::string qrCodeString() const;
  /// Nothing fills it: a place for the request shown.
  std::optional<QrInfo> qrInformation() const;
  /// The "requestID" text of the latest scan reply whose "error" was 0.
  std::string requestID() const;

  /// "/qrCode/scan" for `code` from the scanner `from`. The spinner shows on `from` once the
  /// call is signed and goes with the reply. A reply object without "error" or
  /// "errorDescription", a body that is no JSON and a transport failure (the scanner closes and
  /// the server-failure toast shows below it) answer nothing; another reply goes through
  /// `checkReplyCode` under "qrScan": (true, request) or (false, an empty request).
  virtual void scan(const std::shared_ptr<UIViewController>& from, const std::string& code, ScanCompletion completion);
  /// "/qrCode/confirm" with `info`'s signature and the current one-time code; without the
  /// signature ("nul auth sign" on the console) or the code nothing is sent and nothing answers.
  /// A reply's "otpEncrypted" is kept as the next code.
  virtual void confirm(const std::shared_ptr<UIViewController>& from, const std::string& qrCodeUUID,
                       const std::string& requestID, const QrInfo& info, ReplyCompletion completion);
  /// "/qrCode/cancel", "requestID" the `responseID` of `info` when it has one.
  virtual void cancel(const std::shared_ptr<UIViewController>& from, const std::string& qrCodeUUID, const QrInfo& info,
                      ReplyCompletion completion);
  /// Whether the caller may go on with a reply of `code` (only 0). 3000 and 3208 to 3210 under
  /// "qrScan" enter the re-authentication gate on `from`; any other closes `from` and toasts
  /// `errorDescription` on the screen below it. Any thread (`from` is held weakly, so no screen's
  /// last reference goes to the session's queue); the screens change on the main queue.
  virtual bool checkReplyCode(const std::weak_ptr<UIViewController>& from, int64_t code,
                              const std::string& errorDescription, const std::string& key);

  /// After an unlock screen: when authorised, renews the session under `key` and scans the
  /// stored code again (the login screen once the refresh token has expired). No gate calls it
  /// yet: the lock screens resume by their table.
  void afterReauthQrRequest(bool authorised, const std::shared_ptr<UIViewController>& screen, const std::string& key);
  /// After a renewal that needed no unlock: the stored code scanned again, answering nobody.
  void retryQrScan(const std::shared_ptr<UIViewController>& screen);

  /// The owner's face check against the stored identity-document number: (true, token) half a
  /// second after a match, (false, "") at once after a failure, both on the main queue with the
  /// spinner hidden. Without a stored number nothing is shown and nothing answers.
  void checkOwnerFace(const std::shared_ptr<UIViewController>& from, Completion<bool, std::string> completion);

 private:
  mutable std::mutex stateMutex_;  // guards the three fields below
  std::string qrCodeString_;
  std::optional<QrInfo> qrInformation_;
  std::string requestID_;
};
