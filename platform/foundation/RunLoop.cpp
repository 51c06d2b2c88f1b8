/*
 * Runs main-thread work from two sources: a first-in, first-out queue of tasks and a map of
 * deadlines sorted by clock tick. Both are filled under `queueMutex_`; the driving calls move one
 * entry out under that lock and run it after letting go, so an action can itself post, schedule or
 * cancel. Timers sit on top of deadlines: each tick of a repeating timer schedules the next one.
 * `reset` empties everything and raises the generation, by which `post` and `scheduleAtTicks`
 * refuse work begun before it.
 */
#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/WorkerPool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

RunLoop::RunLoop(Clock& clock) : clock_(clock), mainThread_(std::this_thread::get_id()) {}

RunLoop::~RunLoop() { reset(); }

RunLoop& RunLoop::main() { return Environment::current().mainRunLoop(); }

// A negative running generation is let through; any other must equal the loop's own. After a reset
// from 3 to 4, work running as 3 is refused.
bool RunLoop::isStale() const {
  int running = WorkerPool::runningGeneration();
  return running >= 0 && running != generation_.load();
}

void RunLoop::post(std::function<void()> task) {
  if (!task) return;
  // Judged under the lock `reset` sweeps under: a task let in after the sweep would never run
  // nor be dropped, and a worker waiting on it (`sync`) would hang the environment's end.
  std::lock_guard lock(queueMutex_);
  if (isStale()) return;
  tasks_.push_back(std::move(task));
  queueChanged_.notify_all();
}

RunLoop::DeadlineID RunLoop::scheduleAt(TimeInterval uptime, std::function<void()> action) {
  return scheduleAtTicks(Clock::ticksFromSeconds(uptime), std::move(action));
}

// Ids start at 1, so 0 can mean that nothing was scheduled; `removeTimer` relies on that.
RunLoop::DeadlineID RunLoop::scheduleAtTicks(int64_t uptime, std::function<void()> action) {
  if (!action) return 0;
  std::lock_guard lock(queueMutex_);
  if (isStale()) return 0;
  DeadlineID id = nextID_++;
  DeadlineKey key{uptime, id};
  deadlines_.emplace(key, std::move(action));
  // Lets `cancel` find the entry by id alone. Both maps must change together under one lock.
  deadlineKeys_.emplace(id, key);
  queueChanged_.notify_all();
  return id;
}

// An action that `runDueDeadline` has already taken out is no longer found, so cancelling cannot
// stop it.
void RunLoop::cancel(DeadlineID id) {
  std::function<void()> dropped;  // destroyed outside the lock: it may own anything
  std::lock_guard lock(queueMutex_);
  auto found = deadlineKeys_.find(id);
  if (found == deadlineKeys_.end()) return;
  auto entry = deadlines_.find(found->second);
  if (entry != deadlines_.end()) {
    dropped = std::move(entry->second);
    deadlines_.erase(entry);
  }
  deadlineKeys_.erase(found);
}

std::optional<TimeInterval> RunLoop::nextDeadline() const {
  std::lock_guard lock(queueMutex_);
  if (deadlines_.empty()) return std::nullopt;
  return Clock::secondsFromTicks(deadlines_.begin()->first.uptime);
}

// Negative when the deadline is overdue. One clock tick is one nanosecond.
std::chrono::steady_clock::duration RunLoop::untilFirstDeadline() const {
  auto ticks = deadlines_.begin()->first.uptime - clock_.uptimeTicks();
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(ticks));
}

bool RunLoop::runDueDeadline() {
  std::function<void()> action;
  {
    std::lock_guard lock(queueMutex_);
    if (deadlines_.empty()) return false;
    auto first = deadlines_.begin();
    if (first->first.uptime > clock_.uptimeTicks()) return false;
    action = std::move(first->second);
    // Must come before the erase below, which ends the life of `first`.
    deadlineKeys_.erase(first->first.id);
    deadlines_.erase(first);
  }
  // The mutex is not recursive: an action that posts or schedules would deadlock if this ran under
  // the lock.
  action();
  return true;
}

