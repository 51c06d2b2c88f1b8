#pragma once

#include "platform/foundation/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

/// How an entered PIN was judged.
enum class PinCheckOutcome { noPinStored, accepted, refused };

/// What a refused entry led to.
struct PinFailureOutcome {
  enum class Kind { attemptsLeft, lockStarted, lockRunning, noLockEnd };
  Kind kind = Kind::attemptsLeft;
  int64_t attemptsLeft = 0;  // 4 down to 1, with `attemptsLeft`

  static PinFailureOutcome left(int64_t attempts) { return {Kind::attemptsLeft, attempts}; }
  static PinFailureOutcome of(Kind kind) { return {kind, 0}; }
  bool operator==(const PinFailureOutcome&) const = default;
};

/// One second of the lock-out countdown.
struct PinCountdownStep {
  enum class Kind { ended, remaining, noLockEnd };
  Kind kind = Kind::ended;
  int64_t secondsLeft = 0;  // 1 or more, with `remaining`

  static PinCountdownStep remaining(int64_t seconds) { return {Kind::remaining, seconds}; }
  static PinCountdownStep of(Kind kind) { return {kind, 0}; }
  bool operator==(const PinCountdownStep&) const = default;
};

/// The app PIN's lock-out, shared by every PIN screen: five wrong entries impose a lock, and lock
/// n lasts 30 s x n. The state lives in user defaults ("failedTime", "failedTimeEqualTo4",
/// "blocked", "newTime"), so it survives restarts and a lock begun on one screen holds on the
/// other; the counters are incremented in the store, never from a screen's copy, so two screens
/// alive at once lose no failure. Main thread.
///
/// Every reading is true UTC time to the whole second: a change of the device's time zone or
/// summer time moves no lock. "newTime" keeps its text form ("yyyy-MM-dd HH:mm:ss +0000"), so an
/// end written by an older build, which wrote local wall time labelled UTC, is still read.
class PinLockout {
 public:
  static constexpr int64_t threshold = 5;
  static constexpr int64_t lockUnitSeconds = 30;

  static std::shared_ptr<PinLockout> shared();

  /// Now, to the whole second (fractions dropped).
  static Date clockNow();

  /// Judges `entered` (white space at both ends trimmed) against the stored PIN. A lock that has
  /// run out while no countdown ran (the application was closed) is lifted first, and so is a
  /// lock whose end is missing or unreadable once more than five entries failed, so the owner is
  /// never refused for ever. `accepted` has already reset the lock-out; `noPinStored` counts
  /// nothing.
  PinCheckOutcome checkPin(const std::string& entered);
  /// Counts a refused entry handled at `now` (a `clockNow()` reading): the attempts left, or the
  /// start of a lock, or a lock already running (which neither lengthens nor shortens). After the
  /// last lock ran out, or without a readable end, the next lock starts at `now`; `noLockEnd` is
  /// therefore never given.
  PinFailureOutcome recordFailure(Date now);
  /// One second of a running countdown at `now`: `ended` lifts the lock; `noLockEnd` when no end
  /// is stored or it cannot be read.
  PinCountdownStep countdownTick(Date now);
  /// Back to counting from 0; the stored end stays.
  void reset();

  // What the screens mirror.
  int64_t failedTime() const;
  int64_t failedTimeEqualTo4() const;
  bool isBlocked() const;
  /// The stored end of the current or last lock, when it can be read.
  std::optional<Date> lockEnd() const;

  /// text("result.pin.wrong") + " " + n + " " + text("result.time.to.attemp"), or of
  /// "result.time.to.attemp.one" for the last attempt ("WRONG PIN 1 ATTEMPT LEFT").
  static std::string attemptsLeftText(int64_t attempts);
  /// text("result.pin.retry") + " " + n + "S".
  static std::string retryText(int64_t seconds);

 private:
  void startLock(Date now, int64_t lockNumber, int64_t seconds);
};
