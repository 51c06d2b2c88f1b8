/*
 * Sends the upgrade, renewal and catalogue calls and turns each reply into the screen's next step:
 * hand the reply on, renew the session and send again, show a message, or close. Screens are held
 * weakly while a call runs. The second half of an upgrade lives in members of the shared handler:
 * `handleUpgradeResponse` stores the order, the response ID and the key signature, and
 * `sendAuthorizeKeySignature` and `showOrderInformation` read them afterwards. Those members
 * therefore hold the state of one upgrade at a time.
 */
#include "KORVANE_PELLIX/credentials/service/UpgradeCertHandler.h"

#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"
#include "KORVANE_PELLIX/credentials/screens/InfoCertAC.h"
#include "KORVANE_PELLIX/credentials/screens/RenewController.h"
#include "KORVANE_PELLIX/credentials/screens/UpgradeCert.h"
#include "KORVANE_PELLIX/crypto/VexaAuthData.h"
#include "KORVANE_PELLIX/orders/OrderInformation.h"
#include "KORVANE_PELLIX/pkisim/DatabaseHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/uikit/UIViewController.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

using Weak = std::weak_ptr<UIViewController>;
using Screen = UpgradeCertHandler::Screen;

// Both ends are included: 3210 is a token refusal, 3211 is not.
bool refusesTheToken(int64_t code) { return code >= 3208 && code <= 3210; }
// Calls that test with `refusesTheToken` instead treat 3000 as an ordinary error and show its
// description.
bool refusesTheSession(int64_t code) { return code == 3000 || refusesTheToken(code); }

// `callback` decides how a handler may touch the screen: those under `main` do so directly, those
// under `sessionQueue` must go to the main queue first. A longer `sessionSeconds`, such as the 120
// of `upgradeResponse`, does not lengthen the request's own limit below.
ServiceSession upgradeSession(ServiceSession::Callback callback, TimeInterval sessionSeconds = 60) {
  ServiceSession session;
  session.timeoutIntervalForRequest = sessionSeconds;
  session.timeoutIntervalForResource = sessionSeconds;
  session.waitsForConnectivity = true;
  // The request's own time-out: a silent service fails the call at 60 s, whatever the session's.
  session.requestTimeout = 60;
  session.callback = callback;
  return session;
}

void send(const char* path, const JSON& body, Completion<ServiceOutcome> handler, const ServiceSession& session) {
  // The token is read at each send, so a retry after a renewal carries the token that is current
  // then. The shared handler itself is passed as the pinning delegate.
  callService(path, body, ServiceAuth::accessToken(SecurityToken::shared()->accessToken),
              ServiceTrust::pinned(std::static_pointer_cast<PinningSSLDelegate>(UpgradeCertHandler::shared())),
              std::move(handler), session);
}

/// `work` with the screen on the main queue; nothing when it is gone by then.
void onScreen(const Weak& screen, std::function<void(UIViewController&)> work) {
  DispatchQueue::main().async([screen, work = std::move(work)] {
    // Locked only here, on the main queue, so a queued closure does not keep a closed screen
    // alive, while the screen stays valid until `work` returns.
    if (auto shown = screen.lock()) work(*shown);
  });
}

// Null when the screen is gone or is of another type, so a retry meant for one kind of screen does
// nothing on another.
template <class T>
std::shared_ptr<T> as(const Weak& screen) {
  return std::dynamic_pointer_cast<T>(screen.lock());
}

// MARK: The reply outcomes

void showConnectionFailure(const Weak& screen) {
  onScreen(screen, [](UIViewController& shown) {
    hideSpinner(shown);
    showServerFailure(shown, 0);
  });
}

/// Closes the screen without animation (after the backward push when `back`); the screen below
/// then shows `message`, or the connection failure without one.
void closeWith(const Weak& screen, std::optional<std::string> message, bool back = false) {
  onScreen(screen, [message = std::move(message), back](UIViewController& shown) {
    hideSpinner(shown);
    // Taken before the dismissal, because the closing block works on the screen below and holds
    // only that one, weakly.
    Weak below = shown.presentingViewController();
    if (back) animateTransitionFromLeft(shown);
    shown.dismiss(/*animated=*/false, [below, message] {
      auto presenter = below.lock();
      if (!presenter) return;
      // Only an absent message means a connection failure. An empty one still goes to the toast,
      // which is what a refusal without a description gives through `descriptionOf`.
      if (!message) return showServerFailure(*presenter, 0);
      if (presenter->view()) makeToast(*presenter->view(), *message, HRToastConfig{});
    });
  });
}

