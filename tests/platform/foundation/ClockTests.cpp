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
  DispatchQueue::main().asyncAfter(DispatchTime::now() + 5.0, [&] { ran = true; });
  clock.setWallTime(Date(0));  // back to 2001
  EXPECT_EQ(clock.now(), 0.0);
  clock.setWallTime(Date(1e9));  // and far ahead
  EXPECT_FALSE(ran);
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
  ASSERT_TRUE(environment->mainRunLoop().runUntil([&] { return delayed && ticks.size() >= 3; }, 10.0));
  EXPECT_GE(ticks.front(), start + 0.01);
  timer->invalidate();
}

}  // namespace