bool RunLoop::runQueuedTask() {
  std::function<void()> task;
  {
    std::lock_guard lock(queueMutex_);
    if (tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  task();
  return true;
}

// The queue goes first, so a due deadline waits until no task is left.
bool RunLoop::step() {
  adoptCurrentThread();
  return runQueuedTask() || runDueDeadline();
}

// Deadlines count against the budget too. Idleness shows in a step that finds nothing, so the
// budget must exceed the expected work by at least one.
bool RunLoop::runUntilIdle(size_t taskBudget) {
  adoptCurrentThread();
  for (size_t run = 0; run < taskBudget; ++run) {
    if (!step()) return true;
  }
  std::fprintf(stderr, "RunLoop: still busy after %zu tasks; a task keeps re-queuing itself\n", taskBudget);
  return false;
}

// The condition is tested before each step, so pumping stops as soon as it holds and later tasks
// stay queued.
bool RunLoop::runUntil(const std::function<bool()>& condition, double timeoutSeconds, RunUntilOptions options) {
  using namespace std::chrono;
  adoptCurrentThread();
  auto giveUp =
      steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(std::max(0.0, timeoutSeconds)));
  for (;;) {
    if (condition()) return true;
    if (step()) continue;
    if (options.advanceToNextDeadline && clock_.isManual()) {
      std::optional<int64_t> next;
      {
        std::lock_guard lock(queueMutex_);
        if (!deadlines_.empty()) next = deadlines_.begin()->first.uptime;
      }
      if (next) {
        // Moving the clock onto the deadline's tick makes it due for the next `step`.
        clock_.setManualUptime(static_cast<Clock::Attoseconds>(*next) * Clock::attosecondsPerTick);
        continue;
      }
    }
    auto now = steady_clock::now();
    // Asked once more, as the condition may have turned true since the test above.
    if (now >= giveUp) return condition();
    std::unique_lock lock(queueMutex_);
    auto wakeAt = giveUp;
    if (!clock_.isManual() && !deadlines_.empty()) wakeAt = std::min(wakeAt, now + untilFirstDeadline());
    // Workers post to the queue; the condition may also turn true on a worker without a post,
    // so the wait is short.
    wakeAt = std::min(wakeAt, now + milliseconds(5));
    queueChanged_.wait_until(lock, wakeAt, [this] { return !tasks_.empty(); });
  }
}

void RunLoop::runOnce(double maxWaitSeconds) {
  using namespace std::chrono;
  adoptCurrentThread();
  while (runDueDeadline()) {}
  size_t queued;
  {
    std::lock_guard lock(queueMutex_);
    // Counted up front so that a task that re-queues itself cannot hold the turn. With three
    // queued, a fourth posted by the first waits for the next call.
    queued = tasks_.size();
  }
  for (size_t i = 0; i < queued && runQueuedTask(); ++i) {}
  std::unique_lock lock(queueMutex_);
  if (!tasks_.empty()) return;
  auto now = steady_clock::now();
  auto wakeAt = now + duration_cast<steady_clock::duration>(duration<double>(std::max(0.0, maxWaitSeconds)));
  if (!deadlines_.empty()) {
    auto untilDue = untilFirstDeadline();
    // A manual clock does not move with real time, so a future deadline on it says nothing about
    // how long to wait.
    if (clock_.isManual()) {
      if (untilDue.count() <= 0) return;
    } else {
      wakeAt = std::min(wakeAt, now + untilDue);
    }
  }
  queueChanged_.wait_until(lock, wakeAt, [this] { return !tasks_.empty(); });
}

// Runs tasks but no deadlines, so `advanceManualClock` keeps control of when the next one fires.
bool RunLoop::drainQueue() {
  for (size_t run = 0; run < defaultTaskBudget; ++run) {
    if (!runQueuedTask()) return true;
  }
  std::fprintf(stderr, "RunLoop: still busy after %zu tasks; a task keeps re-queuing itself\n", defaultTaskBudget);
  return false;
}

void RunLoop::advanceManualClock(Clock& clock, Clock::Attoseconds target) {
  adoptCurrentThread();
  const int64_t targetTicks = Clock::ticksFromAttoseconds(target);
  // Each deadline in turn, then everything it queued, before the next one. The clock stops on the
  // deadline's tick but never beyond the step's exact end, so the sum of steps stays exact.
  bool drained = drainQueue();
  while (drained) {
    {
      // The map is read afresh each turn, so a deadline set by an action also fires in this
      // advance if it falls by the target. With deadlines at 1 s and 2 s and a target of 3 s, the
      // clock reads 1, 2, then 3.
      std::lock_guard lock(queueMutex_);
      if (deadlines_.empty() || deadlines_.begin()->first.uptime > targetTicks) break;
      clock.setManualUptime(std::min(
          static_cast<Clock::Attoseconds>(deadlines_.begin()->first.uptime) * Clock::attosecondsPerTick, target));
    }
    runDueDeadline();
    drained = drainQueue();
  }
  clock.setManualUptime(target);
  // Skipped after a failed drain, which has already used up its budget and reported it.
  if (drained) drainQueue();
}

void RunLoop::add(const std::shared_ptr<Timer>& timer, RunLoopMode) {
  if (!timer || !timer->valid_ || timer->loop_ == this) return;
  if (timer->loop_) return;  // scheduled on another loop already
  if (!isMainThread()) {
    std::fprintf(stderr, "Timer: scheduled off the main thread, on a run loop nobody runs; it never fires\n");
    return;
  }
  timer->loop_ = this;
  timer->loopGeneration_ = generation_.load();
  // This reference keeps alive the timer whose raw pointer the scheduled action captures.
  timers_[timer.get()] = timer;
  scheduleTimer(timer.get());
}

void RunLoop::scheduleTimer(Timer* timer) {
  timer->deadline_ = scheduleAtTicks(timer->dueTicks(), [this, timer] { fireTimer(timer); });
}

// The pointer serves just as a key until the lookup succeeds, since the timer may be gone by then.
void RunLoop::fireTimer(Timer* timer) {
  auto found = timers_.find(timer);
  if (found == timers_.end()) return;
  std::shared_ptr<Timer> keep = found->second;  // lives through its own tick
  // This deadline is spent; clearing it keeps `removeTimer` from cancelling it.
  timer->deadline_ = 0;
  timer->run();
  // The tick may have invalidated the timer or reset the loop.
  if (!timer->valid_ || timer->loop_ != this) return;
  if (!timer->repeats_) {
    timer->invalidate();
    return;
  }
  // Fixed schedule: the next tick after now; ticks missed while late (a busy loop, a timer added
  // after its first tick was due) are skipped, not bunched.
  ++timer->nextTick_;
  int64_t now = clock_.uptimeTicks();
  if (timer->dueTicks() <= now) {
    Clock::Attoseconds late = clock_.exactUptime() - timer->startUptime_;
    // The division jumps over most missed ticks at once: 5.5 s after the start with a 1 s interval
    // it gives 5, and the loop below goes on until the due time is past now.
    timer->nextTick_ = std::max(timer->nextTick_, static_cast<int64_t>(late / timer->interval_exact_));
    while (timer->dueTicks() <= now) ++timer->nextTick_;
  }
  scheduleTimer(timer);
}

void RunLoop::removeTimer(Timer* timer) {
  if (timer->deadline_) cancel(timer->deadline_);
  timer->deadline_ = 0;
  auto found = timers_.find(timer);
  if (found == timers_.end()) return;
  std::shared_ptr<Timer> keep = std::move(found->second);
  // Erased before the last reference goes, so a destructor that calls back finds no entry.
  timers_.erase(found);
  keep.reset();  // may destroy the timer, which no longer points here
}

void RunLoop::reset() {
  std::deque<std::function<void()>> tasks;
  std::map<DeadlineKey, std::function<void()>> deadlines;
  {
    std::lock_guard lock(queueMutex_);
    // Raised under the same lock as the sweep, so a post is either swept here or refused as stale.
    ++generation_;
    tasks.swap(tasks_);
    deadlines.swap(deadlines_);
    deadlineKeys_.clear();
  }
  std::map<Timer*, std::shared_ptr<Timer>> timers;
  // Swapped out first, so nothing run by `invalidate` can alter the map being walked.
  timers.swap(timers_);
  for (auto& [raw, timer] : timers) {
    timer->deadline_ = 0;
    timer->loop_ = nullptr;
    timer->invalidate();
  }
  // Dropped here, outside the lock: their captures may post or cancel on the way out.
}
