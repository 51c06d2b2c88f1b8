/*
 * Sends the password change and the two reset steps through callService, each with a completion
 * that turns the outcome into a typed object. An unsent request abandons the completion, a reply
 * with data is parsed, and anything else is logged and completes with nothing. A change reply also
 * passes through handleChangePasswordReply, which may raise a re-authentication gate whose
 * completion sends the change again. Outcomes arrive on the session's queue, so screen work is
 * queued on the main queue.
 */
#include "KORVANE_PELLIX/account/OwnerHelper.h"

#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/HRToastConfig.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIViewController.h"
#include "platform/urlloading/URLResponse.h"

#include <cstdio>

namespace {

constexpr char kChangePath[] = "/owners/changePassword";
constexpr char kResetPath[] = "/owners/resetPassword";

// Pins through the shared instance rather than the object making the call, so both always use the
// same delegate.
ServiceTrust pinnedToClient() {
  return ServiceTrust::pinned(std::static_pointer_cast<PinningSSLDelegate>(OwnerHelper::shared()));
}

// An outcome without a transport error, such as a reply that carried no data, logs nothing here.
void logTransportFailure(const ServiceOutcome& outcome) {
  if (outcome.transportError) log(outcome.transportError->localizedDescription, LogLevel::error);
}

/// Queues `body` with the screen on the main queue, when the screen is still there then.
template <class Body>
void onScreen(std::weak_ptr<UIViewController> screen, Body body) {
  // The screen is locked only when the task runs, so a waiting task doesn't keep a closed screen
  // alive.
  DispatchQueue::main().async([screen = std::move(screen), body = std::move(body)]() mutable {
    if (auto shown = screen.lock()) body(*shown);
  });
}

bool isSessionRefusal(int64_t code) { return code >= 3208 && code <= 3210; }

}  // namespace

std::shared_ptr<OwnerHelper> OwnerHelper::shared() {
  return Environment::current().shared<OwnerHelper>([] { return std::make_shared<OwnerHelper>(); });
}

std::shared_ptr<UIViewController> ownerHelperTopScreen() {
  auto root = keyWindowRootViewController();
  if (!root) return nullptr;
  std::shared_ptr<UIViewController> start;
  // A navigation root is tried first. A tab bar root with nothing selected falls through to the
  // last branch, and start stays null when that root presents nothing.
  if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(root))
    start = navigation->visibleViewController();
  else if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(root); tabs && tabs->selectedViewController())
    start = tabs->selectedViewController();
  else
    start = root->presentedViewController();
  return topmostViewController(start);
}

void OwnerHelper::changePassword(const std::shared_ptr<UIViewController>& from, std::string oldPassword,
                                 std::string newPassword, Completion<std::optional<ChangePasswordObject>> completion,
                                 SessionRefusal refusal) {
  // Must be built before the lambda below takes both strings by move, or the request would carry
  // moved-from text.
  JSON body = serviceBody(JSON{{"oldPassword", oldPassword}, {"newPassword", newPassword}});
  // Held weakly so that a slow call doesn't keep a dismissed screen alive.
  std::weak_ptr<UIViewController> screen = from;
  callService(kChangePath, body, ServiceAuth::accessToken(SecurityToken::shared()->accessToken), pinnedToClient(),
              Completion<ServiceOutcome>(
                  "OwnerHelper.changePassword",
                  [screen, oldPassword = std::move(oldPassword), newPassword = std::move(newPassword), refusal,
                   completion = std::move(completion)](ServiceOutcome outcome) mutable {
                    if (outcome.kind == ServiceOutcome::Kind::notSent)
                      return completion.abandon("the password change was not sent: " + outcome.notSentReason);
                    if (outcome.replied() && outcome.data) {
                      // The reaction and the spinner's removal are queued on the main queue in
                      // this order. The completion runs on the session's queue without waiting for
                      // either, so it can't assume the screen has changed yet.
                      shared()->handleChangePasswordReply(*outcome.data, oldPassword, newPassword, refusal);
                      onScreen(screen, [](UIViewController& shown) { hideSpinner(shown); });
                      if (!outcome.reply) return completion.abandon("the change reply is no JSON object");
                      return completion(ChangePasswordObject(*outcome.reply));
                    }
                    // Reached when there was no reply, and also when a reply came without data.
                    logTransportFailure(outcome);
                    onScreen(screen, [](UIViewController& shown) {
                      hideSpinner(shown);
                      showServerFailure(shown, 0);
                    });
                    completion(std::nullopt);
                  }),
              ServiceSession::onSessionQueue(120));
}

