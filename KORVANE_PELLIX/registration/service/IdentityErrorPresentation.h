#pragma once

#include "platform/vendor/veriko/VerikoTypes.h"

#include <functional>
#include <memory>
#include <string>

class UIViewController;

// What the two identity-verification sessions share: where they tell the owner, how a framework
// error reads, and the invalid-code message over each session's own counter.

/// The key window's screen on top (below its navigation and tab containers and presented
/// screens), or nothing without a key window. Main thread.
std::shared_ptr<UIViewController> identityTopScreen();

/// The text of `error` for the owner: the phone or the e-mail text of the already-exists error
/// (`isPhone`), the expired and blocked texts, `invalidOtpMessage()` for a wrong code; "" for any
/// other case. Main thread (the invalid-code message lowers the session's counter).
std::string identityErrorText(VERIKOError error, bool isPhone, const std::function<std::string()>& invalidOtpMessage);

/// Queued on the main queue from any thread: `identityErrorText` as a toast on
/// `identityTopScreen()` (nothing without one; for an unmapped case an ERROR line with the error
/// instead), then `completion`, in every case.
void presentIdentityError(VERIKOError error, bool isPhone, std::function<std::string()> invalidOtpMessage,
                          std::function<void()> completion);

/// The invalid-code text with `remainingCounter` attempts left.
std::string invalidOtpText(int remainingCounter);

/// `error`'s own description as a toast on `identityTopScreen()`, queued on the main queue.
void toastIdentityErrorDescription(VERIKOError error);