void showReplyMessage(const Weak& screen, std::string description) {
  // Unlike `closeWith`, this leaves the screen open, so the user can change the input and send
  // again.
  onScreen(screen, [description = std::move(description)](UIViewController& shown) {
    hideSpinner(shown);
    if (shown.view()) makeToast(*shown.view(), description, HRToastConfig{});
  });
}

std::string descriptionOf(const ServiceOutcome& outcome) { return outcome.errorDescription.value_or(""); }

/// The profile objects of a catalogue reply: one empty object when "profiles" is no list of
/// objects.
std::vector<JSON> profileObjects(const JSON& reply) {
  auto list = arrayField(reply, "profiles");
  // An empty list passes this test and gives no profiles. The single empty object stands in only
  // for a missing list or one with a mixed element.
  if (list && std::all_of(list->begin(), list->end(), [](const JSON& e) { return e.is_object(); }))
    return std::vector<JSON>(list->begin(), list->end());
  return {JSON::object()};
}

/// A confirmation screen's outcome, the spinner hidden; nothing for another screen.
void finishConfirmation(const Weak& screen, int64_t status, std::string message) {
  // The callers here pass 0 for a finished operation and 2 for one that did not succeed. The
  // spinner is hidden on any kind of screen, before the type is tested.
  onScreen(screen, [status, message = std::move(message)](UIViewController& shown) {
    hideSpinner(shown);
    if (auto confirmation = dynamic_cast<InfoCertAC*>(&shown)) confirmation->finishWithResult(status, message);
  });
}

/// What an operation takes for an answer: any reply with a body, or a reply of 200 only.
enum class Answer { withBody, status200 };
/// What the screen shows when no answer came.
enum class Unanswered { connectionFailure, screenCloses };

/// Whether `outcome` carries a reply object to read. Without an answer the screen shows
/// `unanswered`; either way, without a reply object `completion` is let go.
template <class Handler>
bool answered(const ServiceOutcome& outcome, Handler& completion, const Weak& screen, Answer answer,
              Unanswered unanswered) {
  const bool answer200 = answer == Answer::status200;
  // A reply of 500 with a JSON body passes under `withBody` but counts as unanswered under
  // `status200`. Under `status200` the body is not tested here; a missing reply object is caught
  // at the end.
  if (!outcome.replied() || (answer200 ? outcome.httpStatus != 200 : !outcome.data)) {
    if (unanswered == Unanswered::screenCloses) {
      closeWith(screen, std::nullopt);
      completion.abandon(answer200 ? "no answer of 200: the screen closes" : "no reply: the screen closes");
    } else {
      showConnectionFailure(screen);
      completion.abandon(answer200 ? "no answer of 200: the connection failure shows"
                                   : "no reply: the connection failure shows");
    }
    return false;
  }
  // Nothing is shown in this case; only the completion is told. Whenever the result is false the
  // completion has already been abandoned, so a caller just returns and must not use it again.
  if (!outcome.reply) completion.abandon("a reply that is no JSON object");
  return outcome.reply.has_value();
}

using Reauth = void (*)(UIViewController&, Completion<>);
using Retry = Completion<> (*)(const Weak&);

/// A refused reply on the main queue: a code `refuses` names goes to `reauth`, which sends again
/// with `retry`. True when it did, or when the screen is gone and nothing more shows.
bool reauthenticates(const Weak& screen, int64_t code, bool (*refuses)(int64_t), Reauth reauth, Retry retry) {
  auto shown = screen.lock();
  if (!shown) return true;
  if (!refuses(code)) return false;
  // The gate gets the locked screen, but the retry keeps the weak pointer: the renewal may outlast
  // the screen, and the retry then does nothing.
  reauth(*shown, retry(screen));
  return true;
}

// MARK: The retries the gates take

Completion<> retryUpgradeInit(const Weak& screen) {
  // Goes back through the screen's own method, which starts the call afresh. The completion of the
  // refused call was abandoned before the gate opened and cannot serve again.
  return Completion<>("UpgradeCertHandler.retryUpgradeInit", [screen] {
    if (auto upgrade = as<UpgradeCert>(screen)) upgrade->upgradeInitialize();
  });
}

