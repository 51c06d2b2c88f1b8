/*
 * Breaks a distinguished name into optional text fields. The constructor runs one search of the
 * whole text for each name in the table, so the order of attributes in the text does not matter. A
 * hit goes through `setAttribute`, which maps the lower-cased name to its field; two names that
 * share a field overwrite each other in table order.
 */
#include "KORVANE_PELLIX/credentials/service/ParseDNString.h"

#include <algorithm>
#include <cctype>

namespace {

// In this order, so that the dotted UID, read last, wins over "UID".
constexpr std::string_view kAttributeNames[] = {"UID", "CN", "T",  "E", "telephoneNumber",          "OU",
                                                "O",   "L",  "ST", "C", "0.9.2342.19200300.100.1.1"};

std::string lowercased(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// "O" does not match "OU=x", because the character right after the name must be "=". The size test
// keeps that index inside the text.
bool startsWithName(std::string_view text, std::string_view name, std::string_view lowerName) {
  for (std::string_view form : {name, lowerName})
    if (text.size() > form.size() && text.starts_with(form) && text[form.size()] == '=') return true;
  return false;
}

}  // namespace

ParseDNString::ParseDNString(std::string_view dn) {
  for (std::string_view name : kAttributeNames) readAttribute(name, dn);
}

void ParseDNString::readAttribute(std::string_view name, std::string_view dn) {
  const std::string lowerName = lowercased(name);
  for (size_t start = 0; start <= dn.size();) {
    // After a trailing comma or blanks alone the search gives npos, and the clamp keeps `substr`
    // from throwing. In "CN=Ann, O=Acme" the "O" search moves from 7 to 8 and the value starts at
    // 10.
    if (start > 0) start = std::min(dn.find_first_not_of(' ', start), dn.size());
    if (startsWithName(dn.substr(start), name, lowerName)) {
      const size_t from = start + name.size() + 1;
      const size_t comma = dn.find(',', from);
      return setAttribute(lowerName,
                          std::string(dn.substr(from, comma == std::string_view::npos ? dn.npos : comma - from)));
    }
    const size_t comma = dn.find(',', start);
    if (comma == std::string_view::npos) return;
    start = comma + 1;
  }
}

void ParseDNString::setAttribute(std::string_view name, std::string value) {
  std::optional<std::string>* field = nullptr;
  if (name == "uid" || name == "0.9.2342.19200300.100.1.1")
    field = &uid;
  else if (name == "cn")
    field = &commonName;
  else if (name == "t")
    field = &title;
  else if (name == "e")
    field = &email;
  else if (name == "telephonenumber")
    field = &telephoneNumber;
  else if (name == "ou")
    field = &organizationalUnit;
  else if (name == "o")
    field = &organization;
  else if (name == "l")
    field = &locality;
  else if (name == "st")
    field = &state;
  else if (name == "c")
    field = &country;
  if (field) *field = std::move(value);
}
