/*
 * Turns a LocalAuthentication refusal into closing the screen, with or without a toast, or into
 * leaving it up.
 */
#include "KORVANE_PELLIX/applock/BiometricErrors.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/session/CheckBearer.h"
#include "platform/localauthentication/LAContext.h"
#include "platform/uikit/UIViewController.h"

#include <optional>
#include <string>

void handleBiometricError(UIViewController& screen, const NSError& error) {
  auto code = laErrorCode(error);
  if (!code) return;
  std::optional<std::string> toastKey;
  switch (*code) {
    case LAError::biometryLockout: toastKey = "alert.biometrics.error.lockedOut"; break;
    case LAError::biometryNotEnrolled: toastKey = "alert.biometrics.error.notEnroll"; break;
    case LAError::biometryNotAvailable: toastKey = "alert.biometrics.error.notAvailabel"; break;
    // Leaves toastKey empty but still reaches the close below, so the screen goes without a toast;
    // the default case returns before it and the screen stays.
    case LAError::userCancel: break;
    default: return;
  }
  // Nothing is resumed: a bearer check below goes too.
  closeOverBearerCheck(screen, toastKey ? std::optional<std::string>(localizedText(*toastKey)) : std::nullopt,
                       /*pushFromLeft=*/false);
}
