#pragma once

#include "KORVANE_PELLIX/core/Completion.h"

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
/// Sets the device-locked flag and opens the face check that renews the token. Main thread.
void lockAndVerifyLocally(UIViewController& self, std::string operation);
/// The user-defaults key of the device-locked flag: the vendor identifier + "-deviceLocked".
std::string deviceLockedKey();
