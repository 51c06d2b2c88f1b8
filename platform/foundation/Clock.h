#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Environment.h"

#include <cstdint>
#include <mutex>

class RunLoop;

/// The one source of time of an Environment. Everything that needs "now" reads it here: `Date()`
/// reads `now()`, timers, `asyncAfter`, animations and time-outs read `uptime()`.
///
/// Two timelines: wall time (seconds since 2001-01-01 UTC, what `Date()` gives) and monotonic
/// uptime (what deadlines are measured on). A manual clock moves only when a test says so.
/// `setWallTime` jumps the wall time and leaves uptime, and so every deadline, where it is.
///
/// Deadlines: code that must run at a moment (a timer's tick, a delayed task, an animation's end,
/// a network time-out) registers it with `RunLoop::scheduleAt(uptime, action)` on the main run
/// loop; `advance` and the run loop fire them in deadline order, ties first-in-first-out.
///
/// Deadlines are compared in whole nanoseconds (`Ticks`). A manual clock keeps its uptime as the
/// exact sum of its steps in attoseconds (`Attoseconds`), and a deadline made from it (a timer's
/// start + n × interval) is kept the same way; both are rounded to the nanosecond the same way
/// before they are compared. Steps that are not whole nanoseconds (a third, a frame of 1/60 s)
/// then reach every deadline on the step that reaches it: n steps of 1/3 s reach 1 s at n = 3,
/// where rounding each step would have fallen a nanosecond short.
class Clock {
 public:
  using Ticks = int64_t;
  __extension__ typedef __int128 Attoseconds;
  static constexpr Ticks ticksPerSecond = 1'000'000'000;
  static constexpr Attoseconds attosecondsPerTick = 1'000'000'000;
  /// The nearest tick; NaN gives 0 and what lies beyond a few centuries is clamped.
  static Ticks ticksFromSeconds(TimeInterval seconds) { return ticksFromAttoseconds(attosecondsFromSeconds(seconds)); }
  static TimeInterval secondsFromTicks(Ticks ticks) {
    return static_cast<TimeInterval>(ticks) / static_cast<TimeInterval>(ticksPerSecond);
  }
  /// The nearest attosecond, with the same clamping.
  static Attoseconds attosecondsFromSeconds(TimeInterval seconds);
  /// The nearest tick, halves up: the one rounding every comparison goes through.
  static Ticks ticksFromAttoseconds(Attoseconds time);
  static TimeInterval secondsFromAttoseconds(Attoseconds time);

  /// A manual clock starts at this uptime, and at the real wall time of its creation (whole
  /// seconds), so certificates made for "now" are valid under it.
  static constexpr TimeInterval manualStartUptime = 1000.0;

  explicit Clock(ClockKind kind);
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;

  ClockKind kind() const { return kind_; }
  bool isManual() const { return kind_ == ClockKind::manual; }

  /// Wall time, seconds since 2001-01-01 UTC. Safe from any thread.
  TimeInterval now() const;
  /// Monotonic seconds. Safe from any thread.
  TimeInterval uptime() const;
  /// Uptime rounded to the tick, as deadlines are compared. Safe from any thread.
  Ticks uptimeTicks() const { return ticksFromAttoseconds(exactUptime()); }
  /// Uptime as the exact sum of the manual clock's steps; the system clock's to the nanosecond.
  /// What a deadline relative to now starts from. Safe from any thread.
  Attoseconds exactUptime() const;

  /// Manual clock only, on the main thread: moves time forward by `seconds`, stopping at each
  /// deadline that falls within the step, in order (ties first-in-first-out), running it and then
  /// the main queue. Ends at exactly uptime + seconds with the main queue drained.
  void advance(TimeInterval seconds);
  /// Manual clock: advances to `uptime` when it lies ahead (no step back).
  void advanceTo(TimeInterval uptime);

  /// Jumps wall time to `date`; uptime and every deadline stay. On the system clock it shifts the
  /// wall time it reports by the difference.
  void setWallTime(Date date);

  /// Set by the Environment: the run loop whose deadlines `advance` fires.
  void attachRunLoop(RunLoop* loop) { runLoop_ = loop; }

 private:
  friend class RunLoop;
  /// Manual clock: sets uptime (wall time moves with it); never back. Called by the run loop's
  /// stepping.
  void setManualUptime(Attoseconds uptime);
  void advanceToExact(Attoseconds target);

  const ClockKind kind_;
  RunLoop* runLoop_ = nullptr;
  mutable std::mutex timeMutex_;
  Attoseconds manualUptime_ = attosecondsFromSeconds(manualStartUptime);  // guarded by timeMutex_
  TimeInterval wallOffset_ = 0;  // wall = uptime + offset (manual), or system + offset
};

/// Media time for animations: the current clock's uptime.
TimeInterval CACurrentMediaTime();
