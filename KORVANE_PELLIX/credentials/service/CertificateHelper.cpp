/*
 * Sends the credential calls to the service and hands the outcomes back to the screens. A public
 * method builds a JSON body and a fixed `Operation`, and `send` shows the spinner if asked, adds
 * the access token and makes the call on the thread the operation names. The handler then
 * completes or abandons the caller's completion and queues any spinner or toast work on the main
 * queue. Most calls pass the reply on as raw bytes; `credentialInfo` decodes it and routes it by
 * its error code. Screens are held weakly throughout, so a call can outlive the screen that
 * started it.
 */
#include "KORVANE_PELLIX/credentials/service/CertificateHelper.h"

#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/RequestIdentifier.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIViewController.h"
#include "platform/urlloading/URLResponse.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

using Screen = std::weak_ptr<UIViewController>;
using Reply = CertificateHelper::Reply;

/// Where the steps of an operation run: all queued on the main queue, only the spinner queued
/// there, or all on the caller's thread.
enum class Thread { main, spinnerOnMain, caller };

/// What a reply, or the lack of one, does besides reaching the completion:
/// A: the spinner hidden either way; no reply: the failure toast and the error's line first.
/// B: a reply leaves the spinner to the caller; no reply as A.
/// C: a reply leaves the spinner to the caller; no reply: spinner hidden, toast, no completion.
enum class Behaviour { A, B, C };

// The fixed traits of one call. `label` names the completion made for it, and `path` is copied
// into the sending closure.
struct Operation {
  const char* label;
  const char* path;
  Thread thread;
  // Governs the showing only. Hiding is decided by the `Behaviour` of the reply, so the two have
  // to be chosen together.
  bool spinner;
};

/// `work` with the screen, queued on the main queue; nothing when the screen is gone by then.
void onScreen(const Screen& screen, std::function<void(UIViewController&)> work) {
  // The screen is locked when the block runs, not when it is queued, so waiting work does not keep
  // a closed screen alive.
  DispatchQueue::main().async([screen, work = std::move(work)] {
    if (auto controller = screen.lock()) work(*controller);
  });
}

// The main queue runs its blocks in order, so a hide queued after a reply comes after the show
// that was queued before the call.
void hideSpinnerOn(const Screen& screen) {
  onScreen(screen, [](UIViewController& controller) { hideSpinner(controller); });
}

// The text is taken out of `outcome` before queueing, since the reference may no longer be valid
// when the block runs. The log line is written even if the screen has gone; the spinner and the
// toast need the screen.
void failOn(const Screen& screen, bool logged, const ServiceOutcome& outcome) {
  std::string why = outcome.transportError ? outcome.transportError->localizedDescription : "no reply";
  DispatchQueue::main().async([screen, logged, why = std::move(why)] {
    if (logged) log(why, LogLevel::error);
    if (auto controller = screen.lock()) {
      hideSpinner(*controller);
      showServerFailure(*controller, 0);
    }
  });
}

/// The completion of one call, read by `behaviour`.
Completion<ServiceOutcome> replyBy(Behaviour behaviour, const Operation& operation, Screen screen, Reply completion) {
  return Completion<ServiceOutcome>(
      operation.label,
      [behaviour, screen = std::move(screen), completion = std::move(completion)](ServiceOutcome outcome) mutable {
        // Tested first, because a call that never left is neither a reply nor a failed transfer:
        // the completion is abandoned with the reason and no failure toast is shown.
        if (outcome.kind == ServiceOutcome::Kind::notSent) return completion.abandon(outcome.notSentReason);
        if (outcome.replied()) {
          // The hide is merely queued while the completion is called directly, so the completion
          // must not count on the spinner being gone.
          if (behaviour == Behaviour::A) hideSpinnerOn(screen);
          // A reply without a body arrives as empty data, which leaves `std::nullopt` to mean that
          // no reply came.
          return completion(outcome.data.value_or(Data{}));
        }
        failOn(screen, /*logged=*/true, outcome);
        completion(std::nullopt);
      });
}

// Separate from `replyBy` because this completion takes plain bytes and has no value for "no
// reply". Without a reply it is therefore abandoned, and the user sees the toast.
Completion<ServiceOutcome> replyC(const Operation& operation, Screen screen, Completion<Data> completion) {
  return Completion<ServiceOutcome>(operation.label, [screen = std::move(screen), completion = std::move(completion)](
                                                         ServiceOutcome outcome) mutable {
    if (outcome.kind == ServiceOutcome::Kind::notSent) return completion.abandon(outcome.notSentReason);
    if (outcome.replied()) return completion(outcome.data.value_or(Data{}));
    failOn(screen, /*logged=*/false, outcome);
    completion.abandon("no reply: only the failure toast");
  });
}

