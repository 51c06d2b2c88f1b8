#pragma once

struct NSError;
class UIViewController;

/// What a biometric screen does with the platform's refusal, by its LocalAuthentication code:
/// locked out, not enrolled or not available close `screen` without animation and then toast
/// "alert.biometrics.error.lockedOut", "alert.biometrics.error.notEnroll" or
/// "alert.biometrics.error.notAvailabel" on the screen that had presented it; a cancel by the
/// owner closes it silently; every other code, and an error of another domain, leaves it up. A
/// screen that nobody presented (the window's root) stays, without a toast. Over a bearer check
/// the check closes too and the toast shows under it. Main thread.
void handleBiometricError(UIViewController& screen, const NSError& error);
