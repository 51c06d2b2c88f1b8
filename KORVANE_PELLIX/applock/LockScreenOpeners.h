#pragma once

#include "KORVANE_PELLIX/core/Completion.h"

#include <memory>
#include <string>

class UIViewController;

// The openers of the lock screens that screens of every subsystem call when the service wants
// the owner to prove himself again.

/// The lock-screen classes `presentSecurityScreen` opens.
enum class SecurityScreenType { PinSercurity, TouchSercurity };

/// Sets the device-locked flag, makes the lock screen with `operation` as its `typeSercurity`,
/// plays the push from the right, calls `completion` with false, then presents the lock screen
/// (which the platform may refuse: the flag stays set). Main thread.
void presentSecurityScreen(UIViewController& self, SecurityScreenType controllerType, std::string operation,
                           Completion<bool> completion);
/// The sign-off screens `presentSignOffScreen` opens: the PIN and the biometric one.
enum class SignOffScreenType { SecurityNoneAPI, TouchConfirm };
enum class SignOffTransition { pushFromRight, none };

/// Makes the sign-off screen of `type` for `operation` (its `typeSercurity`, and `typeNotifi`),
/// plays the push from the right unless `transition` says none, and presents it from `self` over
/// full screen, unanimated. Gives the screen back. Main thread.
std::shared_ptr<UIViewController> presentSignOffScreen(UIViewController& self, SignOffScreenType type,
                                                       std::string operation,
                                                       SignOffTransition transition = SignOffTransition::pushFromRight,
                                                       std::string typeNotifi = {});
/// Sets the device-locked flag and opens the face check that renews the token. Main thread.
void lockAndVerifyLocally(UIViewController& self, std::string operation);
/// The user-defaults key of the device-locked flag: the vendor identifier + "-deviceLocked".
std::string deviceLockedKey();
