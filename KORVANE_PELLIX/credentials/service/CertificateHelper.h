#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSON.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class UIViewController;

/// The credential service's client, one per process. Each operation sends one signed POST on a
/// session of its own (pinned to the bundle's certificates, 60-second time-outs, waiting for
/// connectivity), shows the spinner on `controller` while it runs and answers through its
/// completion. `controller` is held weakly: a screen gone by the reply only misses its spinner
/// and toast. Bodies go out as the core's writer makes them: every character as typed, "/"
/// bare.
///
/// Unless said otherwise, a completion runs on the session's queue with the reply's bytes, whatever
/// the HTTP status, or with nothing when no reply came (then the client has hidden the spinner
/// and shown the server-failure toast); a request that could not be sent (no URL, a token the
/// signer refuses) abandons its completion and leaves the spinner to its time-out. Any thread.
class CertificateHelper : public PinningSSLDelegate {
 public:
  using Screen = std::shared_ptr<UIViewController>;
  using Reply = Completion<std::optional<Data>>;

  static std::shared_ptr<CertificateHelper> shared();

  /// "/credentials/info". The reply's object (an empty one for JSON that is not an object) on the
  /// main queue, for result 0 and any result it does not route itself: 3000 and 3208-3210 go to
  /// the "credentials_info" gate, whose retry hands the same reply on once the session is renewed;
  /// 3211-3213 end the device's activation; another result closes `controller` and toasts its
  /// description on the screen below. No reply, or no JSON: abandoned.
  void credentialInfo(const Screen& controller, int64_t credentialID, Completion<JSON> completion);
  /// "/utilities/x509/parse" about `input`: an integer is a credential's identifier, a text a
  /// certificate's thumbprint; anything else asks with an empty object. The completion runs only
  /// when a reply came; it is abandoned otherwise.
  void parseX509(const Screen& controller, std::optional<JSON> input, Completion<Data> completion);
  /// "/credentials/changePassphrase". The spinner stays for the caller to hide after a reply.
  void changePassphrase(const Screen& controller, int64_t credentialID, std::string oldPassphrase,
                        std::string newPassphrase, Reply completion);
  /// "/credentials/change/request", on the caller's thread and without a spinner of its own;
  /// `multisign` goes without its thousands separators. The spinner stays after a reply.
  void changeRequest(const Screen& controller, int64_t credentialID, std::string scal, std::string multisign,
                     Reply completion);
  /// "/credentials/change/response", the first step's `responseID` with a blank in front.
  void changeResponse(const Screen& controller, int64_t credentialID, std::string responseID, std::string authSignature,
                      std::string otp, Reply completion);
  /// "/credentials/changeEmail", the request step.
  void changeEmailRequest(const Screen& controller, int64_t credentialID, std::string newEmail, Reply completion);
  /// "/credentials/changeEmail", the confirm step with the codes sent to both addresses.
  void changeEmailConfirm(const Screen& controller, std::string otpOldEmail, std::string otpNewEmail,
                          std::string responseID, int64_t credentialID, Reply completion);
  /// "/systems/getCertificateAuthorities".
  void getCertificateAuthorities(const Screen& controller, Reply completion);
  /// "/credentials/sendActivationCode" with the caller's `body` as it is.
  void sendActivationCode(const Screen& controller, JSON body, Reply completion);
  /// "/credentials/activate/request"; shows no spinner, yet hides it when the reply comes.
  void activateRequest(const Screen& controller, int64_t credentialID, Reply completion);
  /// "/credentials/activate/response" with the answer to the request's challenge.
  void activateResponse(const Screen& controller, int64_t credentialID, std::string authSignature, std::string otp,
                        Reply completion);
  /// "/credentials/list".
  void credentialList(const Screen& controller, Reply completion);
  /// "/credentials/resetPassphrase", the request step.
  void resetPassphraseRequest(const Screen& controller, int64_t credentialID, Reply completion);
  /// "/credentials/resetPassphrase", the confirm step with the code and the new passphrase.
  void resetPassphraseConfirm(const Screen& controller, int64_t credentialID, std::string responseID,
                              std::string authorizeCode, std::string newPassphrase, Reply completion);

  /// The credential-information request resumed after its session was renewed, on the main queue:
  /// the `CertificateInfo` on top of the key window loads again, then `completion` gets `reply`.
  static void retryCredentialInfo(Completion<JSON> completion, JSON reply);
};
