#pragma once

#include "platform/foundation/JSONFwd.h"

#include <cstdint>
#include <string>
#include <vector>

/// The reply of "/credentials/upgrade/initialize": the profiles the credential may move to.
class UpgradeInitData {
 public:
  /// Reads `json`; a member absent or of another type leaves its field at its default. Only a
  /// profile with both a text "name" and a text "description" is kept, so `arr_name` and
  /// `arr_description` stay index-aligned.
  explicit UpgradeInitData(const JSON& json);

  /// "error"; 0 when absent.
  int64_t error_code = 0;
  std::string error_des;
  std::string responseID;
  std::vector<JSON> profiles;
  std::vector<std::string> arr_name;
  std::vector<std::string> arr_type;
  std::vector<std::string> arr_algorithm;
  std::vector<std::string> arr_duration;
  std::vector<std::string> arr_promotionDuration;
  std::vector<std::string> arr_description;
  std::vector<std::string> arr_amount;
  std::vector<std::string> arr_renewalAmount;
  std::vector<std::string> arr_reissueAmount;
};