// By the time this runs, the first completion has already received the refused reply, since
// `handingOnEveryReply` hands it on before it looks at the code. The screen must therefore accept
// a second answer.
Completion<> retryUpgradeRequest(const Weak& screen) {
  return Completion<>("UpgradeCertHandler.retryUpgradeRequest", [screen] {
    if (auto upgrade = as<UpgradeCert>(screen)) upgrade->upgradeRequest();
  });
}

// As with the upgrade request, the refused reply has already reached the screen's completion, and
// this starts a new call with a new one.
Completion<> retryRenewRequest(const Weak& screen) {
  return Completion<>("UpgradeCertHandler.retryRenewRequest", [screen] {
    if (auto renew = as<RenewController>(screen)) renew->renewRequest();
  });
}

// The lists after a renewal reach the waiting screen: its own completion is asked again.
Completion<> retrySigningProfiles(const Weak& screen) {
  return Completion<>("UpgradeCertHandler.retrySigningProfiles", [screen] {
    if (auto upgrade = as<UpgradeCert>(screen))
      UpgradeCertHandler::shared()->getSigningProfiles(upgrade, upgrade->signingProfilesCompletion());
  });
}

// This variant hands on whole replies, refusals included, so the screen's completion may see a
// refused reply first and the list afterwards.
Completion<> retrySigningProfilesForRenew(const Weak& screen) {
  return Completion<>("UpgradeCertHandler.retrySigningProfilesForRenew", [screen] {
    if (auto renew = as<RenewController>(screen))
      UpgradeCertHandler::shared()->getSigningProfilesForRenew(renew, renew->signingProfilesCompletion());
  });
}

// Asks the screen because the call needs a `caName`, which the retry does not hold.
Completion<> retryCertificateProfiles(const Weak& screen) {
  return Completion<>("UpgradeCertHandler.retryCertificateProfiles", [screen] {
    if (auto renew = as<RenewController>(screen)) renew->requestCertificateProfiles();
  });
}

/// Ignores its reply; a renewal screen then asks for its authorities again with its own
/// completion.
Completion<JSON> reloadRenewalAuthorities(const Weak& screen) {
  return Completion<JSON>("UpgradeCertHandler.reloadRenewalAuthorities", [screen](JSON) {
    // `getCertificateAuthorities` runs its completion on the session queue, so the screen is
    // reached through the main queue. The completion also runs for a refused reply, but not when
    // the call is abandoned; the screen then asks for nothing.
    DispatchQueue::main().async([screen] {
      if (auto renew = as<RenewController>(screen)) renew->requestCertificateAuthorities();
    });
  });
}

// Takes any screen, since the first call needs only a place for its spinner and messages. The
// second request, made by `reloadRenewalAuthorities`, happens only for a renewal screen.
Completion<> retryUpgradeGetCA(const Weak& screen) {
  return Completion<>("UpgradeCertHandler.retryUpgradeGetCA", [screen] {
    if (auto shown = screen.lock())
      UpgradeCertHandler::shared()->getCertificateAuthorities(shown, reloadRenewalAuthorities(screen));
  });
}

// Starts again from the confirmation screen. `upgradeResponse` asks for the one-time code on each
// call, so the code of the refused request is not reused from here.
Completion<> retryUpgradeResponse(const Weak& screen) {
  return Completion<>("UpgradeCertHandler.retryUpgradeResponse", [screen] {
    if (auto confirmation = as<InfoCertAC>(screen)) confirmation->sendUpgradeResponse();
  });
}

// Needs nothing from the screen but its presence: the response ID and the key signature are still
// in the shared handler, and a token refusal leaves both unchanged.
Completion<> retryAuthorizeKeySignature(const Weak& screen) {
  return Completion<>("UpgradeCertHandler.retryAuthorizeKeySignature", [screen] {
    if (auto shown = screen.lock()) UpgradeCertHandler::shared()->sendAuthorizeKeySignature(shown);
  });
}

/// Which refusals go to which gate, and what any other refusal shows.
struct Refusals {
  bool (*refuses)(int64_t);
  Reauth reauth;
  Retry retry;
  // Gets -1 as `code` when the reply had no integer "error". The code is passed so that one
  // refusal, such as 3224, can close the screen differently.
  void (*otherwise)(const Weak& screen, const ServiceOutcome& outcome, int64_t code);
};

