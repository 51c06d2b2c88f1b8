#pragma once

#include <optional>

/// The context of a one-time code. Its raw value, the case's position from 1, is part of every
/// key the code's format and countdowns are stored under.
enum class identifyTimer : int {
  activationDevice = 1,
  changeEmail = 2,
  resetPassPhrase = 3,
  changePhone = 4,
  activateSim = 5,
  otpSynchonize = 6,
  eKycOTP = 7,
  resendKYCOTP = 8,
  registration = 9,
  requestInfo = 10,
  navexPhone = 11,
  navexEmail = 12,
  resetPassword = 13,
};

constexpr int rawValue(identifyTimer context) { return static_cast<int>(context); }

/// The context of raw value 1 to 13; nothing otherwise.
constexpr std::optional<identifyTimer> identifyTimerFromRaw(int raw) {
  if (raw < 1 || raw > 13) return std::nullopt;
  return static_cast<identifyTimer>(raw);
}
