/*
 * Drives Timer with a clock that moves only when told to, so a schedule of many seconds is checked
 * at once and to the exact tick. The fixture builds an Environment for each test and takes the
 * main run loop and clock from it. A test schedules a timer, moves time with clock.advance, then
 * reads what the callbacks recorded or what tickCount reports. The run loop holds a scheduled
 * timer and the callbacks capture locals by reference, so a repeating timer on the main loop must
 * be invalidated before those locals go.
 */
#include "platform/foundation/Timer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TimerTest : public ::testing::Test {
 protected:
  // Declaration order matters: the members below are initialised from this one, and start is read
  // from the clock before the test body can move it.
  std::shared_ptr<Environment> environment = Environment::make();
  RunLoop& loop = environment->mainRunLoop();
  Clock& clock = environment->clock();
  double start = clock.uptime();
};

TEST_F(TimerTest, RepeatingTimerKeepsAFixedSchedule) {
  struct Case {
    double interval;
    double advanceBy;
    int64_t ticks;
  };
  // Only whole intervals count: 120.5 s at 1 s gives 120 ticks with half a second left over, 10 s
  // at 0.25 s gives 40, and 29 s does not reach the first tick of a 30 s timer.
  const Case cases[] = {{1.0, 121.0, 121}, {1.0, 120.5, 120}, {0.25, 10.0, 40}, {30.0, 29.0, 0}};
  for (auto [interval, advanceBy, ticks] : cases) {
    std::vector<double> at;
    // Read again for each case, because the clock is not reset: the second case begins 121 s after
    // the first.
    double begin = clock.uptime();
    auto timer = Timer::scheduledTimer(interval, /*repeats=*/true, [&](Timer&) { at.push_back(clock.uptime()); });
    clock.advance(advanceBy);
    ASSERT_EQ(static_cast<int64_t>(at.size()), ticks) << interval << " over " << advanceBy;
    // Ticks are numbered from 1, as the first is due one full interval after scheduling. The
    // comparison is exact, so each due time has to be a multiple of the interval counted from
    // begin.
    for (size_t n = 1; n <= at.size(); ++n)
      EXPECT_EQ(at[n - 1], begin + static_cast<double>(n) * interval) << "tick " << n;
    EXPECT_EQ(timer->tickCount(), ticks);
    // The callback writes to this iteration's vector, so the timer must stop before the next case
    // advances the clock.
    timer->invalidate();
  }
}

TEST_F(TimerTest, StepsOfAFractionalIntervalGiveOneTickEach) {
  // Countdowns and spinners step the clock by their own interval and count on one tick a step.
  for (double interval : {0.1, 0.03, 0.3, 1.0 / 3.0, 0.05}) {
    auto timer = Timer::scheduledTimer(interval, /*repeats=*/true, [](Timer&) {});
    int64_t ticks = 0;
    // Repeated addition drifts from multiplication: ten additions of 0.1 from zero give
    // 0.9999999999999999, just short of 1.0. A strict comparison with the due time would then miss
    // a tick. The loop breaks at the first mismatch, so the failure shows the wrong count.
    for (int step = 1; step <= 302; ++step) {
      clock.advance(interval);
      ticks = timer->tickCount();
      if (ticks != step) break;
    }
    EXPECT_EQ(ticks, 302) << "interval " << interval;
    timer->invalidate();
  }
  // A one-shot timer and asyncAfter land on the step that reaches them, too.
  int fired = 0;
  auto once = Timer::scheduledTimer(0.3, /*repeats=*/false, [&](Timer&) { ++fired; });
  DispatchQueue::main().asyncAfter(0.7, [&] { ++fired; });
  // Both callbacks raise the same counter, so its value tells how many have run: one after 0.3 s,
  // two after four more steps bring the total to 0.7 s.
  for (int step = 0; step < 3; ++step) clock.advance(0.1);
  EXPECT_EQ(fired, 1) << "0.3 s after three steps of 0.1 s";
  for (int step = 0; step < 4; ++step) clock.advance(0.1);
  EXPECT_EQ(fired, 2) << "0.7 s after seven steps of 0.1 s";
}