/// The reply handler of a catalogue or request call on the main queue: every decoded reply
/// reaches `completion` first, then a refusal goes as `refusals` say.
Completion<ServiceOutcome> handingOnEveryReply(const char* label, Weak weak, Completion<JSON> completion,
                                               Unanswered unanswered, Refusals refusals) {
  return Completion<ServiceOutcome>(
      label, [weak, completion = std::move(completion), unanswered, refusals](ServiceOutcome outcome) mutable {
        if (!answered(outcome, completion, weak, Answer::status200, unanswered)) return;
        // A copy is handed on, because `outcome` is still read below for the code and the
        // description.
        completion(*outcome.reply);
        // A reply without a code counts as refused here, whereas `upgradeInitialize` and
        // `getCertificateAuthorities` take a missing code as 0.
        const int64_t code = outcome.error.value_or(-1);
        // `reauthenticates` also returns true for a screen that is gone, so `otherwise` runs only
        // while there was still one to show something on.
        if (code == 0 || reauthenticates(weak, code, refusals.refuses, refusals.reauth, refusals.retry)) return;
        refusals.otherwise(weak, outcome, code);
      });
}

std::optional<std::vector<std::string>> textList(const JSON& reply, std::string_view key) {
  auto list = arrayField(reply, key);
  if (!list) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& element : *list) {
    // One element that is not a text rejects the whole list, so a caller never records part of it.
    // An empty array gives an empty list.
    if (!element.is_string()) return std::nullopt;
    out.push_back(element.get<std::string>());
  }
  return out;
}

}  // namespace

std::shared_ptr<UpgradeCertHandler> UpgradeCertHandler::shared() {
  // Reply handlers come back through here instead of capturing `this`, so the steps of an upgrade
  // share the same members.
  return Environment::current().shared<UpgradeCertHandler>([] { return std::make_shared<UpgradeCertHandler>(); });
}

// MARK: The upgrade

void UpgradeCertHandler::upgradeInitialize(int64_t credentialID, const Screen& screen, Completion<JSON> completion) {
  JSON body = serviceBody({{"credentialID", std::to_string(credentialID)}});
  Weak weak = screen;
  send("/credentials/upgrade/initialize", body,
       Completion<ServiceOutcome>(
           "UpgradeCertHandler.upgradeInitialize",
           [weak, completion = std::move(completion)](ServiceOutcome outcome) mutable {
             if (!outcome.replied() || !outcome.reply)
               return completion.abandon("no reply, or one that is no JSON object: the spinner stays");
             auto shown = weak.lock();
             if (!shown) return completion.abandon("the upgrade screen is gone");
             hideSpinner(*shown);
             // A reply without an "error" counts as success here.
             const int64_t code = outcome.error.value_or(0);
             if (code == 0) return completion(std::move(*outcome.reply));
             // Let go before the gate opens: the retry makes the screen call again with a new
             // completion, so this one will never get an answer.
             completion.abandon("the initialization was refused");
             if (reauthenticates(weak, code, refusesTheSession, reauthCredentialsUpgradeInit, retryUpgradeInit)) return;
             // Any other refusal ends the upgrade screen, and the description appears on the
             // screen below.
             closeWith(weak, descriptionOf(outcome));
           }),
       upgradeSession(ServiceSession::Callback::main));
}

void UpgradeCertHandler::upgradeRequest(const Screen& screen, std::optional<int64_t> credentialID,
                                        std::string certificateProfile, std::string signingProfile,
                                        std::optional<std::string> signingProfileValue, Completion<JSON> completion) {
  JSON members = JSON::object();
  // Without an ID the member is left out of the request, not sent empty.
  if (credentialID) members["credentialID"] = std::to_string(*credentialID);
  members["certificateProfile"] = std::move(certificateProfile);
  members["signingProfile"] = std::move(signingProfile);
  if (signingProfileValue) {
    std::string value = *signingProfileValue;
    // Commas go before the trim, or a blank next to one would survive: ", 5" becomes " 5" and then
    // "5". A value of only commas and blanks, such as " , ", ends as an empty text, which is still
    // sent.
    value.erase(std::remove(value.begin(), value.end(), ','), value.end());
    // Blanks only: a line break is the service's to refuse.
    const auto first = value.find_first_not_of(" \t");
    const auto last = value.find_last_not_of(" \t");
    members["signingProfileValue"] = first == std::string::npos ? "" : value.substr(first, last - first + 1);
  }
  Weak weak = screen;
  send("/credentials/upgrade/request", serviceBody(members),
       handingOnEveryReply("UpgradeCertHandler.upgradeRequest", weak, std::move(completion),
                           Unanswered::connectionFailure,
                           {refusesTheSession, reauthCredentialsUpgradeRequest, retryUpgradeRequest,
                            [](const Weak& shown, const ServiceOutcome& outcome, int64_t code) {
                              // 3224 closes with the backward push; the other refusals close
                              // without it.
                              closeWith(shown, descriptionOf(outcome), /*back=*/code == 3224);
                            }}),
       upgradeSession(ServiceSession::Callback::main));
}

