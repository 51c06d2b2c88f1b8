#pragma once

#include "platform/foundation/JSONFwd.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// The one table of the ten name attributes a certificate's subject and issuer are shown by, in
/// their display order, and its row builders. Rows follow the table, never the order of the
/// input. Labels are looked up (`localizedText`) when the rows are built. None of them fails.
struct DNDisplayRows {
  /// The ten rows, in display order.
  enum Row : size_t { uid, cn, title, email, phone, ou, o, l, st, c };
  static constexpr size_t rowCount = 10;

  /// (label, value) rows: entry i of `labels` belongs to entry i of `values`.
  struct Rows {
    std::vector<std::string> labels;
    std::vector<std::string> values;
  };
  /// Ten values (empty where the attribute was not found) and ten labels, both by `Row`.
  struct TextRows {
    std::array<std::string, rowCount> values;
    std::array<std::string, rowCount> labels;
  };
  /// The rows, and for each attribute (by `Row`) its texts as found.
  struct AttributeRows {
    Rows rows;
    std::array<std::vector<std::string>, rowCount> attributeValues;
  };

  /// A DN text ("CN=Owner, O=Org, C=VN"): split at every comma, empty parts dropped, nothing
  /// trimmed. A part belongs to a row when, after its leading blanks, it begins with the row's
  /// prefix ("UID=" or "0.9.2342.19200300.100.1.1=" for uid, "CN=", "T=", ... case-sensitive);
  /// its value is the part without that prefix, leading blanks kept; the last such part wins.
  static TextRows fromDNText(std::string_view text);
  /// A map from attribute key ("UID", "CN", "T", "E", "telephoneNumber", "OU", "O", "L", "ST",
  /// "C") to a list of texts: one row per text, the uid rows labelled "UID" itself. A key that is
  /// no list gives nothing, and so does an element that is no text.
  static AttributeRows fromAttributeMap(const JSON& map);
  /// A map of "emails", "dns", "ips" and "others" to lists of texts, in that order.
  static Rows fromAlternativeNames(const JSON& map);
};