TEST_F(TimerTest, SlowTicksDoNotShiftTheSchedule) {
  // A tick that queues work, and advances split at odd points, still land on start + n.
  std::vector<double> at;
  auto timer = Timer::scheduledTimer(
      1.0, /*repeats=*/true, [&](Timer&) { DispatchQueue::main().async([&] { at.push_back(clock.uptime()); }); });
  // The running totals are 0.3, 1.2, 61.0 and 121.0 s. The queued block reads the clock when it
  // runs, so the main queue must be drained at each tick and not just at the end of an advance.
  for (double step : {0.3, 0.9, 59.8, 60.0}) clock.advance(step);
  ASSERT_EQ(at.size(), 121u);
  EXPECT_EQ(at[120], start + 121.0) << "the 121st tick";
  timer->invalidate();
}

TEST_F(TimerTest, OneShotFiresOnceThenIsInvalid) {
  int fired = 0;
  auto timer = Timer::scheduledTimer(3.0, /*repeats=*/false, [&](Timer&) { ++fired; });
  // The fire date is given in wall time, while the due time itself is kept by uptime.
  EXPECT_EQ(timer->fireDate().timeIntervalSinceReferenceDate(), clock.now() + 3.0);
  clock.advance(2.9);
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(timer->isValid());
  clock.advance(0.1);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(timer->isValid());
  clock.advance(10);
  EXPECT_EQ(fired, 1);
}

TEST_F(TimerTest, InvalidateStopsItAndIsIdempotentAlsoFromItsOwnTick) {
  int fired = 0;
  auto timer = Timer::scheduledTimer(1.0, /*repeats=*/true, [&](Timer& self) {
    if (++fired == 3) {
      self.invalidate();
      self.invalidate();
    }
  });
  // Ten due times pass here, but the third tick invalidates the timer, so the other seven must not
  // run.
  clock.advance(10);
  EXPECT_EQ(fired, 3);
  EXPECT_FALSE(timer->isValid());
  timer->invalidate();
  // Even a direct fire on an invalid timer must not reach the callback.
  timer->fire();
  EXPECT_EQ(fired, 3);
  EXPECT_FALSE(loop.nextDeadline().has_value()) << "an invalidated timer leaves no deadline";
}

// Target for the member-function form of scheduledTimer, which accepts a method with or without
// the Timer argument.
struct Counter {
  int ticks = 0;
  void updateTime(Timer&) { ++ticks; }
  void tick() { ++ticks; }
};

TEST_F(TimerTest, ScheduledTimerKeepsTargetAndUserInfoUntilInvalidated) {
  auto counter = std::make_shared<Counter>();
  auto payload = std::make_shared<std::string>("toast");
  std::weak_ptr<Counter> weakCounter = counter;
  std::weak_ptr<std::string> weakPayload = payload;
  std::weak_ptr<Timer> weakTimer;
  {
    // The inner scope drops the local strong reference. After it the run loop holds the timer, and
    // the timer holds the counter and the payload.
    auto timer = Timer::scheduledTimer(1.0, counter, &Counter::updateTime, std::any(payload),
                                       /*repeats=*/true);
    weakTimer = timer;
    EXPECT_EQ(*std::any_cast<std::shared_ptr<std::string>>(timer->userInfo()), "toast");
  }
  counter.reset();  // a dismissed screen: only its timer holds it
  payload.reset();
  clock.advance(5);
  ASSERT_FALSE(weakCounter.expired());
  EXPECT_EQ(weakCounter.lock()->ticks, 5) << "it keeps counting";
  ASSERT_FALSE(weakPayload.expired());

  // The temporary from lock() is gone at the end of this statement, so the checks below see only
  // references that outlived the invalidation.
  weakTimer.lock()->invalidate();
  EXPECT_TRUE(weakCounter.expired());
  EXPECT_TRUE(weakPayload.expired());
  EXPECT_TRUE(weakTimer.expired()) << "the run loop let it go too";
}

