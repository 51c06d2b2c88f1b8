/*
 * Asks the platform for a biometric match and turns a success into the signed-off operation. A
 * check starts on a queued turn after loading, or when the owner retries, and its answer arrives
 * in promptAnswered. The member context_ links the two: it marks the one prompt whose answer still
 * counts, and is cleared by a new check, by the screen going away and by the answer itself.
 */
#include "KORVANE_PELLIX/applock/TouchConfirm.h"

#include "KORVANE_PELLIX/applock/BiometricErrors.h"
#include "KORVANE_PELLIX/applock/SignOffOperations.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/localauthentication/LAContext.h"

namespace {

// The platform's sheet carries no text of its own; the screen's prompt explains.
constexpr char kBlank[] = " ";

}  // namespace

AuthenticationPromptScreen::Look TouchConfirm::look() const {
  return {"button.title.confirm.biometrics", "prompt.biometrics.scan.decription", "BiometricsID",
          /*biometric=*/true};
}

void TouchConfirm::viewDidLoad() {
  AuthenticationPromptScreen::viewDidLoad();
  onMain(weakSelf(this), &TouchConfirm::startBiometricCheck)();
}

void TouchConfirm::viewWillDisappear(bool animated) {
  AuthenticationPromptScreen::viewWillDisappear(animated);
  // Moving the context out empties context_ before the invalidation, so an answer that the
  // invalidation causes no longer matches in promptAnswered and is dropped.
  if (auto context = std::move(context_)) context->invalidate();
  hideSpinner(*this);
}

void TouchConfirm::touchID_click(UIButton&) { startBiometricCheck(); }

void TouchConfirm::startBiometricCheck() {
  auto context = LAContext::make();
  // The earlier prompt is given up before availability is tested, so a failed test leaves nothing
  // pending and isPrompting() returns false.
  context_.reset();
  std::optional<NSError> reason;
  if (!context->canEvaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, &reason)) {
    if (reason) onMain(weakSelf(this), [error = *reason](TouchConfirm& self) { self.handleBiometricError(error); })();
    log("Biometrics Not available", LogLevel::error);
    return;
  }
  context_ = context;
  context->setLocalizedFallbackTitle(kBlank);
  // The context holds its reply until its next prompt: the reply holds it only weakly.
  context->evaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, kBlank,
                          onMain(weakSelf(this), [asked = std::weak_ptr<LAContext>(context)](
                                                     TouchConfirm& self, bool success, std::optional<NSError> error) {
                            self.promptAnswered(asked, success, std::move(error));
                          }));
}

void TouchConfirm::promptAnswered(const std::weak_ptr<LAContext>& asked, bool success, std::optional<NSError> error) {
  // The answer of a prompt the screen has given up (it went, or a newer prompt came) runs nothing.
  auto context = asked.lock();
  // If a second check starts while the first prompt is open, context_ holds the second context,
  // and the first answer stops here even when it is a success.
  if (!context || context != context_) return;
  context_.reset();
  if (success) {
    showSpinner(*this);
    onMain(weakSelf(this), &TouchConfirm::securityString)();
  } else if (error) {
    handleBiometricError(*error);
  }
}

void TouchConfirm::handleBiometricError(const NSError& error) { ::handleBiometricError(*this, error); }

void TouchConfirm::securityString() {
  log("KORVANE_PELLIX/TouchConfirm-securityString() Security type is " + typeSercurity, LogLevel::info);
  if (operationRun_) return;
  // The flag takes the table's result, so it stays false when no row matched. For example,
  // change_pin is reserved to the PIN: a biometric match returns false here and runs nothing.
  operationRun_ = runSignOffOperation(*this, SignOffMethod::biometrics, typeSercurity, typeNotifi);
}
