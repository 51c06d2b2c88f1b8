#include "platform/foundation/Clock.h"

#include "platform/foundation/RunLoop.h"

#include <cassert>
#include <chrono>
#include <cmath>

namespace {

TimeInterval systemWallTime() {
  using namespace std::chrono;
  auto since1970 = duration<double>(system_clock::now().time_since_epoch()).count();
  return since1970 - Date::timeIntervalBetween1970AndReferenceDate;
}

TimeInterval systemUptime() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Clock::Clock(ClockKind kind) : kind_(kind) {
  if (isManual()) wallOffset_ = std::floor(systemWallTime()) - manualUptime_;
}

TimeInterval Clock::now() const {
  std::lock_guard lock(timeMutex_);
  if (isManual()) return manualUptime_ + wallOffset_;
  return systemWallTime() + wallOffset_;
}

TimeInterval Clock::uptime() const {
  if (!isManual()) return systemUptime();
  std::lock_guard lock(timeMutex_);
  return manualUptime_;
}

void Clock::advance(TimeInterval seconds) {
  assert(isManual() && "only a manual clock is advanced");
  if (!isManual() || !(seconds >= 0)) return;
  advanceTo(uptime() + seconds);
}

void Clock::advanceTo(TimeInterval target) {
  assert(isManual() && "only a manual clock is advanced");
  if (!isManual()) return;
  if (runLoop_) {
    runLoop_->advanceManualClock(*this, target);
  } else if (target > uptime()) {
    setManualUptime(target);
  }
}

void Clock::setWallTime(Date date) {
  std::lock_guard lock(timeMutex_);
  if (isManual())
    wallOffset_ = date.timeIntervalSinceReferenceDate() - manualUptime_;
  else
    wallOffset_ = date.timeIntervalSinceReferenceDate() - systemWallTime();
}

void Clock::setManualUptime(TimeInterval uptime) {
  std::lock_guard lock(timeMutex_);
  if (uptime > manualUptime_) manualUptime_ = uptime;
}

TimeInterval CACurrentMediaTime() { return Environment::current().clock().uptime(); }
