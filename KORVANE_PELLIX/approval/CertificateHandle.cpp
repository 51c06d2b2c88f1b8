/*
 * Sends the two calls that finish a credential's approval and acts on their replies. Each public
 * call goes to a private send method that builds the body, and the reply comes back to a matching
 * handle method, which completes the caller's answer, abandons it or hands it to a resend after a
 * session renewal. The class declares no fields: the request, the ICCID, the signature and the
 * `resent` flag travel as arguments and lambda captures, so calls in flight do not disturb each
 * other here. The flag goes with a call into its reply, which limits the renewals to one for each
 * call a caller makes.
 */
#include "KORVANE_PELLIX/approval/CertificateHandle.h"

#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/credentials/service/UpgradeRequestData.h"
#include "KORVANE_PELLIX/crypto/VexaAuthData.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/pkisim/DatabaseHelper.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIViewController.h"

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Screen = std::weak_ptr<UIViewController>;

// These keys name the operation both to the renewal and to the login screen, which resumes by key,
// so a changed spelling must be matched wherever the key is recognised.
constexpr char kApproveKey[] = "credentials_approve";
constexpr char kAuthorizeKeyKey[] = "cre_upgrade_sendAuthorizeSignature";

/// The completion of a call sent again by the client itself: nobody waits for it.
CertificateHandle::Answer ignoredAnswer(std::string label) {
  return CertificateHandle::Answer(std::move(label), [](bool, JSON) {});
}

// Both ends count: 3208, 3209 and 3210 pass, 3207 and 3211 do not. 3000 is kept out because only
// the approval renews on it; the authorize-key reply hands 3000 to the caller like other codes.
bool refusesTheAccessToken(int64_t code) { return code >= 3208 && code <= 3210; }

/// The texts of an array under `key`, only when every element is one.
std::optional<std::vector<std::string>> textArray(const JSON& object, std::string_view key) {
  auto array = arrayField(object, key);
  if (!array || !array->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& value : *array) {
    auto text = stringValue(value);
    // One element that is no text drops the whole list: ["A", 5] gives nothing rather than "A"
    // alone, so a malformed reply never stores part of its certificates. An empty array gives an
    // empty list, which then inserts nothing.
    if (!text) return std::nullopt;
    out.push_back(std::move(*text));
  }
  return out;
}

// Inserts one certificate at a time in the order of the reply. Nothing is compared with what the
// list already holds, so a second call with the same reply asks for the same inserts again.
void appendToSim(const std::string& iccid, const std::vector<std::string>& certificates) {
  auto store = DatabaseHelper::shared();
  for (const auto& certificate : certificates) store->insertToIccid(iccid, certificate);
}

/// A resend that carries the caller's answer: let go (a renewal that fails, the login screen
/// instead), it lets the answer go with the same reason.
struct CarriedResend {
  // Takes the answer as an argument instead of capturing it, so that the answer stays reachable
  // for `abandon` until the resend really runs. Running it moves the answer out, which makes it
  // good for one run.
  std::function<void(CertificateHandle::Answer)> send;
  CertificateHandle::Answer answer;
  void operator()() { send(std::move(answer)); }
  void abandon(std::string_view reason) { answer.abandon(reason); }
};

/// Queued on the main queue: the session renewed under `key`, then `resend`; with an expired
/// refresh token the login screen tagged with `key` instead, which resumes the operation by that
/// key, so `resend` is let go. The screen may have gone meanwhile: the renewal and the resend
/// still run, so a half-done approval is finished.
void renewSession(Screen from, std::string key, Completion<> resend) {
  // The queued lambda is not mutable, so a completion captured by value would be const inside it.
  // Through the shared pointer it can still be moved out or abandoned.
  auto held = std::make_shared<Completion<>>(std::move(resend));
  DispatchQueue::main().async([from = std::move(from), key = std::move(key), held] {
    auto screen = from.lock();
    auto login = LoginHelper::shared();
    // With a valid refresh token the renewal goes ahead even when `screen` is null; only the login
    // screen below needs a screen to open from.
    if (login->isRefreshTokenValid()) return login->reloginWithRefreshToken(screen, key, std::move(*held));
    if (screen) {
      // The waiting answer is let go before the login screen opens, because the resumed operation
      // starts anew under `key` and this resend will not run.
      held->abandon("the refresh token has expired: the login screen resumes " + key);
      return goToLogin(*screen, key);
    }
    held->abandon("the session cannot be renewed without a screen");
    log("CertificateHandle: the session of " + key + " cannot be renewed without a screen", LogLevel::error);
  });
}