/// The steps of every operation: the spinner, the body signed with the access token of this
/// moment, one session for the call.
void send(const Operation& operation, const Screen& screen, JSON body, Completion<ServiceOutcome> handler) {
  // The token is read when this closure runs. Under `Thread::main` that is the later main-queue
  // turn, whereas the body, with its identifier and language, was fixed when the public method was
  // called.
  auto run = [path = std::string(operation.path), body = std::move(body)](Completion<ServiceOutcome> handler) {
    callService(path, body, ServiceAuth::accessToken(SecurityToken::shared()->accessToken),
                ServiceTrust::pinned(std::static_pointer_cast<PinningSSLDelegate>(CertificateHelper::shared())),
                std::move(handler), ServiceSession::onSessionQueue());
  };
  const bool spinner = operation.spinner;
  switch (operation.thread) {
    case Thread::main: {
      // The handler is shared with the block and moved out when the block runs, so queueing needs
      // no copy of it. It can be used just once.
      auto held = std::make_shared<Completion<ServiceOutcome>>(std::move(handler));
      DispatchQueue::main().async([screen, spinner, run = std::move(run), held] {
        // Spinner and call share one block, so the spinner is up before the call starts. If the
        // screen has closed meanwhile, the call is still made.
        if (auto controller = screen.lock(); controller && spinner) showSpinner(*controller);
        run(std::move(*held));
      });
      return;
    }
    case Thread::spinnerOnMain:
      // The call may leave before the spinner appears, as it does not wait for the main queue. The
      // order still holds, because a hide is queued after the reply and so behind this show.
      if (spinner) onScreen(screen, [](UIViewController& controller) { showSpinner(controller); });
      return run(std::move(handler));
    case Thread::caller: return run(std::move(handler));
  }
}

// Turns "abc" into " abc". Not every body uses it: the passphrase and e-mail calls send their
// identifier bare, so check the call before changing either form.
std::string withBlank(const std::string& identifier) { return " " + identifier; }

// Undoes the grouping of a count typed in a text field: "1,500" becomes "1500".
std::string withoutCommas(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  return text;
}

// Both ends of the range count, and it adjoins the next one without overlap: 3210 still leads to
// re-authentication, while 3211 ends the activation.
bool refusesTheSession(int64_t code) { return code == 3000 || (code >= 3208 && code <= 3210); }
bool endsTheActivation(int64_t code) { return code >= 3211 && code <= 3213; }

/// The reply of "/credentials/info" routed by its result, on the main queue.
void routeCredentialInfo(const Screen& screen, JSON reply, int64_t code, std::string description,
                         Completion<JSON> completion) {
  // Locked once and kept for the whole routing, so the screen cannot disappear between the checks
  // below.
  auto controller = screen.lock();
  // Success completes even when the screen has closed; just the spinner depends on it.
  if (code == 0) {
    if (controller) hideSpinner(*controller);
    return completion(std::move(reply));
  }
  if (refusesTheSession(code)) {
    // Re-authentication needs a screen to start from, so without one the completion is abandoned
    // rather than left waiting.
    if (!controller) return completion.abandon("the information screen is gone: no re-authentication");
    hideSpinner(*controller);
    // The gate lets a retry go that it does not run; the relay abandons the completion with it.
    auto retry = relay<>("CertificateHelper.retryCredentialInfo", std::move(completion),
                         [reply = std::move(reply)](Completion<JSON>& done) mutable {
                           CertificateHelper::retryCredentialInfo(std::move(done), std::move(reply));
                         });
    // The completion now belongs to the retry, so nothing here may call it any more.
    return reauthCredentialsInfo(*controller, std::move(retry));
  }
  if (endsTheActivation(code)) {
    // Reached with or without a screen, so `controller` may be null here. The completion is
    // abandoned, and the caller gets no reply to act on.
    resetActivationState(controller, std::move(description));
    return completion.abandon("the device's activation ended: no completion");
  }
  // From here on the code is an ordinary error. The caller receives the reply in either case, and
  // a screen that is still there is closed first.
  if (!controller) return completion(std::move(reply));
  hideSpinner(*controller);
  // Taken before the dismissal, since a dismissed controller no longer has a presenter to ask.
  // Held weakly, as the screen below may itself close before the toast is due.
  std::weak_ptr<UIViewController> below = controller->presentingViewController();
  dismissFromLeft(*controller, [below, description = std::move(description)] {
    auto presenter = below.lock();
    if (presenter && presenter->view()) makeToast(*presenter->view(), description, HRToastConfig{});
  });
  // Called outside the dismissal's callback, so the caller must not assume that the toast has been
  // shown yet.
  completion(std::move(reply));
}

}  // namespace

