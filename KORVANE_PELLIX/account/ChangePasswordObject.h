#pragma once

#include "platform/foundation/JSONFwd.h"

#include <cstdint>
#include <string>

/// The reply to a password change. "error" and "errorDescription" are taken only together, when
/// the first is an integer and the second a text; otherwise every field keeps its default, so a
/// reply without a usable description reads as error 1.
struct ChangePasswordObject {
  int64_t error = 1;
  std::string errorDescription;
  std::string responseID;
  /// -1: the reply said nothing of the attempts left.
  int64_t remainingCounter = -1;

  ChangePasswordObject() = default;
  explicit ChangePasswordObject(const JSON& reply);
};
