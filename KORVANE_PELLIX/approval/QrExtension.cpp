/*
 * Carries a scanned QR code through the service's scan, confirm and cancel calls, and runs the
 * owner's face check. The three calls share sendQr, which manages the spinner and separates unsent
 * calls from answered ones; each then checks for a body, decodes it and completes or abandons its
 * caller's completion. A scan also remembers its code, so that a refusal for session reasons can
 * go through re-authentication and repeat the same scan. The remembered values are guarded by a
 * mutex because replies arrive on the session's queue. Screens are held weakly and may be gone
 * when an answer comes.
 */
#include "KORVANE_PELLIX/approval/QrExtension.h"

#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/approval/API.h"
#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/RequestIdentifier.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/OSLog.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIViewController.h"

#include <atomic>
#include <cstdio>
#include <utility>

namespace {

using Screen = std::weak_ptr<UIViewController>;

constexpr char kScanPath[] = "/qrCode/scan";
constexpr char kConfirmPath[] = "/qrCode/confirm";
constexpr char kCancelPath[] = "/qrCode/cancel";
constexpr TimeInterval kTimeout = 60;
constexpr double kFaceCheckSettle = 0.5;

// Flushed at once, so the line does not wait in the buffer when stdout is not a terminal.
void printLine(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

std::string serviceURL(const char* path) {
  auto info = AWSV4Info::shared();
  return (info ? info->link : std::string()) + path;
}

// The same codes that send the inbox lists to re-authentication: 3000 and 3208 to 3210.
bool isSessionCode(int64_t code) { return code == 3000 || (code >= 3208 && code <= 3210); }

/// What a reply handler gets: the bytes when a body came, and the outcome for the failure path.
using ReplyHandler = std::function<void(ServiceOutcome)>;

/// Sends `body` to `path` as the QR road does, with the spinner on `from` once the call is
/// signed. `notSent` runs with the reason when nothing left the device (the spinner never
/// showed); `handler` gets every other outcome on the session's queue, the spinner's hide
/// already queued.
void sendQr(const char* path, const JSON& body, const Screen& from, std::function<void(const std::string&)> notSent,
            ReplyHandler handler) {
  const auto session = ServiceSession::onSessionQueue(kTimeout, kTimeout);
  // The spinner's turn comes after `callService` has signed the call. A call that was not sent
  // answers on a main-queue turn before it, and a reply may come before it too: both clear
  // `waiting` first, so the spinner never shows after the answer.
  auto waiting = std::make_shared<std::atomic<bool>>(true);
  callService(path, body, ServiceAuth::accessToken(SecurityToken::shared()->accessToken, ""),
              ServiceTrust::platformDefault(),
              Completion<ServiceOutcome>(
                  std::string("QrExtension ") + path,
                  [waiting, from, notSent = std::move(notSent), handler = std::move(handler)](ServiceOutcome outcome) {
                    *waiting = false;
                    if (outcome.kind == ServiceOutcome::Kind::notSent) return notSent(outcome.notSentReason);
                    // Queued ahead of the handler, so a toast or dismissal the handler queues
                    // comes after the spinner's hide.
                    onMain(from, [](UIViewController& screen) { hideSpinner(screen); })();
                    handler(std::move(outcome));
                  }),
              session);
  onMain(from, [waiting](UIViewController& screen) {
    if (*waiting) showSpinner(screen);
  })();
}

// A reply of zero bytes counts as no body and takes the same path as a failed transfer.
bool hasBody(const ServiceOutcome& outcome) {
  return outcome.kind == ServiceOutcome::Kind::replied && outcome.data && !outcome.data->empty();
}

/// The body as JSON, fragments allowed; nothing (and the system log's lines) when it is none.
std::optional<JSON> decodeBody(const Data& data) {
  // With fragments allowed, a body of 5 or [] decodes successfully; callers then answer false for
  // it, whereas a body that is no JSON abandons their completion.
  std::string error;
  auto json = JSONSerialization::jsonObject(data, JSONSerialization::ReadingOptions::fragmentsAllowed, &error);
  if (!json) {
    os_log("JSONSerialization", OSLog::defaultLog(), OSLogType::error);
    os_log("JsonObject %{public}@", OSLog::defaultLog(), OSLogType::error, error);
  }
  return json;
}

/// Closes `screen` unanimated, then runs `then` on the screen that had presented it. Main queue.
void closeThen(UIViewController& screen, std::function<void(UIViewController&)> then) {
  // Taken before the dismissal, because a dismissed controller no longer has a presenting one.
  Screen presenter = screen.presentingViewController();
  screen.dismiss(/*animated=*/false, [presenter, then = std::move(then)] {
    if (auto below = presenter.lock()) then(*below);
  });
}

/// A confirm or cancel whose body did not come: the spinner goes and the failure toast shows.
void replyFailed(const Screen& from) {
  onMain(from, [](UIViewController& screen) {
    hideSpinner(screen);
    showServerFailure(screen, 0);
  })();
}

}  // namespace

std::shared_ptr<QrExtension> QrExtension::shared() {
  return Environment::current().shared<QrExtension>([] { return std::make_shared<QrExtension>(); });
}

QrExtension::QrExtension()
    : url_scan(serviceURL(kScanPath)), url_confirm(serviceURL(kConfirmPath)), url_cancel(serviceURL(kCancelPath)) {}

// This getter and the two below return copies made under the lock, so the caller's value cannot
// change when a later scan stores another.
std::string QrExtension::qrCodeString() const {
  std::lock_guard lock(stateMutex_);
  return qrCodeString_;
}

std::optional<QrInfo> QrExtension::qrInformation() const {
  std::lock_guard lock(stateMutex_);
  return qrInformation_;
}

std::string QrExtension::requestID() const {
  std::lock_guard lock(stateMutex_);
  return requestID_;
}

void QrExtension::scan(const std::shared_ptr<UIViewController>& from, const std::string& code,
                       ScanCompletion completion) {
  {
    // Stored before sending, so that a retry after re-authentication finds the code. The lock is
    // released before the call goes out.
    std::lock_guard lock(stateMutex_);
    qrCodeString_ = code;
  }
  JSON body{{"qrCodeUUID", code}, {"lang", currentLanguageCode()}, {"requestID", requestIdentifier()}};
  // Shared because the unsent path and the reply path both need the one completion, and just one
  // of them uses it.
  auto held = std::make_shared<ScanCompletion>(std::move(completion));
  Screen screen = from;
  std::weak_ptr<QrExtension> weak = weakSelf(this);
  sendQr(
      kScanPath, body, screen, [held](const std::string& why) { held->abandon("scan not sent: " + why); },
      [held, screen, weak](ServiceOutcome outcome) {
        auto self = weak.lock();
        if (!self) return held->abandon("the QR client has gone");
        if (!hasBody(outcome)) {
          // An empty reply has no transport error to log, yet it closes the scanner below in the
          // same way.
          if (auto error = outcome.transportError) {
            log("ErrorCode: " + std::to_string(error->code), LogLevel::error, false, logFileName);
            log("Error : " + error->localizedDescription, LogLevel::error, false, logFileName);
          }
          // The toast goes on the presenting screen, since the scanner that started the call is
          // being dismissed.
          onMain(screen, [](UIViewController& scanner) {
            closeThen(scanner, [](UIViewController& below) { showServerFailure(below, 0); });
          })();
          return held->abandon("no reply: the scanner closed with the failure toast");
        }
        auto json = decodeBody(*outcome.data);
        if (!json) return held->abandon("the scan reply is no JSON");
        if (!json->is_object()) return (*held)(false, QrInfo(JSON::object()));
        QrInfo info(*json);
        // Both fields are required, even for success: a reply with "error" 0 but no
        // "errorDescription" is abandoned.
        if (!info.error || !info.errorDescription) return held->abandon("the scan reply has no code or description");
        // The identifier comes from the reply, not from the one sent. A refused scan leaves the
        // previously stored identifier in place.
        if (*info.error == 0)
          if (auto id = stringField(*json, "requestID")) {
            std::lock_guard lock(self->stateMutex_);
            self->requestID_ = *id;
          }
        // Besides judging the code, this queues whatever the user is to see. The caller gets false
        // with an empty QrInfo for each code other than 0.
        if (self->checkReplyCode(screen, *info.error, *info.errorDescription, OperationKey::qrScan))
          return (*held)(true, std::move(info));
        (*held)(false, QrInfo(JSON::object()));
      });
}

void QrExtension::confirm(const std::shared_ptr<UIViewController>& from, const std::string& qrCodeUUID,
                          const std::string& requestID, const QrInfo& info, ReplyCompletion completion) {
  // The signature of the challenge must already be in info; without it the one-time code is not
  // even asked for.
  if (!info.authSignature) {
    printLine("nul auth sign");
    return completion.abandon("no signature of the challenge: nothing is sent");
  }
  auto otp = currentOTP();
  if (!otp) return completion.abandon("no current one-time code: nothing is sent");
  JSON body{{"qrCodeUUID", qrCodeUUID},
            {"authSignature", *info.authSignature},
            {"lang", currentLanguageCode()},
            {"requestID", requestID},
            {"otp", std::move(*otp)}};
  auto held = std::make_shared<ReplyCompletion>(std::move(completion));
  Screen screen = from;
  sendQr(
      kConfirmPath, body, screen,
      [held](const std::string& why) {
        // Matched on the exact reason text, so a differently worded reason prints the second line.
        printLine(why == "no endpoint for the path" ? "url invalid" : "sign request invalid");
        held->abandon("confirm not sent: " + why);
      },
      [held, screen](ServiceOutcome outcome) {
        if (!hasBody(outcome)) {
          replyFailed(screen);
          return held->abandon("no reply: the failure toast instead");
        }
        auto json = decodeBody(*outcome.data);
        if (!json) return held->abandon("the confirm reply is no JSON");
        if (!json->is_object()) return (*held)(false, JSON::object());
        // The next one-time secret is stored before the caller hears of the reply, and whatever
        // "error" says. True means that a JSON object arrived, not that the service accepted the
        // confirmation; the caller has to read the code.
        if (auto next = stringField(*json, "otpEncrypted")) storeOtpEncrypted(*next);
        (*held)(true, std::move(*json));
      });
}

void QrExtension::cancel(const std::shared_ptr<UIViewController>& from, const std::string& qrCodeUUID,
                         const QrInfo& info, ReplyCompletion completion) {
  JSON body{{"qrCodeUUID", qrCodeUUID}, {"lang", currentLanguageCode()}};
  // The scan's responseID is sent under the name "requestID"; when it is absent the field is left
  // out. Unlike a confirmation, a cancel needs neither signature nor one-time code.
  if (info.responseID) body["requestID"] = *info.responseID;
  auto held = std::make_shared<ReplyCompletion>(std::move(completion));
  Screen screen = from;
  sendQr(
      kCancelPath, body, screen,
      [held](const std::string& why) {
        if (why == "no endpoint for the path") printLine("url invalid");
        held->abandon("cancel not sent: " + why);
      },
      [held, screen](ServiceOutcome outcome) {
        if (!hasBody(outcome)) {
          replyFailed(screen);
          return held->abandon("no reply: the failure toast instead");
        }
        auto json = decodeBody(*outcome.data);
        if (!json) return held->abandon("the cancel reply is no JSON");
        // As with confirm, true says only that an object came back; its "error" is left to the
        // caller.
        if (!json->is_object()) return (*held)(false, JSON::object());
        (*held)(true, std::move(*json));
      });
}

// Returns at once, while the screen work waits for the main queue. With the scan key, 3209 opens
// the gate; with another key it closes the screen and toasts, as 3211 does under either key.
bool QrExtension::checkReplyCode(const std::weak_ptr<UIViewController>& from, int64_t code,
                                 const std::string& errorDescription, const std::string& key) {
  if (code == 0) return true;
  Screen screen = from;
  if (isSessionCode(code) && key == OperationKey::qrScan) {
    // The scanner stays open on this path, because the retry needs it as its screen. Both the
    // client and the screen are weak in the retry, so the gate does not keep them alive.
    onMain(screen, [weak = weakSelf(this)](UIViewController& shown) {
      reauthQrOperation(shown, OperationKey::qrScan, Completion<>("retryQrScan", [weak, again = weakSelf(&shown)] {
                          if (auto self = weak.lock()) self->retryQrScan(again.lock());
                        }));
    })();
    return false;
  }
  onMain(screen, [errorDescription](UIViewController& shown) {
    // The description is shown on the screen below, after the dismissal has finished.
    closeThen(shown, [errorDescription](UIViewController& below) {
      hideSpinner(below);
      if (auto view = below.view()) makeToast(*view, errorDescription, HRToastConfig{});
    });
  })();
  return false;
}

// A refused re-authentication or a vanished screen ends here silently. Otherwise an expired
// refresh token leads to the login screen, and a valid one renews the session first.
void QrExtension::afterReauthQrRequest(bool authorised, const std::shared_ptr<UIViewController>& screen,
                                       const std::string& key) {
  if (!authorised || !screen) return;
  auto login = LoginHelper::shared();
  if (!login->isRefreshTokenValid()) return goToLogin(*screen, key);
  // The scan is repeated from the completion, so it reads the access token after the relogin
  // rather than before it.
  login->reloginWithRefreshToken(screen, key,
                                 Completion<>("afterReauthQrRequest", [weak = weakSelf(this), again = Screen(screen)] {
                                   if (auto self = weak.lock()) self->retryQrScan(again.lock());
                                 }));
}

// The reply reaches no caller, but the scan still stores the request identifier on code 0 and
// shows refusals.
void QrExtension::retryQrScan(const std::shared_ptr<UIViewController>& screen) {
  scan(screen, qrCodeString(), ScanCompletion("retryQrScan", [](bool, QrInfo) {}));
}

void QrExtension::checkOwnerFace(const std::shared_ptr<UIViewController>& from,
                                 Completion<bool, std::string> completion) {
  auto number = VexaKeystore::shared()->load("owner_cccd");
  // Checked before the face check starts, so without a number no screen is involved and the
  // completion is abandoned.
  if (!number || number->empty()) return completion.abandon("no identity-document number: no face check");
  auto held = std::make_shared<Completion<bool, std::string>>(std::move(completion));
  Screen screen = from;
  API::authenticateFace(
      *number, from, Completion<bool, std::string>("checkOwnerFace", [held, screen](bool success, std::string token) {
        // A success without a token counts as a failure, so a caller that receives true also has a
        // non-empty token.
        if (!success || token.empty()) {
          if (auto shown = screen.lock()) hideSpinner(*shown);
          return (*held)(false, "");
        }
        // Success is held back by kFaceCheckSettle before the spinner goes and the caller
        // continues; a failure is answered immediately.
        DispatchQueue::main().asyncAfter(kFaceCheckSettle, [held, screen, token] {
          if (auto shown = screen.lock()) hideSpinner(*shown);
          (*held)(true, token);
        });
      }));
}
