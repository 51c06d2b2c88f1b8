#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "platform/quartzcore/CAAnimation.h"

#include <functional>
#include <memory>
#include <string>

class UIView;
class UIViewController;

// What every screen shares: the window push that makes modal screens look like a navigation
// stack, the keyboard tap and the result toasts. Screens present
// over full screen with cross-dissolve and without animation, after
// `animateTransitionFromRight`; they go back with `animateTransitionFromLeft`, then an
// unanimated dismissal (`dismissFromLeft`).

/// A 0.2-second push with `subtype` on the layer of `self`'s window; nothing without a window.
/// Main thread.
void animateWindowTransition(UIViewController& self, CATransitionSubtype subtype);
void animateTransitionFromRight(UIViewController& self);
void animateTransitionFromLeft(UIViewController& self);
void animateTransitionFromTop(UIViewController& self);

/// Goes back from `self` as every screen does: `animateTransitionFromLeft`, then `self` dismissed
/// without animation; `completion` once it is gone. Main thread.
void dismissFromLeft(UIViewController& self, std::function<void()> completion = {});

/// Presents `screen` from `self` as every screen goes forward: over full screen with
/// cross-dissolve, unanimated; `completion` once it is shown. Main thread.
void presentOverFullScreen(UIViewController& self, const std::shared_ptr<UIViewController>& screen,
                           std::function<void()> completion = {});

/// A tap anywhere on `self`'s view ends editing with force; taps still reach the controls.
void addEndEditingTapGesture(UIViewController& self);
/// The action of that tap.
void endEditting(UIViewController& self);

// Result toasts on `self`'s view, with the default look (3 seconds, at the bottom). Each is
// queued on the main queue, also when called there, so a reply handler calls them from any
// thread; nothing when the screen is gone by then.

/// "<code> " + the server-failure text; the text alone for 0.
void showServerFailure(UIViewController& self, int64_t code);
void showNoInternet(UIViewController& self);
void showOTPSent(UIViewController& self);
void showSessionTimeout(UIViewController& self);
/// Hides the spinner first.
void showInvalidRecoveryCode(UIViewController& self);
/// `remainingAttemptsText`; nothing at all when `remainingCounter` is below 1.
void showRemainingAttempts(UIViewController& self, std::string message, int64_t remainingCounter);
/// `remainingAttemptsText` whatever the count, also written to the standard output.
void showMessageWithRemainingAttempts(UIViewController& self, std::string message, int64_t remainingCounter);
/// The message alone when `remainingCounter` is below 1, else `remainingAttemptsText`.
void showMessageOrRemainingAttempts(UIViewController& self, std::string message, int64_t remainingCounter);
/// The localised text of `key` as a toast: at once on the main thread, queued there from any
/// other.
void toastLocalized(UIViewController& self, const std::string& key);

/// `message` + ". " + the remaining-counter text + " " + `remainingCounter` + " " + the attempts
/// text.
std::string remainingAttemptsText(const std::string& message, int64_t remainingCounter);

/// The one-time-code hint under `anchor`, 20 points in from `container`'s sides. Main thread.
void addOTPHintLabel(UIView& container, UIView& anchor);