void UpgradeCertHandler::upgradeResponse(const Screen& screen, std::string requestID, std::string authSignature,
                                         std::string assignKeySignature, std::optional<std::string> pkiSimPin,
                                         Completion<JSON> completion) {
  // Asked for before anything is built or sent, so a missing code leaves the service untouched.
  auto otp = currentOTP();
  if (!otp) return completion.abandon("no one-time code: nothing is sent");
  JSON body = JSON::object();
  // An empty PIN is treated like an absent one, and so is an empty `assignKeySignature` below: the
  // member is left out.
  if (pkiSimPin && !pkiSimPin->empty()) body["pkiSimPin"] = *pkiSimPin;
  body["requestID"] = std::move(requestID);
  body["lang"] = currentLanguageCode();
  body["authSignature"] = std::move(authSignature);
  if (!assignKeySignature.empty()) body["assignKeySignature"] = std::move(assignKeySignature);
  body["otp"] = std::move(*otp);
  Weak weak = screen;
  send("/credentials/upgrade/response", body,
       Completion<ServiceOutcome>("UpgradeCertHandler.upgradeResponse",
                                  [weak, completion = std::move(completion)](ServiceOutcome outcome) mutable {
                                    // A body is enough here, whatever the HTTP status, so an error
                                    // reply with a JSON object still reaches the code handling.
                                    if (!answered(outcome, completion, weak, Answer::withBody,
                                                  Unanswered::connectionFailure))
                                      return;
                                    // The completion sees the reply before `handleUpgradeResponse`
                                    // closes or changes the screen.
                                    completion(*outcome.reply);
                                    shared()->handleUpgradeResponse(weak, outcome);
                                  }),
       upgradeSession(ServiceSession::Callback::main, 120));
}

void UpgradeCertHandler::handleUpgradeResponse(const std::weak_ptr<UIViewController>& weak,
                                               const ServiceOutcome& outcome) {
  const JSON& reply = *outcome.reply;
  // Done for refused replies too, and before any branch, so it is in place when the 3243 branch
  // goes on to `sendAuthorizeKeySignature`, which asks for a one-time code again.
  storeOtpEncrypted(stringField(reply, "otpEncrypted").value_or(""));
  // Each reply overwrites the order, with an empty text when it names none. `showOrderInformation`
  // reads it for 3063.
  orderUUID = stringField(reply, "orderUUID").value_or("");
  // Kept local at first: the member changes only for 3063 and 3243, so the other outcomes leave
  // the earlier response ID in place.
  const std::string replyResponseID = stringField(reply, "responseID").value_or("");
  // A failed signing leaves the previous `authorizeKeySignature` in the member, and this flag is
  // what keeps the 3243 branch from sending it.
  bool signedChallenge = true;
  if (auto challenge = objectField(reply, "authorizeKeyData")) {
    auto signature = signWithDeviceKey(VexaAuthData(*challenge));
    if (signature)
      authorizeKeySignature = std::move(*signature);
    else
      signedChallenge = false;
  }
  // Tested only now, so the members above are stored even when the screen has closed.
  auto shown = weak.lock();
  if (!shown) return;
  // A reply without a result is no confirmation.
  if (!outcome.error) return finishConfirmation(weak, 2, "");
  const int64_t code = *outcome.error;
  if (code == 0) return finishConfirmation(weak, 0, "");
  if (refusesTheSession(code)) {
    // Renewed at once and sent again; the same refusal again soon after opens the login screen.
    return renewSessionAtOnce(OperationKey::credentials_upgrade_response, *shown, retryUpgradeResponse(weak));
  }
  // The upgrade goes on as an order: the confirmation and the screen that presented it give way to
  // the order screen.
  if (code == 3063) {
    hideSpinner(*shown);
    responseID = replyResponseID;
    return showOrderInformation(shown);
  }
  // Not a success here, although `renewRequest` treats the same code like 0 and only hides the
  // spinner.
  if (code == 3074) return finishConfirmation(weak, 2, "");
  if (code == 3243) {
    // A challenge that cannot be signed cannot be answered: the upgrade ends not done.
    if (!signedChallenge) return finishConfirmation(weak, 2, "");
    // Must be set before the call, which sends it as its "requestID".
    responseID = replyResponseID;
    return sendAuthorizeKeySignature(shown);
  }
  hideSpinner(*shown);
  // The confirmation screen shows the failure itself and stays. Any other screen closes, and its
  // presenter shows the description.
  if (dynamic_cast<InfoCertAC*>(shown.get())) return finishConfirmation(weak, 2, "");
  Weak below = shown->presentingViewController();
  shown->dismiss(/*animated=*/false, [below, description = descriptionOf(outcome)] {
    auto presenter = below.lock();
    if (!presenter) return;
    if (presenter->view()) makeToast(*presenter->view(), description, HRToastConfig{});
    // The details are loaded again only when the screen below is the certificate's own.
    if (auto detail = std::dynamic_pointer_cast<CertificateInfo>(presenter)) detail->loadCredentialInfo();
  });
}

