/*
 * Unlocks with a biometric match and then starts the session renewal inherited from the base
 * class. The first check is queued after loading; a retry makes another one with its own context.
 * The answer returns to the main queue and reaches the screen only if it still exists, where a
 * success leads to the renewal and an error to the shared handling. The base class later resumes
 * the parked operation with the rows supplied here.
 */
#include "KORVANE_PELLIX/applock/TouchSercurity.h"

#include "KORVANE_PELLIX/applock/BiometricErrors.h"
#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/ResumeTable.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/localauthentication/LAContext.h"

namespace {

// The platform's sheet carries no text of its own; the screen's prompt explains.
constexpr char kBlank[] = " ";

}  // namespace

AuthenticationPromptScreen::Look TouchSercurity::look() const {
  return {"button.title.confirm.biometrics", "prompt.biometrics.scan.decription", "BiometricsID",
          /*biometric=*/true};
}

void TouchSercurity::viewDidLoad() {
  UnlockPromptScreen::viewDidLoad();
  onMain(weakSelf(this), &TouchSercurity::startBiometricCheck)();
}

void TouchSercurity::retryClicked(UIButton&) { startBiometricCheck(); }

void TouchSercurity::startBiometricCheck() {
  auto context = LAContext::make();
  std::optional<NSError> reason;
  if (!context->canEvaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, &reason)) {
    // The error is copied into the block because reason is a local variable that does not outlive
    // this call.
    if (reason) onMain(weakSelf(this), [error = *reason](TouchSercurity& self) { self.handleBiometricError(error); })();
    log("Biometrics Not available", LogLevel::error);
    return;
  }
  // The context stays alive until it has answered; an earlier prompt is not cancelled.
  context->evaluatePolicy(
      LAPolicy::deviceOwnerAuthenticationWithBiometrics, kBlank,
      [context, reply = onMain(weakSelf(this), [](TouchSercurity& self, bool success, std::optional<NSError> error) {
                  // Returning here means an error is looked at only after a failure; a failure
                  // without one leaves the screen as it is.
                  if (success) return self.renewSessionAfterUnlock();
                  if (error) self.handleBiometricError(*error);
                })](bool success, std::optional<NSError> error) mutable { reply(success, std::move(error)); });
}

void TouchSercurity::handleBiometricError(const NSError& error) { ::handleBiometricError(*this, error); }

void TouchSercurity::renewSessionAfterUnlock() { renewSession(); }

std::vector<ResumeRow> TouchSercurity::resumeRows() const {
  return adaptedResumeTable({checkPendingRequestsRow()},
                            {OperationKey::qrScan, OperationKey::qrConfirm, OperationKey::qrCancel});
}
