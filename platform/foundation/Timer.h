#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

/// A timer on the main run loop. Made, scheduled and fired on the main thread; a timer scheduled
/// from another thread lands on that thread's run loop, which nothing runs, so it never fires (a
/// line on stderr says so). `invalidate` and `isValid` are safe from any thread.
///
/// A repeating timer keeps a fixed schedule: tick n is due at start + n × interval, however late
/// the one before ran (ticks missed while it was late are skipped, not bunched). A
/// scheduled timer keeps its block, target and userInfo alive until it is invalidated; a one-shot
/// timer invalidates itself after its tick.
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Block = std::function<void(Timer&)>;

  /// Shortest interval of a repeating timer; smaller ones are raised to it.
  static constexpr TimeInterval minimumInterval = 0.0001;

  /// Made and scheduled on the main run loop; the first tick is due `interval` from now.
  static std::shared_ptr<Timer> scheduledTimer(TimeInterval interval, bool repeats, Block block);
  /// The target/action form: `action` is a member function of T taking `Timer&` or nothing.
  /// The timer keeps `target` alive until it is invalidated.
  template <class T, class Action>
  static std::shared_ptr<Timer> scheduledTimer(TimeInterval interval, std::shared_ptr<T> target, Action action,
                                               std::any userInfo, bool repeats) {
    auto timer = make(interval, std::move(target), action, std::move(userInfo), repeats);
    RunLoop::main().add(timer);
    return timer;
  }

  /// Made but not scheduled: `RunLoop::add` schedules it. The first tick is due `interval` from
  /// the moment it was made.
  static std::shared_ptr<Timer> make(TimeInterval interval, bool repeats, Block block);
  template <class T, class Action>
  static std::shared_ptr<Timer> make(TimeInterval interval, std::shared_ptr<T> target, Action action, std::any userInfo,
                                     bool repeats) {
    T* raw = target.get();
    Block block = [raw, action](Timer& timer) {
      if (!raw) return;
      if constexpr (std::is_invocable_v<Action, T&, Timer&>)
        std::invoke(action, *raw, timer);
      else
        std::invoke(action, *raw);
    };
    auto timer = make(interval, repeats, std::move(block));
    timer->target_ = std::move(target);
    timer->userInfo_ = std::move(userInfo);
    return timer;
  }

  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  /// Stops the timer for good and releases its block, target and userInfo. Twice is harmless;
  /// also allowed from inside its own tick.
  void invalidate();
  bool isValid() const { return valid_.load(); }
  /// Runs the tick now, off schedule; a one-shot timer is then invalidated. Nothing when invalid.
  void fire();

  TimeInterval timeInterval() const { return repeats_ ? interval_ : 0; }
  bool repeats() const { return repeats_; }
  const std::any& userInfo() const { return userInfo_; }
  /// The wall time of the next tick.
  Date fireDate() const;
  /// Ticks run so far.
  int64_t tickCount() const { return ticks_; }

 private:
  friend class RunLoop;
  Timer(TimeInterval interval, bool repeats, Block block);
  void run();
  bool onMainThread() const;
  /// Lets go of the block, target and userInfo, and of the loop's hold. Main thread.
  void release();
  /// Clock ticks at which tick `nextTick_` is due.
  int64_t dueTicks() const;

  TimeInterval interval_;
  bool repeats_;
  Block block_;
  std::shared_ptr<void> target_;
  std::any userInfo_;
  std::atomic<bool> valid_{true};
  RunLoop* loop_ = nullptr;  // the loop it is scheduled on, while scheduled
  int loopGeneration_ = 0;
  RunLoop::DeadlineID deadline_ = 0;
  // Kept exact, as the clock's steps are, and rounded only when compared: a 2/3 s timer started
  // a third into a second ticks on the step that reaches each of its ticks.
  Clock::Attoseconds interval_exact_;  // at least one clock tick for a repeating timer
  Clock::Attoseconds startUptime_;
  int64_t nextTick_ = 1;  // tick nextTick_ is due at startUptime_ + nextTick_ * interval_exact_
  int64_t ticks_ = 0;
};
