#pragma once

#include "platform/foundation/JSONFwd.h"

#include <cstdint>
#include <string>
#include <vector>

/// The reply of "/systems/getSigningProfiles": the signing profiles, as parallel lists a
/// drop-down shows.
class SigningProfile {
 public:
  /// Reads `json`; a profile without a text "name" or a text "description" is skipped whole, so
  /// entry i of both lists is one profile.
  explicit SigningProfile(const JSON& json);

  /// "error"; 0 when absent.
  int64_t error_code = 0;
  std::string error_des;
  std::vector<std::string> arr_name;
  std::vector<std::string> arr_des;
};
