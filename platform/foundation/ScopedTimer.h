#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Timer.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

/// A timer block that runs `tick` on the owner while the owner lives. `tick` is a member function
/// of `T` taking `Timer&` or nothing, or a callable taking `T&` (and maybe `Timer&`). A tick that
/// finds the owner gone invalidates its timer, so a released screen's repeating timer stops.
///
///     timer_ = Timer::scheduledTimer(1, /*repeats=*/true, weakTimerBlock(weakSelf(this), &Screen::tick));
template <class T, class Tick>
Timer::Block weakTimerBlock(std::weak_ptr<T> owner, Tick tick) {
  return [owner = std::move(owner), tick = std::move(tick)](Timer& timer) {
    auto self = owner.lock();
    if (!self) return timer.invalidate();
    if constexpr (std::is_invocable_v<Tick&, T&, Timer&>)
      std::invoke(tick, *self, timer);
    else
      std::invoke(tick, *self);
  };
}

/// A screen's timer member: the timer it holds is invalidated when another replaces it, on
/// `invalidate`, and when the member (so the screen) is destroyed, on any thread. A dismissed
/// countdown or spinner therefore never fires into a released screen. Move-only.
class ScopedTimer {
 public:
  ScopedTimer() = default;
  ScopedTimer(std::shared_ptr<Timer> timer) : timer_(std::move(timer)) {}  // NOLINT: replaces a plain member
  ~ScopedTimer() { invalidate(); }
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;
  ScopedTimer(ScopedTimer&& other) noexcept : timer_(std::move(other.timer_)) {}
  ScopedTimer& operator=(ScopedTimer&& other) noexcept {
    if (this != &other) reset(std::move(other.timer_));
    return *this;
  }
  ScopedTimer& operator=(std::shared_ptr<Timer> timer) {
    reset(std::move(timer));
    return *this;
  }

  /// Schedules a block timer on the main run loop that ticks `owner` through `weakTimerBlock`,
  /// replacing (and invalidating) the timer held before.
  template <class T, class Tick>
  void schedule(TimeInterval interval, bool repeats, std::weak_ptr<T> owner, Tick tick) {
    reset(Timer::scheduledTimer(interval, repeats, weakTimerBlock(std::move(owner), std::move(tick))));
  }

  /// Stops the timer for good and lets go of it. Twice is harmless.
  void invalidate() { reset(nullptr); }
  bool isValid() const { return timer_ && timer_->isValid(); }
  const std::shared_ptr<Timer>& timer() const { return timer_; }
  Timer* operator->() const { return timer_.get(); }
  explicit operator bool() const { return timer_ != nullptr; }

 private:
  void reset(std::shared_ptr<Timer> timer) {
    auto old = std::exchange(timer_, std::move(timer));
    if (old && old != timer_) old->invalidate();
  }
  std::shared_ptr<Timer> timer_;
};
