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

// About 146 years each way: far beyond any deadline, and sums of two stay within Int64.
constexpr double tickLimit = 9.2e18 / 1e9 / 2;

}  // namespace

Clock::Ticks Clock::ticksFromSeconds(TimeInterval seconds) {
  if (std::isnan(seconds)) return 0;
  seconds = std::clamp(seconds, -tickLimit, tickLimit);
  return std::llround(seconds * static_cast<double>(ticksPerSecond));
}

Clock::Clock(ClockKind kind) : kind_(kind) {
  if (isManual()) wallOffset_ = std::floor(systemWallTime()) - secondsFromTicks(manualUptime_);
}

TimeInterval Clock::now() const {
  std::lock_guard lock(timeMutex_);
  if (isManual()) return secondsFromTicks(manualUptime_) + wallOffset_;
  return systemWallTime() + wallOffset_;
}

Clock::Ticks Clock::uptimeTicks() const {
  if (!isManual()) return systemUptime();
  std::lock_guard lock(timeMutex_);
  return manualUptime_;
}

void Clock::advance(TimeInterval seconds) {
  assert(isManual() && "only a manual clock is advanced");
  if (!isManual() || !(seconds >= 0)) return;
  advanceToTicks(uptimeTicks() + ticksFromSeconds(seconds));
}

void Clock::advanceTo(TimeInterval target) {
  assert(isManual() && "only a manual clock is advanced");
  if (!isManual()) return;
  advanceToTicks(ticksFromSeconds(target));
}

void Clock::advanceToTicks(Ticks target) {
  if (runLoop_)
    runLoop_->advanceManualClock(*this, target);
  else
    setManualUptime(target);
}

void Clock::setWallTime(Date date) {
  std::lock_guard lock(timeMutex_);
  if (isManual())
    wallOffset_ = date.timeIntervalSinceReferenceDate() - secondsFromTicks(manualUptime_);
  else
    wallOffset_ = date.timeIntervalSinceReferenceDate() - systemWallTime();
}

void Clock::setManualUptime(Ticks uptime) {
  std::lock_guard lock(timeMutex_);
  if (uptime > manualUptime_) manualUptime_ = uptime;
}

TimeInterval CACurrentMediaTime() { return Environment::current().clock().uptime(); }
