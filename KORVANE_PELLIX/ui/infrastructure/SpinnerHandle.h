#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/ScopedTimer.h"

#include <memory>
#include <optional>

class UIImageView;
class UIView;
class UIViewController;

/// Observer of the loading spinner. Nothing sends it anything yet.
class SpinnerDelegate {
 public:
  virtual ~SpinnerDelegate() = default;
  virtual void spinnerDidStart() {}
  virtual void spinnerDidStop() {}
};

/// The one loading spinner of the application: its overlay (`IndicatorView`, tag 1001) on one
/// screen at a time, a one-second countdown, and the time-out budget under the user default
/// "SpinnerTimeoutCounter", a date that outlives the spinner and the process, so a spinner
/// started soon after another gets only the rest of its budget. At the end of the budget the
/// overlay goes without a message; the screen's request is not cancelled. Main thread, apart
/// from `stop`.
class SpinnerHandle : public std::enable_shared_from_this<SpinnerHandle> {
 public:
  static std::shared_ptr<SpinnerHandle> shared();
  virtual ~SpinnerHandle() = default;

  /// The screen whose root view holds the overlay; set by every start. Weak: a released screen
  /// takes its overlay with it.
  std::weak_ptr<UIViewController> controller;
  std::weak_ptr<SpinnerDelegate> delegate;
  ScopedTimer myTimer;
  bool isAnimating = false;
  /// Seconds left before the time-out.
  double timeInterval = 120;
  /// A stop was asked for.
  bool isFinish = false;

  /// Starts the countdown (from what is left of the stored budget, or a fresh one) and turns
  /// `imageView`; a handle already running only loses its timer.
  virtual void startAnimating(UIImageView& imageView);
  /// Queued on the main queue: idle again; with `removeOverlay` also takes the overlay off
  /// `controller`'s view. Any thread.
  virtual void stop(bool removeOverlay);
  /// Whole seconds from now to the stored date (zero or less once passed); 0 when none.
  virtual int64_t remainingTimeout() const;
  /// The stored "SpinnerTimeoutCounter" date, or nothing (also for a value of another type).
  virtual std::optional<Date> storedTimeoutDate() const;
  /// One second of the countdown, queued on the main queue; at its end, the time-out.
  virtual void tick();
  /// The timer's action.
  void updateTime() { tick(); }
};

/// The overlay's view tag, by which it is found and removed.
inline constexpr int kSpinnerOverlayTag = 1001;

/// Queued on the main queue: the overlay over `self`'s view, unless a spinner already runs on any
/// screen. Without network: the no-internet toast instead, and nothing stored. Any thread.
void showSpinner(UIViewController& self);
/// Queued on the main queue: stops the handle and removes the overlay from `self`'s view and from
/// the screen that holds it. Any thread.
void hideSpinner(UIViewController& self);
/// The rotation "SpinnerRotation" (a full turn every `duration` seconds, for ever) on `self`'s
/// layer, unless it turns already.
void addSpinnerRotation(UIView& self, double duration);
