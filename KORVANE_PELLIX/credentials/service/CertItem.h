#pragma once

#include "KORVANE_PELLIX/credentials/service/ParseDNString.h"
#include "platform/foundation/JSONFwd.h"

#include <cstdint>
#include <optional>
#include <string>

/// One credential of the credential list.
class CertItem {
 public:
  /// Reads `json`, one element of "certs"; a member absent or of another type leaves its field
  /// at its default. Texts are kept as sent (dates unparsed).
  explicit CertItem(const JSON& json);

  int64_t credentialID = 0;
  /// True once activated on this device, false while it still has to be; absent unless the
  /// reply holds a Boolean.
  std::optional<bool> kakChanged;
  /// Present for a text "issuerDN" or "subjectDN", even an empty one.
  std::optional<ParseDNString> issuerDN;
  std::optional<ParseDNString> subjectDN;
  std::string validFrom;
  std::string validTo;
  int64_t remainingSigningCounter = 0;
  int64_t version = 0;
  std::string status;
  std::string authMode;
};
