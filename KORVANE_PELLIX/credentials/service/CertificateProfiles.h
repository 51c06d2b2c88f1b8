#pragma once

#include "platform/foundation/JSONFwd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// The reply of "/systems/getCertificateProfiles": the profiles of one type, as parallel lists a
/// drop-down shows.
class CertificateProfiles {
 public:
  /// Reads `json`, keeping only the profiles whose "type" equals `type` exactly (letter case
  /// too); without a type nothing is kept. A profile without a text "name" or a text
  /// "description" is skipped whole, so entry i of each list is one profile.
  CertificateProfiles(const JSON& json, const std::optional<std::string>& type);

  std::string responseID;
  /// "error"; 0 when absent.
  int64_t error_code = 0;
  std::string error_des;
  std::vector<std::string> arr_name;
  std::vector<std::string> arr_des;
  /// The type of each profile kept: always the one asked for.
  std::vector<std::string> arr_type;
};
