#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

class Timer;

enum class RunLoopMode { default_, common, tracking };

/// The main run loop of an Environment: the main queue (strict FIFO, always deferred), the
/// deadlines (timers, delayed tasks, animation ends, time-outs) and the test driving calls.
///
/// Threads: `post`, `scheduleAt` and `cancel` are safe from any thread; everything else runs on
/// the main thread, which is the thread that made the Environment, or the one that last drove the
/// loop (`step`, `runUntilIdle`, `runUntil`, `runOnce`).
///
/// Time: on a manual clock deadlines come due only when the clock moves (`Clock::advance`), or at
/// once when they were set at or before the current uptime. `runUntil` never moves the clock
/// unless asked with `RunUntilOptions::advanceToNextDeadline`.
class RunLoop {
 public:
  using DeadlineID = uint64_t;

  struct RunUntilOptions {
    /// On a manual clock, when nothing is left to run and the condition is still false, jump the
    /// clock to the next deadline instead of waiting (for flows made of time-outs).
    bool advanceToNextDeadline = false;
  };

  /// Tasks `runUntilIdle` runs before it calls the loop busy (a task that keeps re-queuing itself).
  static constexpr size_t defaultTaskBudget = 100000;

  explicit RunLoop(Clock& clock);
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  /// The current Environment's main run loop.
  static RunLoop& main();

  bool isMainThread() const { return std::this_thread::get_id() == mainThread_.load(); }
  /// Makes the calling thread the main thread.
  void adoptCurrentThread() { mainThread_.store(std::this_thread::get_id()); }

  /// Queues `task` at the back of the main queue. Any thread. Work started before a simulated
  /// restart that posts back afterwards is dropped, as that process is gone.
  void post(std::function<void()> task);

  /// Runs `action` on the main thread once the clock's uptime reaches `uptime` (to the
  /// nanosecond); ties run in the order they were scheduled. Any thread. Gives an id for `cancel`.
  DeadlineID scheduleAt(TimeInterval uptime, std::function<void()> action);
  /// Forgets a deadline that has not run. Unknown or spent ids are ignored. Any thread.
  void cancel(DeadlineID id);
  /// The earliest pending deadline's uptime.
  std::optional<TimeInterval> nextDeadline() const;

  /// Schedules `timer` on this loop. A timer already scheduled is left as it is (it does not fire
  /// twice); an invalidated one is ignored. The loop holds the timer until it is invalidated.
  /// Called off the main thread it schedules nothing: that thread's own loop never runs.
  void add(const std::shared_ptr<Timer>& timer, RunLoopMode mode = RunLoopMode::default_);

  /// Runs one thing: the first main-queue task, else the earliest due deadline. False when there
  /// was nothing to run.
  bool step();
  /// Runs until nothing is queued or due, at most `taskBudget` tasks. False, with a line on
  /// stderr, when the budget ran out: something keeps re-queuing itself.
  bool runUntilIdle(size_t taskBudget = defaultTaskBudget);
  /// Pumps the main queue and waits for posts from other threads until `condition` holds or
  /// `timeoutSeconds` of real time have passed. Gives the condition's last value.
  bool runUntil(const std::function<bool()>& condition, double timeoutSeconds, RunUntilOptions options);
  bool runUntil(const std::function<bool()>& condition, double timeoutSeconds = 5.0) {
    return runUntil(condition, timeoutSeconds, RunUntilOptions{});
  }
  /// One turn of the program's loop: due deadlines, the tasks queued so far, then a wait of at
  /// most `maxWaitSeconds` (real time) for a post or the next deadline.
  void runOnce(double maxWaitSeconds);

  /// Simulated process restart: queued tasks, deadlines and timers are dropped (timers are
  /// invalidated, releasing their targets).
  void reset();
  /// Bumped by every reset; work tagged with an older one is dropped.
  int generation() const { return generation_.load(); }

 private:
  friend class Clock;
  friend class Timer;

  struct DeadlineKey {
    int64_t uptime;  // clock ticks
    DeadlineID id;
    bool operator<(const DeadlineKey& other) const {
      return uptime < other.uptime || (uptime == other.uptime && id < other.id);
    }
  };

  DeadlineID scheduleAtTicks(int64_t uptime, std::function<void()> action);
  void advanceManualClock(Clock& clock, Clock::Attoseconds target);
  /// Real time until the earliest deadline; queueMutex_ held, deadlines_ not empty.
  std::chrono::steady_clock::duration untilFirstDeadline() const;
  bool runDueDeadline();
  bool drainQueue();
  bool runQueuedTask();
  bool isStale() const;
  void fireTimer(Timer* timer);
  void removeTimer(Timer* timer);
  void scheduleTimer(Timer* timer);

  Clock& clock_;
  std::atomic<std::thread::id> mainThread_;
  std::atomic<int> generation_{0};

  mutable std::mutex queueMutex_;  // guards tasks_, deadlines_, deadlineKeys_, nextID_
  std::condition_variable queueChanged_;
  std::deque<std::function<void()>> tasks_;
  std::map<DeadlineKey, std::function<void()>> deadlines_;
  std::unordered_map<DeadlineID, DeadlineKey> deadlineKeys_;
  DeadlineID nextID_ = 1;

  // Main thread only.
  std::map<Timer*, std::shared_ptr<Timer>> timers_;
};