void UpgradeCertHandler::sendAuthorizeKeySignature(const Screen& screen) {
  auto otp = currentOTP();
  // There is no completion to abandon on this path, so the stop is only logged.
  if (!otp) return log("KORVANE_PELLIX/UpgradeCertHandler-sendAuthorizeKeySignature: no one-time code", LogLevel::info);
  // The service's "responseID" from the previous step becomes the "requestID" of this one, next to
  // the signature that `handleUpgradeResponse` made.
  JSON body{{"requestID", responseID},
            {"lang", currentLanguageCode()},
            {"authorizeKeySignature", authorizeKeySignature},
            {"otp", std::move(*otp)},
            {"certificates", "single"}};
  Weak weak = screen;
  send("/credentials/sendAuthorizeKeySignature", body,
       Completion<ServiceOutcome>("UpgradeCertHandler.sendAuthorizeKeySignature",
                                  [weak](ServiceOutcome outcome) {
                                    if (!outcome.replied() || !outcome.data) return showConnectionFailure(weak);
                                    if (!outcome.reply || !outcome.error || !outcome.errorDescription) return;
                                    // The handler runs on the session queue, while the handler's
                                    // members and the screen are used on the main queue, as in
                                    // `handleUpgradeResponse`.
                                    DispatchQueue::main().async([weak, outcome = std::move(outcome)] {
                                      auto self = shared();
                                      const JSON& reply = *outcome.reply;
                                      self->orderUUID = stringField(reply, "orderUUID").value_or("");
                                      const std::string replyResponseID = stringField(reply, "responseID").value_or("");
                                      auto shown = weak.lock();
                                      const int64_t code = *outcome.error;
                                      if (code == 0) {
                                        auto certificates = textList(reply, "certificates");
                                        // Comes before the test for the screen, so issued
                                        // certificates are recorded under the ICCID even if the
                                        // user has left. Without an ICCID, or with a list that is
                                        // not all texts, nothing is recorded but the upgrade still
                                        // ends as done.
                                        if (!self->iccidString.empty() && certificates)
                                          for (const auto& certificate : *certificates)
                                            DatabaseHelper::shared()->insertToIccid(self->iccidString, certificate);
                                        self->responseID = replyResponseID;
                                        return finishConfirmation(weak, 0, "");
                                      }
                                      if (!shown) return;
                                      hideSpinner(*shown);
                                      // 3000 is not renewed here; it falls through to the last
                                      // line and ends the confirmation with its description.
                                      if (refusesTheToken(code))
                                        return renewSessionAtOnce(OperationKey::cre_upgrade_sendAuthorizeSignature,
                                                                  *shown, retryAuthorizeKeySignature(weak));
                                      if (code == 3063) {
                                        // Stored only for success and for an order. After a token
                                        // refusal the old value must stay, because the retry sends
                                        // it again.
                                        self->responseID = replyResponseID;
                                        return self->showOrderInformation(shown);
                                      }
                                      finishConfirmation(weak, 2, *outcome.errorDescription);
                                    });
                                  }),
       upgradeSession(ServiceSession::Callback::sessionQueue));
}

