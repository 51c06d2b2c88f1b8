/*
 * Signs off one operation by a face check: appearing or retrying starts the check, and
 * runSignedOffOperation then carries out what typeSercurity names.
 */
#include "KORVANE_PELLIX/applock/IdentityNonToken.h"

#include "KORVANE_PELLIX/applock/IdentityLock.h"
#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/SignOffOperations.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/WeakSelf.h"

AuthenticationPromptScreen::Look IdentityNonToken::look() const {
  // The biometric member keeps its default of false, so the base class raises isSecurityWillShow
  // but leaves isProcessingBiometrics alone.
  return {"text.authentication.navigation.bar.title", "text.authentication.center.title", "face-regconize"};
}

void IdentityNonToken::viewDidAppear(bool animated) {
  AuthenticationPromptScreen::viewDidAppear(animated);
  authenticateByIdentity(*this, /*isGenerateToken=*/false);
}

void IdentityNonToken::tapRetry(UIButton&) { retry(); }

void IdentityNonToken::retry() { authenticateByIdentity(*this, /*isGenerateToken=*/false); }

void IdentityNonToken::runSignedOffOperation() {
  if (operationRun_) return;
  if (typeSercurity == OperationKey::inbox) {
    // Set before the work is queued, so a second call arriving before the closure runs is turned
    // away. An unknown purpose leaves it false.
    operationRun_ = true;
    onMain(weakSelf(this), [](IdentityNonToken& self) {
      animateTransitionFromLeft(self);
      closeAndOpenInbox(self);
    })();
  } else if (typeSercurity == OperationKey::setting) {
    operationRun_ = true;
    onMain(weakSelf(this), [](IdentityNonToken& self) { closeAndPresentSettings(self); })();
  }
}