std::shared_ptr<CertificateHelper> CertificateHelper::shared() {
  return Environment::current().shared<CertificateHelper>([] { return std::make_shared<CertificateHelper>(); });
}

// Uses its own handler instead of `replyBy`, because the reply has to be decoded before it can be
// routed. Until the decoding succeeds, every failure abandons the completion. A reply with "error"
// 3209, for example, passes the decoding, reaches `routeCredentialInfo` with that code and goes to
// the re-authentication gate.
void CertificateHelper::credentialInfo(const Screen& controller, int64_t credentialID, Completion<JSON> completion) {
  static constexpr Operation operation{"CertificateHelper.credentialInfo", "/credentials/info", Thread::main, true};
  // The credential's number and both flags go out as texts here, while `credentialList` sends its
  // flag as a Boolean.
  JSON body{{"requestID", withBlank(requestIdentifier())},
            {"credentialID", std::to_string(credentialID)},
            {"lang", currentLanguageCode()},
            {"certificates", "single"},
            {"certInfo", "true"},
            {"authInfo", "true"}};
  // A copy of the weak pointer, because the handler runs after the caller's reference may have
  // ended.
  std::weak_ptr<UIViewController> screen = controller;
  auto handler = Completion<ServiceOutcome>(
      operation.label, [screen, completion = std::move(completion)](ServiceOutcome outcome) mutable {
        if (outcome.kind == ServiceOutcome::Kind::notSent) return completion.abandon(outcome.notSentReason);
        if (!outcome.replied()) {
          const auto& error = outcome.transportError;
          log("[" + std::to_string(error ? error->code : 0) + "] " + (error ? error->localizedDescription : ""),
              LogLevel::error);
          return completion.abandon("no reply: the spinner stays to its time-out");
        }
        if (!outcome.data) {
          log("[" + std::to_string(outcome.httpStatus) + "] " + HTTPURLResponse::localizedString(outcome.httpStatus),
              LogLevel::info);
          return completion.abandon("a reply without a body: the spinner stays to its time-out");
        }
        std::string why;
        auto decoded = JSONSerialization::jsonObject(*outcome.data, JSONReadingOptions::fragmentsAllowed, &why);
        if (!decoded) {
          log(why, LogLevel::error);
          return completion.abandon("a reply that is no JSON: the spinner stays to its time-out");
        }
        // Fragments are allowed above, so a bare value such as 5 decodes as well. It is replaced
        // by an empty object, whose missing "error" reads as 0 and takes the success route.
        JSON reply = decoded->is_object() ? std::move(*decoded) : JSON::object();
        const int64_t code = integerField(reply, "error").value_or(0);
        std::string description = stringField(reply, "errorDescription").value_or("");
        auto held = std::make_shared<Completion<JSON>>(std::move(completion));
        auto object = std::make_shared<JSON>(std::move(reply));
        // Routing touches screens, so it moves to the main queue; the completion and the reply
        // travel in shared pointers and are moved out there.
        DispatchQueue::main().async([screen, object, code, description = std::move(description), held] {
          routeCredentialInfo(screen, std::move(*object), code, description, std::move(*held));
        });
      });
  send(operation, screen, std::move(body), std::move(handler));
}

// Runs after re-authentication. The completion receives the reply passed in, the one that was
// refused, and not whatever the reload brings.
void CertificateHelper::retryCredentialInfo(Completion<JSON> completion, JSON reply) {
  auto held = std::make_shared<Completion<JSON>>(std::move(completion));
  auto object = std::make_shared<JSON>(std::move(reply));
  DispatchQueue::main().async([held, object] {
    // The topmost screen is looked up anew, since it may have changed during re-authentication. If
    // it is not a `CertificateInfo`, nothing is reloaded, but the completion is still called.
    auto root = keyWindowRootViewController();
    auto top = root ? topmostViewController(root) : nullptr;
    if (auto detail = std::dynamic_pointer_cast<CertificateInfo>(top)) detail->loadCredentialInfo();
    (*held)(std::move(*object));
  });
}