// The top screen is looked up when the block runs, not when the toast is asked for, so the message
// appears on whatever is shown by then. Without a screen or a view it is dropped.
void toastOnTopScreen(std::string message) {
  DispatchQueue::main().async([message = std::move(message)] {
    auto top = topmostViewController(keyWindowRootViewController());
    if (top && top->view()) makeToast(*top->view(), message, HRToastConfig{});
  });
}

}  // namespace

// One instance for each environment, built by the factory when there is none yet. It has to be
// owned by a shared pointer, since the send methods call `shared_from_this`.
std::shared_ptr<CertificateHandle> CertificateHandle::shared() {
  return Environment::current().shared<CertificateHandle>([] { return std::make_shared<CertificateHandle>(); });
}

// MARK: Approval

void CertificateHandle::approve(const std::shared_ptr<UIViewController>& from, const JSON& request, Answer completion) {
  // Starting with `resent` false gives this call its one renewal.
  sendApproval(from, request, /*resent=*/false, std::move(completion));
}

// Builds and posts the approval, for the first call and for the resend alike. A resend passes
// through here again with the same `request`, so the signatures' data, the one-time code, the
// language and the access token are all read anew; the renewed token is picked up that way.
void CertificateHandle::sendApproval(Screen from, JSON request, bool resent, Answer completion) {
  UpgradeRequestData data(request);
  JSON body = JSON::object();
  // An ICCID in the request marks a SIM credential, and only then is the PIN needed. The check
  // comes before the one-time code is asked for, so a missing or empty PIN ends the call without
  // taking one.
  if (!data.iccidString.empty()) {
    auto pin = VexaKeystore::shared()->load("pkiSimPin");
    if (!pin || pin->empty()) return completion.abandon("no PKI SIM PIN stored: nothing is sent");
    body["pkiSimPin"] = std::move(*pin);
  }
  body["authSignature"] = data.authSignBase64;
  // Left out of the body altogether when there is no such signature, rather than sent as an empty
  // text.
  if (!data.assignKeyBase64.empty()) body["assignKeySignature"] = data.assignKeyBase64;
  body["lang"] = currentLanguageCode();
  auto otp = currentOTP();
  if (!otp) return completion.abandon("no current one-time code: nothing is sent");
  body["otp"] = std::move(*otp);
  body["requestID"] = data.responseID;
  // The core's writer sends "/" unescaped and nothing is stripped afterwards, so a value of the
  // service's holding a quote or a backslash stays inside its text.
  callService(
      "/credentials/approve", body, ServiceAuth::accessToken(SecurityToken::shared()->accessToken),
      ServiceTrust::pinned(shared_from_this()),
      Completion<ServiceOutcome>("CertificateHandle.approve",
                                 [weak = weakSelf(this), from, request = std::move(request), iccid = data.iccidString,
                                  resent, completion = std::move(completion)](ServiceOutcome outcome) mutable {
                                   // The reply may come after the client has gone, so it is
                                   // reached weakly; the caller's answer is then abandoned with a
                                   // reason instead of being dropped silently.
                                   auto self = weak.lock();
                                   if (!self) return completion.abandon("the client is gone");
                                   self->handleApproveReply(from, std::move(request), iccid, resent,
                                                            std::move(completion), std::move(outcome));
                                 }),
      ServiceSession::onSessionQueue(120));
}

