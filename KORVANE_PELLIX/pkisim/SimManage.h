#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSONFwd.h"

#include <memory>
#include <optional>
#include <string>

class UIViewController;

/// The client of the PKI SIM service: binding a SIM ("/pki-sims/activate/initialize", "request"
/// and "response") and reloading a bound SIM's certificates ("/pki-sims/reload/request" and
/// "response"). Each call shows the spinner on `screen`, posts one signed, pinned JSON body with
/// the owner's access token and hands the reply body to the caller untouched; it reads nothing of
/// the reply. `screen` is held until the reply has been handled.
///
/// `Reply` runs once, on the session's queue: with the body as it came (any HTTP status, the
/// spinner hidden first), or with nothing when no reply came. A transport failure also toasts the
/// connection failure on `screen` and logs its reason (ERROR); a call that could not be sent hides
/// the spinner and answers nothing at once, on the main queue (`callService` logs why).
/// Sessions wait for connectivity up to 120 seconds (60 for the reload response); a request that
/// hears nothing for 60 seconds fails.
class SimManage : public PinningSSLDelegate, public std::enable_shared_from_this<SimManage> {
 public:
  static std::shared_ptr<SimManage> shared();
  virtual ~SimManage() = default;

  using Reply = Completion<std::optional<Data>>;

  /// The code to the SIM's number; "requestID" is the request identifier after one blank.
  virtual void activateInitialize(const std::shared_ptr<UIViewController>& screen, std::string msisdn,
                                  Reply completion);
  /// The typed code with the SIM's new PIN, "uiccEnabled" the JSON false. Queued on the main queue.
  virtual void activateRequest(const std::shared_ptr<UIViewController>& screen, std::string requestID, std::string otp,
                               std::string pkiSimPin, Reply completion);
  /// The device's signature over the activation request's challenge.
  virtual void activateResponse(const std::shared_ptr<UIViewController>& screen, std::string requestID, std::string otp,
                                std::string authSignature, Reply completion);
  /// A bound SIM's certificates with a new PIN, "uiccEnabled" the text "false", the bare request
  /// identifier. Queued on the main queue.
  virtual void reloadRequest(const std::shared_ptr<UIViewController>& screen, std::string iccid, std::string pkiSimPin,
                             Reply completion);
  /// The device's signature over the reload request's challenge.
  virtual void reloadResponse(const std::shared_ptr<UIViewController>& screen, std::string requestID, std::string otp,
                              std::string authSignature, Reply completion);

 private:
  void send(const std::shared_ptr<UIViewController>& screen, const char* path, const JSON& body, double sessionTimeout,
            Reply completion);
};