void UpgradeCertHandler::showOrderInformation(const Screen& screen) {
  Weak weak = screen;
  // The order is copied into the closure, since a later reply may overwrite the member before both
  // dismissals have finished.
  DispatchQueue::main().async([weak, order = orderUUID] {
    auto shown = weak.lock();
    if (!shown) return;
    hideSpinner(*shown);
    // Two screens close, one after the other: `shown`, then the one that presented it. Each step
    // waits in the completion of the previous dismissal, and the order opens over the third screen
    // down.
    Weak above = shown->presentingViewController();
    shown->dismiss(/*animated=*/false, [above, order] {
      auto presenter = above.lock();
      if (!presenter) return;
      // Read before this second dismissal, for the same reason: afterwards only the screen below
      // is needed.
      Weak below = presenter->presentingViewController();
      presenter->dismiss(/*animated=*/false, [below, order] { presentOrder(below.lock(), order); });
    });
  });
}

void UpgradeCertHandler::presentOrder(const Screen& below, const std::string& order) {
  // `below` is null when the presenter had no presenter of its own or that screen has gone; the
  // order is then not shown.
  if (!below) return;
  auto screen = UIViewController::make<OrderInformation>();
  // Set before the screen is presented, so it is there when the screen first appears.
  screen->orderUUID_string = order;
  animateTransitionFromRight(*below);
  presentOverFullScreen(*below, screen);
}

// MARK: The renewal

void UpgradeCertHandler::renewRequest(int64_t credentialID, std::string requestID, std::string certificateProfile,
                                      std::string signingProfile, std::optional<std::string> signingProfileValue,
                                      const Screen& screen, Completion<JSON> completion) {
  JSON body{{"requestID", std::move(requestID)},
            {"lang", currentLanguageCode()},
            {"credentialID", std::to_string(credentialID)},
            {"certificateProfile", std::move(certificateProfile)},
            {"signingProfile", std::move(signingProfile)}};
  // Sent exactly as given, without the comma removal and trimming that `upgradeRequest` does.
  if (signingProfileValue) body["signingProfileValue"] = *signingProfileValue;
  Weak weak = screen;
  send("/credentials/renew/request", body,
       Completion<ServiceOutcome>("UpgradeCertHandler.renewRequest",
                                  [weak, completion = std::move(completion)](ServiceOutcome outcome) mutable {
                                    if (!answered(outcome, completion, weak, Answer::withBody,
                                                  Unanswered::connectionFailure))
                                      return;
                                    // Runs on the session queue, so a completion that touches the
                                    // screen has to move to the main queue itself.
                                    completion(*outcome.reply);
                                    const int64_t code = outcome.error.value_or(-1);
                                    // Both codes leave the screen open; what follows is up to the
                                    // completion, which already has the reply.
                                    if (code == 0 || code == 3074)
                                      return onScreen(weak, [](UIViewController& shown) { hideSpinner(shown); });
                                    if (refusesTheSession(code))
                                      return onScreen(weak, [weak](UIViewController& shown) {
                                        // The gate is called inside `onScreen` because this
                                        // handler is not on the main queue, which
                                        // `reauthenticates` expects.
                                        reauthCredentialsRenewRequest(shown, retryRenewRequest(weak));
                                      });
                                    // 3051 keeps the renewal screen open under its message, while
                                    // the refusals after it close the screen.
                                    if (code == 3051) return showReplyMessage(weak, descriptionOf(outcome));
                                    closeWith(weak, descriptionOf(outcome), /*back=*/code == 3224);
                                  }),
       upgradeSession(ServiceSession::Callback::sessionQueue));
}

// MARK: The catalogue

void UpgradeCertHandler::getSigningProfiles(const Screen& screen,
                                            Completion<int64_t, std::string, std::vector<JSON>> completion) {
  Weak weak = screen;
  send("/systems/getSigningProfiles", serviceBody({}, RequestIDForm::leadingBlank),
       Completion<ServiceOutcome>(
           "UpgradeCertHandler.getSigningProfiles",
           [weak, completion = std::move(completion)](ServiceOutcome outcome) mutable {
             // The screen closes without an answer of 200, and the connection failure shows on the
             // screen below.
             if (!answered(outcome, completion, weak, Answer::status200, Unanswered::screenCloses)) return;
             const int64_t code = outcome.error.value_or(-1);
             // The completion runs only for code 0, so its first argument is always 0. The
             // profiles may be the single empty object of `profileObjects`.
             if (code == 0) return completion(0, descriptionOf(outcome), profileObjects(*outcome.reply));
             completion.abandon("the signing profiles were refused");
             // 3000 is a refusal like any other here.
             if (reauthenticates(weak, code, refusesTheToken, reauthSystemsGetSigningProfiles, retrySigningProfiles))
               return;
             closeWith(weak, descriptionOf(outcome));
           }),
       upgradeSession(ServiceSession::Callback::main));
}

