/*
 * Checks the two kinds of clock an environment can have: a manual one that moves when told to, and
 * a system one that follows real time. Both keep a wall time, which may be set to any moment,
 * apart from an uptime that deadlines are measured against. Advancing the manual clock also runs
 * the timers and delayed blocks that come due, whereas with the system clock the main run loop has
 * to run.
 */
#include "platform/foundation/Clock.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace {

// Reads the machine's clock directly, so the expectation does not rest on the Clock under test.
// The subtraction moves the count from 1970 to the reference date that Date uses.
double realWallTime() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count() -
         Date::timeIntervalBetween1970AndReferenceDate;
}

TEST(ClockTest, ManualClockStartsAtAFixedUptimeAndTheRealWholeSecond) {
  auto environment = Environment::make();
  Clock& clock = environment->clock();
  EXPECT_TRUE(clock.isManual());
  EXPECT_EQ(clock.uptime(), Clock::manualStartUptime);
  EXPECT_EQ(clock.now(), std::floor(clock.now()));
  // Dropping the fraction can put the clock almost a second behind, and some real time passes
  // before this check; two seconds cover both.
  EXPECT_LE(std::abs(clock.now() - realWallTime()), 2.0);
  EXPECT_EQ(CACurrentMediaTime(), clock.uptime());
  double wall = clock.now();
  clock.advance(1.5);
  EXPECT_EQ(clock.now(), wall + 1.5);
  EXPECT_EQ(clock.uptime(), Clock::manualStartUptime + 1.5);
}

TEST(ClockTest, SettingWallTimeMovesNoDeadline) {
  auto environment = Environment::make();
  Clock& clock = environment->clock();
  bool ran = false;
  // Set as a distance in uptime, so neither jump of the wall time below may fire it or push it
  // back, even one of a billion seconds.
  DispatchQueue::main().asyncAfter(DispatchTime::now() + 5.0, [&] { ran = true; });
  clock.setWallTime(Date(0));  // back to 2001
  EXPECT_EQ(clock.now(), 0.0);
  clock.setWallTime(Date(1e9));  // and far ahead
  EXPECT_FALSE(ran);
  // No run loop call follows: advance() itself has to run the block before it returns.
  clock.advance(5.0);
  EXPECT_TRUE(ran);
  EXPECT_EQ(clock.now(), 1e9 + 5.0);
}

TEST(ClockTest, SystemClockFollowsRealTime) {
  Environment::Options options;
  options.clock = ClockKind::system;
  auto environment = Environment::make(options);
  Clock& clock = environment->clock();
  EXPECT_FALSE(clock.isManual());
  EXPECT_LE(std::abs(clock.now() - realWallTime()), 1.0);
  double before = clock.uptime();
  EXPECT_GE(clock.uptime(), before);
  // The new wall time keeps running from here with real time, staying an hour ahead of it.
  clock.setWallTime(Date(clock.now() + 3600));
  EXPECT_LE(std::abs(clock.now() - (realWallTime() + 3600)), 1.0);

  bool ran = false;
  DispatchQueue::main().async([&] { ran = true; });
  environment->mainRunLoop().runOnce(0);
  EXPECT_TRUE(ran);

  // In the program deadlines come due by themselves while the loop runs.
  double start = clock.uptime();
  std::vector<double> ticks;
  auto timer = Timer::scheduledTimer(0.01, /*repeats=*/true, [&](Timer&) { ticks.push_back(clock.uptime()); });
  bool delayed = false;
  DispatchQueue::main().asyncAfter(0.02, [&] { delayed = true; });
  // Ends as soon as the condition holds; the ten seconds are a limit for a slow machine, and no
  // upper bound on lateness is checked for the same reason.
  ASSERT_TRUE(environment->mainRunLoop().runUntil([&] { return delayed && ticks.size() >= 3; }, 10.0));
  EXPECT_GE(ticks.front(), start + 0.01);
  // The callback refers to local variables, so the timer is stopped before they go out of scope.
  timer->invalidate();
}

TEST(ClockTest, StepsAddUpExactlySoEachDeadlineFallsOnTheStepThatReachesIt) {
  // A third or a 120th of a second is no whole number of nanoseconds: rounded step by step, a 1 s
  // deadline fired a step late and a 2/3 s timer lost ticks.
  for (int perSecond : {3, 30, 120}) {
    // Starting one or two steps in makes the start time itself a sum of fractions, so the
    // deadlines do not begin at a round uptime.
    for (int startStep : {0, 1, 2}) {
      auto environment = Environment::make();
      Clock& clock = environment->clock();
      const double step = 1.0 / perSecond;
      for (int n = 0; n < startStep; ++n) clock.advance(step);
      int oneSecondAt = 0, twoThirdsAt = 0;
      int steps = 0;
      DispatchQueue::main().asyncAfter(1.0, [&] { oneSecondAt = steps; });
      auto once = Timer::scheduledTimer(2.0 / 3.0, /*repeats=*/false, [&](Timer&) { twoThirdsAt = steps; });
      auto repeating = Timer::scheduledTimer(2.0 / 3.0, /*repeats=*/true, [](Timer&) {});
      // The callbacks read this counter while advance() runs, so it has to hold the number of the
      // current step by then; hence it starts at 1 and is raised before the clock moves.
      for (steps = 1; steps <= 4 * perSecond; ++steps) {
        // At 30 steps a second, step 19 gives 57 / 60, which is 0 ticks, and step 20 gives 60 /
        // 60, which is 1.
        clock.advance(step);
        // Tick k is due at k × 2/3 s: after `steps` steps of 1/perSecond, 3 × steps / (2 × perSecond).
        ASSERT_EQ(repeating->tickCount(), 3 * steps / (2 * perSecond))
            << "steps of 1/" << perSecond << " from step " << startStep << ", after " << steps;
      }
      EXPECT_EQ(oneSecondAt, perSecond) << "1 s deadline, steps of 1/" << perSecond << " from step " << startStep;
      // Exact for the three rates: 2, 20 and 80 steps.
      EXPECT_EQ(twoThirdsAt, 2 * perSecond / 3)
          << "2/3 s timer, steps of 1/" << perSecond << " from step " << startStep;
      // At the finest rate this follows at least 480 additions, so an error of even a tiny part of
      // a nanosecond in each would show.
      EXPECT_NEAR(clock.uptime(), Clock::manualStartUptime + 4.0 + startStep * step, 1e-12);
      repeating->invalidate();
    }
  }
}

}  // namespace
