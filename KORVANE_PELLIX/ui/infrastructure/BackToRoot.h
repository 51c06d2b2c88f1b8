#pragma once

class UINavigationItem;
class UIResponder;
class UIViewController;

/// The registration screens' way out, the action of their "cancel" button: on the main queue it
/// finds the screen on top of the key window's root and asks there whether to leave the
/// registration; OK runs `leaveRegistration` with that screen, Cancel does nothing. The sender
/// is ignored. Defined with the registration screens (registration/capture/BackToRoot.cpp),
/// since leaving drops their photographs.
void backToRootActionWithSender(UINavigationItem& self, UIResponder* sender);

/// The confirmed part (the navigation item's `leaveRegistration(from:)`, which needs nothing of the
/// item): drops the registration's front, back and portrait photographs, then the
/// root of `screen`'s window dismisses everything it presents, unanimated. Nothing else of the
/// registration is cleared; nothing more happens when `screen`'s view is in no window.
void leaveRegistration(UIViewController& screen);