void OwnerHelper::handleChangePasswordReply(const Data& reply, const std::string& oldPassword,
                                            const std::string& newPassword, SessionRefusal refusal) {
  // Parsed on the calling queue, so that replies needing no reaction never reach the main queue.
  auto object = JSONSerialization::jsonObject(reply);
  if (!object || !object->is_object()) return;
  ChangePasswordObject result(*object);
  if (result.error == 0) return;
  // Only the session codes are left to the caller. A 3000 reply still gets its message from here,
  // whichever side handles refusals.
  if (isSessionRefusal(result.error) && refusal == SessionRefusal::caller) return;
  // Everything is captured by value because the task outlives the reply, and the passwords are
  // needed again if the change is retried after the gate.
  DispatchQueue::main().async([result, oldPassword, newPassword] {
    auto top = ownerHelperTopScreen();
    if (!top) return;
    if (result.error == 3000 || result.error == 3073) {
      // The spinner is removed from the screen on top, which need not be the one that started the
      // change.
      hideSpinner(*top);
      return showMessageOrRemainingAttempts(*top, result.errorDescription, result.remainingCounter);
    }
    if (isSessionRefusal(result.error)) {
      // The gate can finish much later. If this screen has gone by then, nothing is sent again;
      // otherwise it becomes the retry's from screen and gets its spinner and failure handling.
      std::weak_ptr<UIViewController> presenter = top;
      return reauthOwnerChangePass(
          *top, Completion<>("OwnerHelper.retryOwnerChangePass", [presenter, oldPassword, newPassword] {
            if (auto shown = presenter.lock()) shared()->retryOwnerChangePass(shown, oldPassword, newPassword);
          }));
    }
    hideSpinner(*top);
    makeToast(*top->view(), result.errorDescription, HRToastConfig{});
  });
}

void OwnerHelper::retryOwnerChangePass(const std::shared_ptr<UIViewController>& from, std::string oldPassword,
                                       std::string newPassword) {
  // The completion is empty because handleChangePasswordReply does the reacting. The refusal must
  // stay with the client: a retry answered with 3209 then raises the gate again, whereas the
  // caller setting would pass it to this empty completion and lose it.
  changePassword(from, std::move(oldPassword), std::move(newPassword),
                 Completion<std::optional<ChangePasswordObject>>("OwnerHelper.retryOwnerChangePass.reply",
                                                                 [](std::optional<ChangePasswordObject>) {}),
                 SessionRefusal::client);
}

void OwnerHelper::requestPasswordReset(std::string username,
                                       Completion<std::optional<VexaForgotPasswordStep1>> completion) {
  // Both reset steps post to the same path, so "requestType" is what tells them apart: "request"
  // here, "confirm" in step 2.
  JSON body = serviceBody(JSON{{"user", username}, {"requestType", "request"}, {"userType", "USERNAME"}});
  callService(kResetPath, body, ServiceAuth::withoutToken(false), pinnedToClient(),
              Completion<ServiceOutcome>(
                  "OwnerHelper.requestPasswordReset",
                  [completion = std::move(completion)](ServiceOutcome outcome) mutable {
                    if (outcome.kind == ServiceOutcome::Kind::notSent)
                      return completion.abandon("the reset request was not sent: " + outcome.notSentReason);
                    if (outcome.httpStatus != 0) {
                      std::printf("HTTPREsponse :%s\n", HTTPURLResponse::localizedString(outcome.httpStatus).c_str());
                      // Flushed at once because stdout is usually buffered when it isn't a
                      // terminal, and the line would otherwise show up late.
                      std::fflush(stdout);
                    }
                    // The optional reply is passed on without being dereferenced, so a body that
                    // is no JSON object still completes, unlike in changePassword, which abandons.
                    if (outcome.replied() && outcome.data) return completion(VexaForgotPasswordStep1(outcome.reply));
                    logTransportFailure(outcome);
                    completion(std::nullopt);
                  }),
              ServiceSession::onSessionQueue(120));
}

void OwnerHelper::confirmPasswordReset(std::string username, std::string requestID, std::string code,
                                       std::string newPassword,
                                       Completion<std::optional<VexaForgotPasswordStep2>> completion) {
  // The request identifier is step 1's "responseID", not this device's.
  JSON body = serviceBody(JSON{{"requestType", "confirm"},
                               {"user", username},
                               {"requestID", requestID},
                               {"authorizeCode", code},
                               {"newPassword", newPassword},
                               {"userType", "USERNAME"}});
  callService(kResetPath, body, ServiceAuth::withoutToken(false), pinnedToClient(),
              Completion<ServiceOutcome>("OwnerHelper.confirmPasswordReset",
                                         [completion = std::move(completion)](ServiceOutcome outcome) mutable {
                                           if (outcome.kind == ServiceOutcome::Kind::notSent)
                                             return completion.abandon("the reset confirmation was not sent: " +
                                                                       outcome.notSentReason);
                                           // No error code is looked at here. Completing with an
                                           // object means only that a reply came, so the caller
                                           // must read from it whether the reset was accepted.
                                           if (outcome.replied() && outcome.data)
                                             return completion(VexaForgotPasswordStep2(outcome.reply));
                                           logTransportFailure(outcome);
                                           completion(std::nullopt);
                                         }),
              ServiceSession::onSessionQueue(120));
}