void UpgradeCertHandler::getSigningProfilesForRenew(const Screen& screen, Completion<JSON> completion) {
  Weak weak = screen;
  send("/systems/getSigningProfiles", serviceBody({}, RequestIDForm::leadingBlank),
       handingOnEveryReply("UpgradeCertHandler.getSigningProfilesForRenew", weak, std::move(completion),
                           Unanswered::screenCloses,
                           {refusesTheToken, reauthSystemsGetSigningProfilesForRenew, retrySigningProfilesForRenew,
                            [](const Weak& shown, const ServiceOutcome& outcome, int64_t) {
                              closeWith(shown, descriptionOf(outcome));
                            }}),
       upgradeSession(ServiceSession::Callback::main));
}

void UpgradeCertHandler::getCertificateProfiles(const Screen& screen, std::string caName, Completion<JSON> completion) {
  Weak weak = screen;
  send("/systems/getCertificateProfiles", serviceBody({{"caName", std::move(caName)}}, RequestIDForm::leadingBlank),
       handingOnEveryReply("UpgradeCertHandler.getCertificateProfiles", weak, std::move(completion),
                           Unanswered::connectionFailure,
                           {refusesTheToken, reauthSystemsGetCertificateProfiles, retryCertificateProfiles,
                            [](const Weak& shown, const ServiceOutcome& outcome, int64_t) {
                              showReplyMessage(shown, descriptionOf(outcome));
                            }}),
       upgradeSession(ServiceSession::Callback::main));
}

void UpgradeCertHandler::getCertificateAuthorities(const Screen& screen, Completion<JSON> completion) {
  Weak weak = screen;
  // Shown by the call itself, so a retry from `retryUpgradeGetCA` gets its spinner too, without
  // help from the screen.
  onScreen(weak, [](UIViewController& shown) { showSpinner(shown); });
  send("/systems/getCertificateAuthorities", serviceBody({{"certificates", "none"}}, RequestIDForm::leadingBlank),
       Completion<ServiceOutcome>("UpgradeCertHandler.getCertificateAuthorities",
                                  [weak, completion = std::move(completion)](ServiceOutcome outcome) mutable {
                                    // Does not go through `answered`: any HTTP status will do, and
                                    // a body that is JSON but no object is still accepted below.
                                    if (!outcome.replied()) {
                                      showConnectionFailure(weak);
                                      return completion.abandon("no reply: the connection failure shows");
                                    }
                                    if (!outcome.data) return completion.abandon("a reply without a body");
                                    auto decoded = JSONSerialization::jsonObject(*outcome.data,
                                                                                 JSONReadingOptions::fragmentsAllowed);
                                    if (!decoded) return completion.abandon("a reply that is no JSON");
                                    // A bare value or an array becomes an empty object. A body of
                                    // `[]` thus reads as code 0, and the completion gets `{}`.
                                    JSON reply = decoded->is_object() ? std::move(*decoded) : JSON::object();
                                    // The code and description are read before the next step moves
                                    // `reply` away.
                                    const int64_t code = integerField(reply, "error").value_or(0);
                                    const std::string description = stringField(reply, "errorDescription").value_or("");
                                    // Refused replies reach the completion as well, and on the
                                    // session queue. `reloadRenewalAuthorities` relies on being
                                    // called whatever the code.
                                    completion(std::move(reply));
                                    if (code == 0) return;
                                    // 3000 is renewed here too, unlike in the other catalogue
                                    // calls.
                                    if (refusesTheSession(code))
                                      return onScreen(weak, [weak](UIViewController& shown) {
                                        hideSpinner(shown);
                                        reauthUpgradeGetCA(shown, retryUpgradeGetCA(weak));
                                      });
                                    // The screen stays open, with the description as a toast.
                                    showReplyMessage(weak, description);
                                  }),
       upgradeSession(ServiceSession::Callback::sessionQueue));
}
