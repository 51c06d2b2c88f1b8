#pragma once

#include <optional>
#include <string>
#include <string_view>

/// A distinguished name of the credential list, broken into the attributes its screens show.
/// An absent field was not found; a found attribute with nothing after its "=" is empty.
///
/// Deliberately not the display rows' reader (DNDisplayRows): this one takes the first
/// occurrence, reads names in lower case too, and needs a name to start a relative name.
class ParseDNString {
 public:
  ParseDNString() = default;
  /// Reads every attribute of the table from `dn`.
  explicit ParseDNString(std::string_view dn);

  /// Finds `name` (one of "UID", "CN", "T", "E", "telephoneNumber", "OU", "O", "L", "ST", "C",
  /// "0.9.2342.19200300.100.1.1") in `dn` and stores its value. It is found at the start of the
  /// first relative name (at the start of the text, or after a "," and blanks) that begins with
  /// the name as written or wholly in lower case, then "="; the value runs to the next "," or the
  /// end, untrimmed. Not found: nothing changes.
  void readAttribute(std::string_view name, std::string_view dn);
  /// Stores `value` in the field of the lower-case attribute name `name`; another name is ignored.
  void setAttribute(std::string_view name, std::string value);

  std::optional<std::string> uid;
  std::optional<std::string> commonName;
  std::optional<std::string> title;
  std::optional<std::string> email;
  std::optional<std::string> telephoneNumber;
  std::optional<std::string> organization;
  std::optional<std::string> organizationalUnit;
  std::optional<std::string> locality;
  std::optional<std::string> state;
  std::optional<std::string> country;
};
