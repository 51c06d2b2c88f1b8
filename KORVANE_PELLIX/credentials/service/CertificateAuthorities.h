#pragma once

#include "platform/foundation/JSONFwd.h"

#include <cstdint>
#include <string>
#include <vector>

/// The reply of "/systems/getCertificateAuthorities": the names of the authorities in
/// production, as a drop-down shows them.
class CertificateAuthorities {
 public:
  /// Reads `json`; a member absent or of another type leaves its field at its default. An
  /// authority is listed only when its "productionEnabled" is the Boolean true and it has a text
  /// "name".
  explicit CertificateAuthorities(const JSON& json);

  /// "error"; 0 when absent.
  int64_t error_code = 0;
  std::string error_des;
  std::string profileName;
  std::vector<std::string> listItemName;
  std::vector<bool> listItemStatus;
};
