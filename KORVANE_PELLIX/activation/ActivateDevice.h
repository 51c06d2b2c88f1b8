#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "KORVANE_PELLIX/crypto/VexaAuthData.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSON.h"
#include "platform/security/SecKey.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

class UIViewController;
struct ServiceOutcome;

/// The client of the activation service: the calls that make this phone the signing device of an
/// owner who passed the activation login. It reads its replies itself: it keeps the activation
/// challenge between the calls, moves the screens on, shows the service's messages, and on the
/// accepted device stores what an activated device keeps.
///
/// Every call goes out pinned on a session of its own (60-second time-outs, waiting for
/// connectivity) with this client as the session's delegate, signed with the token the call
/// names. Replies are read on the session's queue; every screen change is queued on the main
/// queue, and `from` (the calling screen) is held weakly. No code, PIN, password, token or key
/// is ever logged.
class ActivateDevice : public PinningSSLDelegate, public std::enable_shared_from_this<ActivateDevice> {
 public:
  static std::shared_ptr<ActivateDevice> shared();

  // The fields are read and written on the session queues and the main queue: each is read whole.

  /// The owner's user name, set by the password step of an activation.
  std::string username() const;
  void setUsername(std::string username);
  /// The challenge of the last accepted "/activate/initialize"; the device sends answer it.
  std::optional<VexaAuthData> authData() const;
  void setAuthData(std::optional<VexaAuthData> authData);
  /// On a change of device: the owner's key-authentication key as the service keeps it, wrapped
  /// under the recovery code (Base64).
  std::string kakPrivateEncrypted() const;
  void setKakPrivateEncrypted(std::string wrapped);

  /// "/activate/initialize" with the typed code, signed with the activation login's token. No
  /// completion: an accepted code opens the PIN creation over `from` with a fresh
  /// key-authentication key in memory; a refusal is shown on `from` (3204 with the attempts left,
  /// 3208 to 3210 close it with the message on the screen below, others as a toast). Main queue.
  virtual void activateInitialize(const std::shared_ptr<UIViewController>& from, bool changeDevice,
                                  bool recoverySwitchOn, bool ssoEnable, std::string username, std::string accessToken,
                                  std::string deviceUUID, std::string activationCode);

  /// "/activate/retrieveActivationCode": the service sends the owner an activation code. The
  /// completion runs on the session's queue with every reply that is a JSON object with an integer
  /// "error" and a text "errorDescription", whatever the code; it is abandoned after a transport
  /// failure (the server-failure toast on `from` instead) and an unreadable reply. An accepted
  /// reply's "deviceUUID" is stored first, when it is a text that is not empty. Then 3208 to 3210
  /// close `from` with the message on the screen below, other refusals are toasted. Main queue.
  virtual void retrieveActivationCode(const std::shared_ptr<UIViewController>& from, std::string accessToken,
                                      Completion<JSON> completion);

  /// "/activate/sendDevice" of an activation without recovery code: the key-authentication key's
  /// public key and its answer to the challenge, signed with the activation token. Accepted, the
  /// device is activated (`completePinActivation`); a transport failure shows the failed
  /// activation; 3208 to 3210 start again from the user name; other refusals are toasted on
  /// `from`. Main queue.
  virtual void sendDeviceWithPin(const std::shared_ptr<UIViewController>& from, std::string accessToken, bool ssoEnable,
                                 std::string pin);

  /// Main queue, for an accepted device send without recovery code: persists `privateKey` (the
  /// key that answered) for the owner, then the PIN, then the activated state and the session of
  /// `reply`, and shows the success outcome over `from`. When the key or the PIN cannot be kept
  /// it stops before any activation flag is written and shows the failed activation instead.
  void completePinActivation(const std::shared_ptr<UIViewController>& from, const SecKeyRef& privateKey, bool ssoEnable,
                             const std::string& pin, const JSON& reply, const Data& data);

  // The roads with a recovery code. The screens hand over the confirmed PIN, which is stored
  // right after the key, so that a device is never marked activated without either.

  /// "/activate/sendDevice" of a first activation with a new recovery code: the
  /// key-authentication key's public key, the key wrapped under `recoveryCode` exactly as shown
  /// (with the key store's user name and device UUID), the answer to the challenge, and the code
  /// itself only with `sendRecoveryCode`. Signed with the activation token. The completion gets
  /// true once the accepted device is stored (`completeFirstActivation`, main queue), false for a
  /// refusal (the failed outcome with the description), an unreadable reply or an accepted one
  /// that cannot be kept; a transport failure toasts the server failure on `from` and abandons
  /// it. Main queue.
  virtual void sendDeviceWithRecoveryCode(const std::shared_ptr<UIViewController>& from, bool sendRecoveryCode,
                                          std::string accessToken, std::string recoveryCode, std::string pin,
                                          Completion<bool> completion);
  /// The first activation's body; an empty object when it cannot be built (no challenge, no
  /// vendor identifier, no key in memory).
  JSON firstActivationBody(bool sendRecoveryCode, const std::string& username, const std::string& recoveryCode,
                           const std::string& deviceUUID);
  /// "/activate/sendDevice" on a changed device: `recoveryCode` unwraps the key the service kept
  /// (`kakPrivateEncrypted`), which answers the challenge; no key travels. A code that does not
  /// unwrap it sends nothing: "result.recovery.invalid" on `from`, completion false. Accepted,
  /// the earlier key becomes this device's (`completeRecovery`, completion true); a refusal
  /// shows the failed outcome over `presenter` with the message as a toast (false); a transport
  /// failure hides the spinner with the server-failure toast, and that and an unreadable reply
  /// abandon the completion. Main queue, the spinner already shown on `from`.
  virtual void sendDeviceForRecovery(const std::shared_ptr<UIViewController>& from, std::string recoveryCode,
                                     const std::shared_ptr<UIViewController>& presenter, std::string accessToken,
                                     std::string pin, Completion<bool> completion);

  /// How the failed outcome shows the service's message.
  enum class FailureMessage { description, toast };
  /// The outcome "activateFailed" over `from`, with `message` as its second line or as a toast
  /// on it. Main queue.
  static void presentActivationFailed(UIViewController& from, const std::string& message = "",
                                      FailureMessage then = FailureMessage::description);

  /// Main queue, for an accepted first activation: both tokens required (false without, nothing
  /// stored), then the key in memory and the PIN persisted (false, the failed outcome, when
  /// either is not), then the activated state, the session, the owner, the SIM certificates, and
  /// the success outcome over `from`; true.
  void completeFirstActivation(const JSON& reply, const Data& data, const std::shared_ptr<UIViewController>& from,
                               const std::string& pin, Completion<bool> completion);
  /// Main queue, for an accepted change of device: `privateKey` (the unwrapped earlier key) and
  /// the PIN persisted (false, the failed outcome, when either is not), then the activated
  /// state, the session, the owner and the SIM certificates; true.
  void completeRecovery(const SecKeyRef& privateKey, const std::shared_ptr<UIViewController>& presenter,
                        const JSON& reply, const Data& data, const std::string& pin, Completion<bool> completion);

 private:
  void onInitializeReply(std::weak_ptr<UIViewController> from, bool changeDevice, bool recoverySwitchOn, bool ssoEnable,
                         const std::string& username, ServiceOutcome outcome);

  mutable std::mutex mutex_;  // guards username_, authData_, kakPrivateEncrypted_
  std::string username_;
  std::optional<VexaAuthData> authData_;
  std::string kakPrivateEncrypted_;
};