void CertificateHandle::handleApproveReply(Screen from, JSON request, std::string iccid, bool resent, Answer completion,
                                           ServiceOutcome outcome) {
  if (!outcome.replied()) return completion.abandon("the approval got no reply: nothing is reported");
  // The description is required here because an unexpected code shows it as a toast. The
  // authorize-key handler shows none and asks only for the reply and its code.
  if (!outcome.reply || !outcome.error || !outcome.errorDescription)
    return completion.abandon("the approval reply is unreadable: nothing is reported");
  JSON& reply = *outcome.reply;
  // Stored before the code is looked at, so a refused reply's value is already in place when the
  // resend asks for its one-time code.
  if (auto next = stringField(reply, "otpEncrypted")) storeOtpEncrypted(*next);
  const int64_t code = *outcome.error;
  auto weak = weakSelf(this);
  if (code == 0) {
    // Missing certificates or an empty ICCID only skip the storing; the approval still counts and
    // the caller gets its reply.
    auto certificates = textArray(reply, "certificates");
    if (certificates && !iccid.empty()) appendToSim(iccid, *certificates);
  } else if ((code == 3000 || refusesTheAccessToken(code)) && !resent) {
    // The caller hears the resend, not this refusal: told "not done" now, the owner would see an
    // approval that then succeeds as cancelled. A resend refused again is not renewed again: its
    // reply goes to the caller, so a service that keeps refusing is not asked without end.
    return renewSession(from, kApproveKey,
                        Completion<>("CertificateHandle.approve resend",
                                     CarriedResend{[weak, from, request](Answer answer) {
                                                     auto self = weak.lock();
                                                     if (!self) return answer.abandon("the client is gone");
                                                     self->sendApproval(from, request, /*resent=*/true,
                                                                        std::move(answer));
                                                   },
                                                   std::move(completion)}));
  } else if (code == 3243) {
    // A caller answers the challenge itself. A resend nobody waits for is answered here:
    // unanswered, the credential would stay half-approved at the service.
    if (resent && !completion.isPending()) {
      // The block takes its own copy of the reply, since the original is moved into the completion
      // below without waiting for this block.
      DispatchQueue::main().async([weak, from, reply, iccid] {
        if (auto self = weak.lock())
          self->answerAuthorizeKeyChallenge(from.lock(), reply, iccid,
                                            ignoredAnswer("CertificateHandle.answerAuthorizeKeyChallenge resent"));
      });
    }
  } else if (code != 3000 && !refusesTheAccessToken(code)) {
    // A first call's 3000 or 3208 to 3210 has returned above, so the test only matters for a
    // resend: 3209 on a resend shows no toast and just reaches the caller. Any other code, say
    // 3100, is both shown and handed on.
    toastOnTopScreen(*outcome.errorDescription);
  }
  // True says that a readable reply came, not that the approval was accepted; the caller has to
  // read "error". The move comes last because the branches above still read the reply.
  completion(true, std::move(reply));
}

// MARK: The authorize-key signature

void CertificateHandle::answerAuthorizeKeyChallenge(const std::shared_ptr<UIViewController>& from,
                                                    std::optional<JSON> reply, std::optional<std::string> iccid,
                                                    Answer completion) {
  // Held weakly so that waiting for the main queue does not keep a closed screen alive.
  Screen screen = from;
  onMain(weakSelf(this), [screen](CertificateHandle& self, std::optional<JSON> reply, std::optional<std::string> iccid,
                                  Answer completion) {
    // A reply that lacks its parts is answered with false and an empty object, so the caller hears
    // of it. A challenge that cannot be signed is abandoned further down instead.
    if (!reply) return completion(false, JSON::object());
    auto challenge = objectField(*reply, "authorizeKeyData");
    auto responseID = stringField(*reply, "responseID");
    if (!challenge || !responseID) return completion(false, JSON::object());
    auto signature = signWithDeviceKey(VexaAuthData(*challenge));
    if (!signature) return completion.abandon("the authorize-key challenge cannot be signed: no answer");
    self.sendAuthorizeKeySignature(screen.lock(), std::move(*responseID), std::move(iccid), std::move(*signature),
                                   relay<bool, JSON>("CertificateHandle.mapAuthorizeKeyReply", std::move(completion),
                                                     [](Answer& done, bool, JSON answer) {
                                                       // Turns "a readable reply came" into "the service
                                                       // accepted": a reply with error 3250 arrives as
                                                       // (true, reply) and leaves as (false, reply). The
                                                       // code is read first, as the next line moves the
                                                       // reply away.
                                                       const bool accepted = integerField(answer, "error") == 0;
                                                       done(accepted, std::move(answer));
                                                     }));
  })(std::move(reply), std::move(iccid), std::move(completion));
}

