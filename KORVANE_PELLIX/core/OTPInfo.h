#pragma once

#include "platform/foundation/JSON.h"

#include <cstdint>
#include <string>

/// How a one-time code is entered and how long the owner waits before another may be asked for,
/// as a code-format dictionary describes it.
struct OTPInfo {
  std::string separator;
  int64_t leftLeng = 0;
  int64_t rightLeng = 0;
  int64_t leng = 0;
  /// Seconds before another code may be requested.
  int64_t duration = 0;
  bool isEmptyFormat = false;
  std::string requestID;

  /// No dictionary: every field at its default.
  OTPInfo() = default;
  /// "separator", "lengLeft", "lengRight", "leng", "duration", "isEmptyFormat", "requestID", each
  /// only when present with its own JSON type; anything else keeps the default. Never fails.
  explicit OTPInfo(const JSON& json);
};
