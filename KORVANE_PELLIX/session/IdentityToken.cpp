/*
 * Runs the face check from both the appearance of the lock screen and its retry button through one
 * call, then leaves the renewal and the resuming to the base class, which reads the rows given
 * here.
 */
#include "KORVANE_PELLIX/session/IdentityToken.h"

#include "KORVANE_PELLIX/applock/IdentityLock.h"
#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/ResumeTable.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIView.h"

AuthenticationPromptScreen::Look IdentityToken::look() const {
  return {"text.authentication.navigation.bar.title", "text.authentication.center.title", "face-regconize",
          /*biometric=*/false};
}

void IdentityToken::viewDidAppear(bool animated) {
  UnlockPromptScreen::viewDidAppear(animated);
  authenticateByIdentity(*this, /*isGenerateToken=*/true);
}

void IdentityToken::tapRetry(UIButton&) { retry(); }

void IdentityToken::retry() { authenticateByIdentity(*this, /*isGenerateToken=*/true); }

// Wrapped by onMain with a weak reference, so a screen closed meanwhile is not renewed.
void IdentityToken::renewSessionAfterFaceCheck() { onMain(weakSelf(this), &IdentityToken::renewSession)(); }

// At alpha 0 the view stays in place but UIKit sends it no touches.
void IdentityToken::accessTokenStored() {
  // The screen below shows while the operation resumes.
  view()->setAlpha(0);
}

std::vector<ResumeRow> IdentityToken::resumeRows() const {
  return adaptedResumeTable({}, {OperationKey::qrScan, OperationKey::qrConfirm, OperationKey::qrCancel});
}