void CertificateHandle::sendAuthorizeKeySignature(const std::shared_ptr<UIViewController>& from, std::string requestID,
                                                  std::optional<std::string> iccid, std::string authorizeKeySignature,
                                                  Answer completion) {
  sendAuthorizeKey(from, std::move(requestID), std::move(iccid), std::move(authorizeKeySignature), /*resent=*/false,
                   std::move(completion));
}

// The signature is passed in ready-made, so a resend repeats the same signature and request ID
// with a newly read one-time code and access token.
void CertificateHandle::sendAuthorizeKey(Screen from, std::string requestID, std::optional<std::string> iccid,
                                         std::string authorizeKeySignature, bool resent, Answer completion) {
  auto otp = currentOTP();
  if (!otp) return completion.abandon("no current one-time code: nothing is sent");
  // The body gets copies of the texts, because the completion below takes the originals for a
  // possible resend.
  JSON body{{"requestID", requestID},
            {"lang", currentLanguageCode()},
            {"authorizeKeySignature", authorizeKeySignature},
            {"otp", std::move(*otp)},
            {"certificates", "single"}};
  Screen screen = std::move(from);
  callService("/credentials/sendAuthorizeKeySignature", body,
              ServiceAuth::accessToken(SecurityToken::shared()->accessToken), ServiceTrust::pinned(shared_from_this()),
              Completion<ServiceOutcome>("CertificateHandle.sendAuthorizeKeySignature",
                                         [weak = weakSelf(this), screen, requestID = std::move(requestID),
                                          iccid = std::move(iccid), signature = std::move(authorizeKeySignature),
                                          resent, completion = std::move(completion)](ServiceOutcome outcome) mutable {
                                           auto self = weak.lock();
                                           if (!self) return completion.abandon("the client is gone");
                                           self->handleAuthorizeKeyReply(screen, std::move(requestID), std::move(iccid),
                                                                         std::move(signature), resent,
                                                                         std::move(completion), std::move(outcome));
                                         }),
              ServiceSession::onSessionQueue(60));
}

void CertificateHandle::handleAuthorizeKeyReply(Screen from, std::string requestID, std::optional<std::string> iccid,
                                                std::string signature, bool resent, Answer completion,
                                                ServiceOutcome outcome) {
  if (!outcome.replied()) return completion.abandon("the authorize-key signature got no reply: nothing is reported");
  if (!outcome.reply || !outcome.error)
    return completion.abandon("the authorize-key reply is unreadable: nothing is reported");
  JSON& reply = *outcome.reply;
  const int64_t code = *outcome.error;
  auto weak = weakSelf(this);
  // A resend that is refused again skips this branch and falls through to the completion, as does
  // 3000, which is not renewed here.
  if (refusesTheAccessToken(code) && !resent) {
    // As the approval's: the caller hears the resend, and a resend refused again is its answer.
    return renewSession(from, kAuthorizeKeyKey,
                        Completion<>("CertificateHandle.sendAuthorizeKeySignature resend",
                                     CarriedResend{[weak, from, requestID, iccid, signature](Answer answer) {
                                                     auto self = weak.lock();
                                                     if (!self) return answer.abandon("the client is gone");
                                                     self->sendAuthorizeKey(from, requestID, iccid, signature,
                                                                            /*resent=*/true, std::move(answer));
                                                   },
                                                   std::move(completion)}));
  }
  if (code == 0) {
    // Storing waits for the main queue while the completion below does not, so the caller may hear
    // of success before the certificates are in the list. The approval stores its own before
    // completing.
    DispatchQueue::main().async([weak, iccid, reply] {
      if (auto self = weak.lock()) self->storeIssuedSimCertificates(iccid, reply);
    });
  }
  completion(true, std::move(reply));
}

void CertificateHandle::storeIssuedSimCertificates(const std::optional<std::string>& iccid, const JSON& reply) {
  // The empty check is needed beside the missing one: the approval's resend passes its ICCID as a
  // plain string, so "no SIM" arrives as an optional that holds an empty text.
  if (!iccid || iccid->empty()) return;
  if (auto certificates = textArray(reply, "certificates")) appendToSim(*iccid, *certificates);
}
