#pragma once

#include <string>

class UIViewController;

/// How the owner signed an operation off.
enum class SignOffMethod { pin, biometrics };

/// Runs, after a sign-off on `screen` (the PIN or the biometric sign-off screen), the operation
/// that the table of sign-off purposes names for `typeSercurity`, queued on the main queue; most
/// rows close `screen` first and call the screen that presented it. False, running nothing, for
/// a purpose the table does not name for `method`. `typeNotifi` is the request type of
/// "notifi_confirm". Main thread.
bool runSignOffOperation(UIViewController& screen, SignOffMethod method, const std::string& typeSercurity,
                         const std::string& typeNotifi);

// The steps the face sign-off shares with the table.

/// Takes the presenter of `screen`, dismisses `screen` unanimated and then, when the presenter is
/// the home screen, opens its inbox; any other presenter gets nothing.
void closeAndOpenInbox(UIViewController& screen);

/// Makes a new settings screen, takes the presenter of `screen`, dismisses `screen` unanimated
/// and then, when there was a presenter, presents the settings screen from it after the push
/// from the right.
void closeAndPresentSettings(UIViewController& screen);