// The kind of `input` picks the key: the integer 42 is sent as "credentialID", the text "AB12" as
// "thumbprint". With neither, the body stays an empty object and is still sent. Without a reply
// the completion is abandoned, as `replyC` does.
void CertificateHelper::parseX509(const Screen& controller, std::optional<JSON> input, Completion<Data> completion) {
  static constexpr Operation operation{"CertificateHelper.parseX509", "/utilities/x509/parse", Thread::spinnerOnMain,
                                       true};
  JSON body = JSON::object();
  if (input && integerValue(*input)) {
    body = JSON{{"requestID", withBlank(requestIdentifier())},
                {"lang", currentLanguageCode()},
                {"credentialID", *integerValue(*input)}};
  } else if (input && stringValue(*input)) {
    body = JSON{{"requestID", withBlank(requestIdentifier())},
                {"lang", currentLanguageCode()},
                {"thumbprint", *stringValue(*input)}};
  }
  send(operation, controller, std::move(body), replyC(operation, controller, std::move(completion)));
}

// After a reply the spinner stays up and the caller has to hide it; here it is hidden just when no
// reply comes.
void CertificateHelper::changePassphrase(const Screen& controller, int64_t credentialID, std::string oldPassphrase,
                                         std::string newPassphrase, Reply completion) {
  static constexpr Operation operation{"CertificateHelper.changePassphrase", "/credentials/changePassphrase",
                                       Thread::main, true};
  JSON body{{"requestID", requestIdentifier()},
            {"lang", currentLanguageCode()},
            {"oldPassphrase", std::move(oldPassphrase)},
            {"newPassphrase", std::move(newPassphrase)},
            {"credentialID", credentialID}};
  send(operation, controller, std::move(body), replyBy(Behaviour::B, operation, controller, std::move(completion)));
}

// Runs wholly on the caller's thread and shows no spinner, so a caller that wants one shows it,
// and hides it after a reply.
void CertificateHelper::changeRequest(const Screen& controller, int64_t credentialID, std::string scal,
                                      std::string multisign, Reply completion) {
  static constexpr Operation operation{"CertificateHelper.changeRequest", "/credentials/change/request", Thread::caller,
                                       false};
  // Both settings are sent together inside "change", so the caller passes the current value of the
  // one it leaves alone. The count may come grouped, as its commas are removed here.
  JSON body{{"requestID", withBlank(requestIdentifier())},
            {"lang", currentLanguageCode()},
            {"credentialID", std::to_string(credentialID)},
            {"change", JSON{{"SCAL", std::move(scal)}, {"multisign", withoutCommas(std::move(multisign))}}}};
  send(operation, controller, std::move(body), replyBy(Behaviour::B, operation, controller, std::move(completion)));
}

// Second step of a change: the identifier sent is the caller's `responseID`, with the leading
// blank, instead of a new one.
void CertificateHelper::changeResponse(const Screen& controller, int64_t credentialID, std::string responseID,
                                       std::string authSignature, std::string otp, Reply completion) {
  static constexpr Operation operation{"CertificateHelper.changeResponse", "/credentials/change/response",
                                       Thread::spinnerOnMain, true};
  JSON body{{"requestID", withBlank(responseID)},
            {"lang", currentLanguageCode()},
            {"credentialID", credentialID},
            {"authSignature", std::move(authSignature)},
            {"otp", std::move(otp)}};
  send(operation, controller, std::move(body), replyBy(Behaviour::A, operation, controller, std::move(completion)));
}

// Shares its path with `changeEmailConfirm`; "requestType" tells the two steps apart.
void CertificateHelper::changeEmailRequest(const Screen& controller, int64_t credentialID, std::string newEmail,
                                           Reply completion) {
  static constexpr Operation operation{"CertificateHelper.changeEmailRequest", "/credentials/changeEmail", Thread::main,
                                       true};
  JSON body{{"requestID", requestIdentifier()},
            {"lang", currentLanguageCode()},
            {"newEmail", std::move(newEmail)},
            {"credentialID", credentialID},
            {"requestType", "request"}};
  send(operation, controller, std::move(body), replyBy(Behaviour::A, operation, controller, std::move(completion)));
}

// Carries the codes for the old and the new address in one body, under the `responseID` handed in
// and sent without a blank.
void CertificateHelper::changeEmailConfirm(const Screen& controller, std::string otpOldEmail, std::string otpNewEmail,
                                           std::string responseID, int64_t credentialID, Reply completion) {
  static constexpr Operation operation{"CertificateHelper.changeEmailConfirm", "/credentials/changeEmail", Thread::main,
                                       true};
  JSON body{
      {"requestID", std::move(responseID)},    {"lang", currentLanguageCode()}, {"otpOldEmail", std::move(otpOldEmail)},
      {"otpNewEmail", std::move(otpNewEmail)}, {"requestType", "confirm"},      {"credentialID", credentialID}};
  send(operation, controller, std::move(body), replyBy(Behaviour::A, operation, controller, std::move(completion)));
}

