#pragma once

#include "KORVANE_PELLIX/asn1/OID.h"

#include <optional>
#include <string>
#include <string_view>

class ASN1Object;

/// Writes an X.500 Name as one line, RDNs in their encoded order: C=VN, O=Example, CN=Name.
class ASN1DistinguishedNameFormatter {
 public:
  /// Nothing when no attribute of the Name can be written (never the empty text). Only the
  /// first attribute of a multi-valued RDN is written; a value holding a special character is
  /// put in double quotes as it stands, inner quotes not escaped, as readers of it expect.
  static std::optional<std::string> string(const ASN1Object& name);
  static std::optional<std::string_view> shortName(OID oid);
  /// True when the value holds one of , + = line feed < > # ; backslash.
  static bool needsQuoting(std::string_view value);

  /// Goes between two attributes; ", " unless changed. Safe from any thread.
  static std::string separator();
  static void setSeparator(std::string separator);
};
