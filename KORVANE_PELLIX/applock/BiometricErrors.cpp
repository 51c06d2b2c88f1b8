#include "KORVANE_PELLIX/applock/BiometricErrors.h"

#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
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
    case LAError::userCancel: break;
    default: return;
  }
  // Taken first: once the screen is gone it no longer knows who presented it.
  auto presenter = screen.presentingViewController();
  if (!presenter) return;
  screen.dismiss(/*animated=*/false, [presenter, toastKey] {
    if (toastKey) toastLocalized(*presenter, *toastKey);
  });
}