TEST_F(TimerTest, AddingAScheduledTimerAgainDoesNotDoubleIt) {
  auto counter = std::make_shared<Counter>();
  auto timer = Timer::scheduledTimer(1.0, counter, &Counter::tick, {}, /*repeats=*/true);
  loop.add(timer, RunLoopMode::common);
  loop.add(timer, RunLoopMode::default_);
  clock.advance(10);
  // One tick per second, not one for each time the timer was added.
  EXPECT_EQ(counter->ticks, 10);
  timer->invalidate();
}

TEST_F(TimerTest, AnUnscheduledTimerWaitsForTheRunLoop) {
  int fired = 0;
  auto timer = Timer::make(1.0, /*repeats=*/true, [&](Timer&) { ++fired; });
  clock.advance(5);
  EXPECT_EQ(fired, 0);
  // Made at start: its ticks stay on start + n once it is added.
  loop.add(timer, RunLoopMode::common);
  // Uptime is now start + 5.5, so the due times 1 to 5 have passed, yet they give a single tick.
  // The next one, at start + 6, falls inside the following advance.
  clock.advance(0.5);
  EXPECT_EQ(fired, 1) << "the tick due at start + 1 is late, not lost";
  clock.advance(1.0);
  EXPECT_EQ(fired, 2);
  timer->invalidate();
}

TEST_F(TimerTest, OffTheMainThread) {
  // Scheduled on a worker: that thread's run loop never runs, so the timer never fires.
  std::shared_ptr<Timer> fromWorker;
  int fired = 0;
  testing::internal::CaptureStderr();
  // The sync call returns after the block has run, so fromWorker is set and the warning is
  // captured before either is read.
  DispatchQueue::global().sync(
      [&] { fromWorker = Timer::scheduledTimer(1.0, /*repeats=*/true, [&](Timer&) { ++fired; }); });
  EXPECT_NE(testing::internal::GetCapturedStderr().find("never fires"), std::string::npos);
  clock.advance(3);
  EXPECT_EQ(fired, 0);

  // Invalidated from a worker: it stops at once, and lets go of its target on main.
  auto counter = std::make_shared<Counter>();
  std::weak_ptr<Counter> weakCounter = counter;
  // Moving the pointer in leaves the timer as the counter's only owner, so weakCounter shows when
  // the timer releases it.
  auto timer = Timer::scheduledTimer(1.0, std::move(counter), &Counter::tick, {}, /*repeats=*/true);
  clock.advance(2);
  DispatchQueue::global().sync([&] { timer->invalidate(); });
  EXPECT_FALSE(timer->isValid());
  // The release is checked only after this advance, because it takes place on main and not inside
  // the worker's call.
  clock.advance(2);
  EXPECT_TRUE(weakCounter.expired());
  EXPECT_FALSE(loop.nextDeadline().has_value());
}

TEST_F(TimerTest, WallTimeJumpsLeaveTimersAlone) {
  int fired = 0;
  auto timer = Timer::scheduledTimer(10.0, /*repeats=*/false, [&](Timer&) { ++fired; });
  double wall = clock.now();
  // The wall clock leaps a day ahead. The timer must neither fire early nor wait longer, as it
  // goes by uptime, which stays put.
  clock.setWallTime(Date(wall + 86400));
  EXPECT_EQ(clock.now(), wall + 86400);
  EXPECT_EQ(clock.uptime(), start);
  clock.advance(9.5);
  EXPECT_EQ(fired, 0);
  clock.advance(0.5);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(clock.now(), wall + 86400 + 10.0) << "wall time moves on with the clock";
}

}  // namespace
