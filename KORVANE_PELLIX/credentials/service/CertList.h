#pragma once

#include "KORVANE_PELLIX/credentials/service/CertItem.h"
#include "platform/foundation/JSONFwd.h"

#include <cstdint>
#include <string>
#include <vector>

/// The reply of "/credentials/list": the owner's credentials, in reply order.
class CertList {
 public:
  /// Reads `json`. "certs" is taken only when every element is an object; otherwise no
  /// credential is listed.
  explicit CertList(const JSON& json);

  /// "error"; 9999 when absent or not an integer.
  int64_t errorCode = 9999;
  std::string errorDes;
  std::vector<CertItem> certs;
};