// The completion gets undecoded bytes; `CertificateAuthorities` reads the names once they are
// decoded.
void CertificateHelper::getCertificateAuthorities(const Screen& controller, Reply completion) {
  static constexpr Operation operation{"CertificateHelper.getCertificateAuthorities",
                                       "/systems/getCertificateAuthorities", Thread::spinnerOnMain, true};
  JSON body{{"requestID", withBlank(requestIdentifier())}, {"lang", currentLanguageCode()}, {"certificates", "none"}};
  send(operation, controller, std::move(body), replyBy(Behaviour::A, operation, controller, std::move(completion)));
}

// Sends `body` exactly as given. Nothing is added to it, so the caller must put in the identifier
// and the language that the other methods supply themselves.
void CertificateHelper::sendActivationCode(const Screen& controller, JSON body, Reply completion) {
  static constexpr Operation operation{"CertificateHelper.sendActivationCode", "/credentials/sendActivationCode",
                                       Thread::main, true};
  send(operation, controller, std::move(body), replyBy(Behaviour::A, operation, controller, std::move(completion)));
}

// Shows no spinner, yet a reply still queues a hide, which ends one the caller may have put up.
void CertificateHelper::activateRequest(const Screen& controller, int64_t credentialID, Reply completion) {
  static constexpr Operation operation{"CertificateHelper.activateRequest", "/credentials/activate/request",
                                       Thread::main, false};
  JSON body{
      {"requestID", withBlank(requestIdentifier())}, {"lang", currentLanguageCode()}, {"credentialID", credentialID}};
  send(operation, controller, std::move(body), replyBy(Behaviour::A, operation, controller, std::move(completion)));
}

// Makes a new identifier, unlike `changeResponse`, which sends the caller's `responseID`.
void CertificateHelper::activateResponse(const Screen& controller, int64_t credentialID, std::string authSignature,
                                         std::string otp, Reply completion) {
  static constexpr Operation operation{"CertificateHelper.activateResponse", "/credentials/activate/response",
                                       Thread::main, true};
  JSON body{{"requestID", withBlank(requestIdentifier())},
            {"lang", currentLanguageCode()},
            {"credentialID", credentialID},
            {"authSignature", std::move(authSignature)},
            {"otp", std::move(otp)}};
  send(operation, controller, std::move(body), replyBy(Behaviour::A, operation, controller, std::move(completion)));
}

void CertificateHelper::credentialList(const Screen& controller, Reply completion) {
  static constexpr Operation operation{"CertificateHelper.credentialList", "/credentials/list", Thread::spinnerOnMain,
                                       true};
  // Queued ahead of the spinner, so the line is logged before the spinner shows, though the call
  // itself may start earlier.
  DispatchQueue::main().async(
      [] { log("KORVANE_PELLIX/CertificateHelper-credentialList(controller:completion:) Did begin", LogLevel::info); });
  JSON body{{"requestID", withBlank(requestIdentifier())}, {"lang", currentLanguageCode()}, {"certInfo", true}};
  send(operation, controller, std::move(body), replyBy(Behaviour::A, operation, controller, std::move(completion)));
}

// First of two steps on one path. It sends no passphrase, just the credential and "request" as the
// type.
void CertificateHelper::resetPassphraseRequest(const Screen& controller, int64_t credentialID, Reply completion) {
  static constexpr Operation operation{"CertificateHelper.resetPassphraseRequest", "/credentials/resetPassphrase",
                                       Thread::main, true};
  JSON body{{"requestID", requestIdentifier()},
            {"lang", currentLanguageCode()},
            {"requestType", "request"},
            {"credentialID", credentialID}};
  send(operation, controller, std::move(body), replyBy(Behaviour::A, operation, controller, std::move(completion)));
}

// Takes the authorization code where `changePassphrase` takes the old passphrase. The `responseID`
// goes out as handed in, without a leading blank.
void CertificateHelper::resetPassphraseConfirm(const Screen& controller, int64_t credentialID, std::string responseID,
                                               std::string authorizeCode, std::string newPassphrase, Reply completion) {
  static constexpr Operation operation{"CertificateHelper.resetPassphraseConfirm", "/credentials/resetPassphrase",
                                       Thread::main, true};
  JSON body{{"requestID", std::move(responseID)},
            {"requestType", "confirm"},
            {"credentialID", credentialID},
            {"authorizeCode", std::move(authorizeCode)},
            {"newPassphrase", std::move(newPassphrase)},
            {"lang", currentLanguageCode()}};
  send(operation, controller, std::move(body), replyBy(Behaviour::A, operation, controller, std::move(completion)));
}
