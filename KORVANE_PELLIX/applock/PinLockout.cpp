/*
 * Judges PIN entries and keeps the failure count and the lock in user defaults; the object has no
 * state of its own. checkPin does not count a refusal, so its caller must follow one with
 * recordFailure, which imposes a lock from the fifth failure on. During a lock countdownTick is
 * polled and lifts the block at the end. Lifting it leaves both counters as they are, so the next
 * failure leads straight to a longer lock; it takes reset, as after a right PIN, to start again.
 */
#include "KORVANE_PELLIX/applock/PinLockout.h"

#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/core/DateHelpers.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kFailedTime = "failedTime";
constexpr const char* kLocks = "failedTimeEqualTo4";
constexpr const char* kBlocked = "blocked";
constexpr const char* kLockEnd = "newTime";
constexpr const char* kLockEndFormat = "yyyy-MM-dd HH:mm:ss Z";

/// Whole seconds from `now` to `end`, cut towards zero as a calendar difference in seconds is.
int64_t secondsBetween(Date now, Date end) { return static_cast<int64_t>(end.timeIntervalSince(now)); }

/// A counter as stored; a negative one (a damaged store) counts as 0.
int64_t counter(const char* key) { return std::max<int64_t>(0, UserDefaults::standard().integer(key)); }

}  // namespace

std::shared_ptr<PinLockout> PinLockout::shared() {
  return Environment::current().shared<PinLockout>([] { return std::make_shared<PinLockout>(); });
}

Date PinLockout::clockNow() { return Date(std::floor(Date().timeIntervalSinceReferenceDate())); }

int64_t PinLockout::failedTime() const { return counter(kFailedTime); }
int64_t PinLockout::failedTimeEqualTo4() const { return counter(kLocks); }
bool PinLockout::isBlocked() const { return UserDefaults::standard().boolValue(kBlocked); }

std::optional<Date> PinLockout::lockEnd() const {
  auto text = UserDefaults::standard().typedString(kLockEnd);
  if (!text) return std::nullopt;
  return parseDate(*text, kLockEndFormat);
}

PinCheckOutcome PinLockout::checkPin(const std::string& entered) {
  auto stored = AppPinStore::shared()->currentPin();
  if (!stored) return PinCheckOutcome::noPinStored;
  auto& defaults = UserDefaults::standard();
  if (isBlocked()) {
    auto end = lockEnd();
    // An end of 12:00:30 has run out at 12:00:30 itself, with 0 seconds left. Without a readable
    // end the count decides: after 5 failures the block stays, after 6 it is lifted.
    const bool ranOut = end ? secondsBetween(clockNow(), *end) <= 0 : failedTime() > threshold;
    if (ranOut) defaults.set(false, kBlocked);
  }
  // The block is read again because the lines above may just have lifted it. While it holds, even
  // the right PIN comes back as refused.
  if (trimmingCharacters(entered, CharacterSet::whitespacesAndNewlines()) == *stored && !isBlocked()) {
    reset();
    return PinCheckOutcome::accepted;
  }
  return PinCheckOutcome::refused;
}

PinFailureOutcome PinLockout::recordFailure(Date now) {
  auto& defaults = UserDefaults::standard();
  const int64_t count = failedTime() + 1;
  // Stored before any branch, so an entry refused during a running lock counts as well.
  defaults.set(count, kFailedTime);
  // The third failure gives 5 - 3 = 2 attempts left.
  if (count < threshold) return PinFailureOutcome::left(threshold - count);
  defaults.set(true, kBlocked);
  if (count == threshold) {
    startLock(clockNow(), failedTimeEqualTo4() + 1, lockUnitSeconds);
    return PinFailureOutcome::of(PinFailureOutcome::Kind::lockStarted);
  }
  auto end = lockEnd();
  if (end && secondsBetween(now, *end) >= 1) return PinFailureOutcome::of(PinFailureOutcome::Kind::lockRunning);
  const int64_t lockNumber = failedTimeEqualTo4() + 1;
  // If the sixth failure comes after lock 1 has ended, the stored lock count is 1, so this is lock
  // 2 and lasts 30 x 2 = 60 seconds; the one after it lasts 90.
  startLock(now, lockNumber, lockUnitSeconds * lockNumber);
  return PinFailureOutcome::of(PinFailureOutcome::Kind::lockStarted);
}

void PinLockout::startLock(Date now, int64_t lockNumber, int64_t seconds) {
  auto& defaults = UserDefaults::standard();
  defaults.set(lockNumber, kLocks);
  // lockEnd parses this text with kLockEndFormat, so the two must agree; otherwise the end becomes
  // unreadable and the lock counts as having none.
  defaults.set(now.addingTimeInterval(static_cast<double>(seconds)).description(), kLockEnd);
}

PinCountdownStep PinLockout::countdownTick(Date now) {
  auto end = lockEnd();
  if (!end) return PinCountdownStep::of(PinCountdownStep::Kind::noLockEnd);
  const int64_t left = secondsBetween(now, *end);
  if (left <= 0) {
    UserDefaults::standard().set(false, kBlocked);
    return PinCountdownStep::of(PinCountdownStep::Kind::ended);
  }
  return PinCountdownStep::remaining(left);
}

void PinLockout::reset() {
  // Each write of the defaults reaches the disk, on the way from the right PIN to its
  // operation: only what changes is written.
  auto& defaults = UserDefaults::standard();
  if (defaults.integer(kFailedTime) != 0) defaults.set(int64_t{0}, kFailedTime);
  if (defaults.integer(kLocks) != 0) defaults.set(int64_t{0}, kLocks);
  if (defaults.boolValue(kBlocked)) defaults.set(false, kBlocked);
}

std::string PinLockout::attemptsLeftText(int64_t attempts) {
  return localizedText("result.pin.wrong") + " " + std::to_string(attempts) + " " +
         localizedText(attempts == 1 ? "result.time.to.attemp.one" : "result.time.to.attemp");
}

std::string PinLockout::retryText(int64_t seconds) {
  return localizedText("result.pin.retry") + " " + std::to_string(seconds) + "S";
}
