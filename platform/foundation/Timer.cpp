/*
 * Keeps a timer's schedule, runs its ticks and tears it down. Scheduling hands the timer to the
 * main RunLoop. Invalidating flips the atomic valid_ flag, and the one caller that finds it still
 * true goes on to release what the timer holds, by way of a post to the main loop when called from
 * another thread.
 */
#include "platform/foundation/Timer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"

#include <algorithm>
#include <cstdint>

// interval_exact_ is computed from the clamped interval_, which works because interval_ is
// declared before it. A negative one-shot interval becomes 0.
Timer::Timer(TimeInterval interval, bool repeats, Block block)
    : interval_(repeats ? std::max(interval, minimumInterval) : std::max(interval, 0.0)),
      repeats_(repeats),
      block_(std::move(block)),
      interval_exact_(std::max<Clock::Attoseconds>(Clock::attosecondsFromSeconds(interval_),
                                                   repeats ? Clock::attosecondsPerTick : 0)),
      startUptime_(Environment::current().clock().exactUptime()) {}

Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::make(TimeInterval interval, bool repeats, Block block) {
  return std::shared_ptr<Timer>(new Timer(interval, repeats, std::move(block)));
}

std::shared_ptr<Timer> Timer::scheduledTimer(TimeInterval interval, bool repeats, Block block) {
  auto timer = make(interval, repeats, std::move(block));
  RunLoop::main().add(timer);
  return timer;
}

void Timer::run() {
  if (!valid_) return;
  ++ticks_;
  Block block = block_;  // the tick may invalidate the timer and so release block_
  if (block) block(*this);
}

void Timer::fire() {
  if (!valid_) return;
  // The block may drop the last outside reference; this one keeps the object alive through
  // invalidate.
  auto keep = shared_from_this();
  run();
  if (!repeats_) invalidate();
}

void Timer::invalidate() {
  if (!onMainThread()) {
    // Off the main thread: stop it now, let it go where it lives.
    if (!valid_.exchange(false)) return;
    RunLoop::main().post([self = shared_from_this()] { self->release(); });
    return;
  }
  if (!valid_.exchange(false)) return;
  release();
}

bool Timer::onMainThread() const { return !Environment::hasCurrent() || RunLoop::main().isMainThread(); }

void Timer::release() {
  // Released after the state change, as their destructors may reach this timer again.
  Block block = std::move(block_);
  std::shared_ptr<void> target = std::move(target_);
  std::any userInfo = std::move(userInfo_);
  block_ = nullptr;
  userInfo_.reset();
  if (loop_) {
    // loop_ is cleared before the loop is called, and a loop whose generation has changed since is
    // left alone.
    RunLoop* loop = loop_;
    loop_ = nullptr;
    if (loop->generation() == loopGeneration_) loop->removeTimer(this);
  }
}

int64_t Timer::dueTicks() const {
  // Saturates: a tick centuries away is simply never reached.
  static constexpr Clock::Attoseconds limit =
      static_cast<Clock::Attoseconds>(INT64_MAX / 2) * Clock::attosecondsPerTick;
  // Start 10 s, interval 2 s and nextTick_ 3 give 16 s of uptime. The limit is compared by
  // subtraction so that the sum itself cannot overflow.
  Clock::Attoseconds offset;
  if (__builtin_mul_overflow(static_cast<Clock::Attoseconds>(nextTick_), interval_exact_, &offset) ||
      offset > limit - startUptime_)
    return INT64_MAX;
  return Clock::ticksFromAttoseconds(startUptime_ + offset);
}

Date Timer::fireDate() const {
  // An overdue tick gives a date in the past, as the remaining ticks are then negative.
  auto& clock = Environment::current().clock();
  return Date(clock.now() + Clock::secondsFromTicks(dueTicks() - clock.uptimeTicks()));
}
