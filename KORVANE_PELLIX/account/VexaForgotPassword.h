#pragma once

#include "platform/foundation/JSON.h"

#include <cstdint>
#include <optional>
#include <string>

// The replies of the two steps of a password reset. Each field takes its key's value when the key
// holds the expected JSON type and keeps its default otherwise; a reply that is no JSON object
// gives every default.

/// The reply to the request for a reset code.
struct VexaForgotPasswordStep1 {
  int64_t error = 0;
  std::string errorDescription;
  std::string responseID;
  int64_t tempLockoutDuration = 0;
  std::string otpFormat;
  bool hasSeparator = false;
  std::string separatorChar;
  int64_t nextOtpDelay = 0;
  /// The whole reply object; empty for a reply that is no object.
  JSON json = JSON::object();

  VexaForgotPasswordStep1() = default;
  explicit VexaForgotPasswordStep1(const std::optional<JSON>& reply);
};

/// The reply to the code sent with the new password.
struct VexaForgotPasswordStep2 {
  int64_t error = 0;
  std::string errorDescription;
  std::string responseID;
  int64_t tempLockoutDuration = 0;
  int64_t remainingCounter = 0;
  /// Whether "error" was an integer: `error` 0 alone does not tell a success from an empty or
  /// unreadable reply.
  bool hasErrorCode = false;

  VexaForgotPasswordStep2() = default;
  explicit VexaForgotPasswordStep2(const std::optional<JSON>& reply);
};
