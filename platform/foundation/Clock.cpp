/*
 * Keeps wall time and uptime for a system or a manual clock. Manual wall time is uptime plus an
 * offset, so advancing moves both, while setting the wall time changes the offset alone. Steps go
 * through the attached run loop, or straight to the stored uptime when there is none; one mutex
 * guards uptime and offset.
 */
#include "platform/foundation/Clock.h"

#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>

namespace {

TimeInterval systemWallTime() {
  using namespace std::chrono;
  auto since1970 = duration<double>(system_clock::now().time_since_epoch()).count();
  return since1970 - Date::timeIntervalBetween1970AndReferenceDate;
}

Clock::Ticks systemUptime() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// About 146 years each way: far beyond any deadline, and sums of two ticks stay within Int64.
constexpr double secondsLimit = 9.2e18 / 1e9 / 2;
constexpr Clock::Attoseconds attosecondsPerSecond = Clock::attosecondsPerTick * Clock::ticksPerSecond;

}  // namespace

Clock::Attoseconds Clock::attosecondsFromSeconds(TimeInterval seconds) {
  // NaN would pass through clamp, and converting it to an integer is undefined.
  if (std::isnan(seconds)) return 0;
  seconds = std::clamp(seconds, -secondsLimit, secondsLimit);
  // Whole seconds and the fraction apart: both are exact in a double, and the fraction's product
  // fits an Int64.
  double whole = std::floor(seconds);
  // Floor keeps the fraction in [0, 1) below zero too: -0.25 splits into -1 and 0.75.
  double fraction = seconds - whole;
  return static_cast<Attoseconds>(whole) * attosecondsPerSecond +
         std::llround(fraction * static_cast<double>(attosecondsPerSecond));
}

Clock::Ticks Clock::ticksFromAttoseconds(Attoseconds time) {
  // Adding half a tick and flooring rounds to nearest. Division truncates towards zero, so
  // negatives need the correction: -0.7 tick shifts to -0.2, truncates to 0 and becomes -1.
  Attoseconds shifted = time + attosecondsPerTick / 2;
  Attoseconds ticks = shifted / attosecondsPerTick;
  if (shifted % attosecondsPerTick < 0) --ticks;  // floor, also below zero
  return static_cast<Ticks>(ticks);
}

TimeInterval Clock::secondsFromAttoseconds(Attoseconds time) {
  Attoseconds whole = time / attosecondsPerSecond;
  Attoseconds fraction = time % attosecondsPerSecond;
  return static_cast<double>(whole) + static_cast<double>(fraction) / static_cast<double>(attosecondsPerSecond);
}

Clock::Clock(ClockKind kind) : kind_(kind) {
  // The uptime already holds its start value here, so now() begins at the whole second just
  // passed.
  if (isManual()) wallOffset_ = std::floor(systemWallTime()) - secondsFromAttoseconds(manualUptime_);
}

TimeInterval Clock::now() const {
  std::lock_guard lock(timeMutex_);
  if (isManual()) return secondsFromAttoseconds(manualUptime_) + wallOffset_;
  return systemWallTime() + wallOffset_;
}

TimeInterval Clock::uptime() const { return secondsFromAttoseconds(exactUptime()); }

Clock::Attoseconds Clock::exactUptime() const {
  if (!isManual()) return static_cast<Attoseconds>(systemUptime()) * attosecondsPerTick;
  std::lock_guard lock(timeMutex_);
  return manualUptime_;
}

void Clock::advance(TimeInterval seconds) {
  assert(isManual() && "only a manual clock is advanced");
  // Repeats the assertion's check for builds that compile it out; the negated comparison also
  // turns away NaN.
  if (!isManual() || !(seconds >= 0)) return;
  advanceToExact(exactUptime() + attosecondsFromSeconds(seconds));
}

void Clock::advanceTo(TimeInterval target) {
  assert(isManual() && "only a manual clock is advanced");
  if (!isManual()) return;
  advanceToExact(attosecondsFromSeconds(target));
}

void Clock::advanceToExact(Attoseconds target) {
  // Called without timeMutex_ held: it is not recursive, and setManualUptime locks it.
  if (runLoop_)
    runLoop_->advanceManualClock(*this, target);
  else
    setManualUptime(target);
}

void Clock::setWallTime(Date date) {
  std::lock_guard lock(timeMutex_);
  // The offset is replaced, not added to, so repeated jumps don't accumulate.
  if (isManual())
    wallOffset_ = date.timeIntervalSinceReferenceDate() - secondsFromAttoseconds(manualUptime_);
  else
    wallOffset_ = date.timeIntervalSinceReferenceDate() - systemWallTime();
}

void Clock::setManualUptime(Attoseconds uptime) {
  std::lock_guard lock(timeMutex_);
  if (uptime > manualUptime_) manualUptime_ = uptime;
}

TimeInterval CACurrentMediaTime() { return Environment::current().clock().uptime(); }
