/*
 * Builds label and value rows from three shapes of certificate name data: a DN text, a map of
 * attributes and a map of alternative names. The first two walk the same ten-entry table, so a row
 * index means one attribute in both, while alternative names have a shorter table of their own.
 * The DN text gives all ten rows even when their values are empty; the maps give rows only for
 * texts they hold.
 */
#include "KORVANE_PELLIX/credentials/service/DNDisplayRows.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "platform/foundation/JSON.h"

#include <algorithm>
#include <utility>

namespace {

// Entries must stand in the order of the Row enumeration, because the builders use the
// enumerator's number as the index.
struct RowEntry {
  std::string_view prefixes[2];  // in a DN text; the second one uid's alone
  const char* mapKey;            // in an attribute map
  const char* labelKey;
};

// By `DNDisplayRows::Row`.
const RowEntry kRows[DNDisplayRows::rowCount] = {
    {{"UID=", "0.9.2342.19200300.100.1.1="}, "UID", "label.certificate.subject.uid"},
    {{"CN="}, "CN", "label.certificate.subject.cn"},
    {{"T="}, "T", "label.certificate.subject.title"},
    {{"E="}, "E", "label.certificate.subject.email"},
    {{"telephoneNumber="}, "telephoneNumber", "label.certificate.subject.telephonenumber"},
    {{"OU="}, "OU", "label.certificate.subject.ou"},
    {{"O="}, "O", "label.certificate.subject.o"},
    {{"L="}, "L", "label.certificate.subject.locality"},
    {{"ST="}, "ST", "label.certificate.subject.st"},
    {{"C="}, "C", "label.certificate.subject.c"},
};

constexpr std::pair<const char*, const char*> kAlternativeNames[] = {
    {"emails", "label.certificate.san.email"},
    {"dns", "label.certificate.san.dns"},
    {"ips", "label.certificate.san.ips"},
    {"others", "label.certificate.san.other"},
};

/// The texts of the list under `key`; nothing when it is no list, an element that is no text
/// skipped.
std::vector<std::string> textsOf(const JSON& map, std::string_view key) {
  std::vector<std::string> texts;
  auto list = arrayField(map, key);
  if (!list || !list->is_array()) return texts;
  for (const auto& element : *list)
    if (auto text = stringValue(element)) texts.push_back(std::move(*text));
  return texts;
}

}  // namespace

DNDisplayRows::TextRows DNDisplayRows::fromDNText(std::string_view text) {
  std::vector<std::string_view> parts;
  for (size_t start = 0; start <= text.size();) {
    // With no comma left, the end of the text serves as one, and start then moves past the size,
    // which ends the loop. "A,,B" gives "A" and "B".
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    if (comma > start) parts.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  TextRows rows;
  for (size_t row = 0; row < rowCount; ++row) {
    rows.labels[row] = localizedText(kRows[row].labelKey);
    for (std::string_view part : parts) {
      // Matching after the blanks, not anywhere in the part, keeps " ST=Region" out of the
      // title row and "OU=" out of "O=".
      const size_t blanks = std::min(part.find_first_not_of(' '), part.size());
      // A part made only of blanks has its npos cut to the part's length, so this substr stays in
      // range and leaves an empty rest.
      const std::string_view rest = part.substr(blanks);
      for (std::string_view prefix : kRows[row].prefixes) {
        // Rows with one prefix leave the second empty, and every text starts with an empty prefix,
        // so it must be skipped.
        if (prefix.empty() || !rest.starts_with(prefix)) continue;
        // For " O=Org" blanks is 1 and the value becomes " Org". Only the prefix loop is left
        // afterwards, so a later matching part overwrites this value.
        rows.values[row] = std::string(part.substr(0, blanks)) + std::string(rest.substr(prefix.size()));
        break;
      }
    }
  }
  return rows;
}

DNDisplayRows::AttributeRows DNDisplayRows::fromAttributeMap(const JSON& map) {
  AttributeRows out;
  for (size_t row = 0; row < rowCount; ++row) {
    auto texts = textsOf(map, kRows[row].mapKey);
    if (texts.empty()) continue;
    const std::string label = row == uid ? std::string("UID") : localizedText(kRows[row].labelKey);
    // The texts are copied here because the whole list is moved into attributeValues afterwards;
    // swapping the two steps would leave no rows.
    for (const auto& text : texts) {
      out.rows.labels.push_back(label);
      out.rows.values.push_back(text);
    }
    out.attributeValues[row] = std::move(texts);
  }
  return out;
}

DNDisplayRows::Rows DNDisplayRows::fromAlternativeNames(const JSON& map) {
  Rows rows;
  for (auto [key, labelKey] : kAlternativeNames) {
    auto texts = textsOf(map, key);
    if (texts.empty()) continue;
    const std::string label = localizedText(labelKey);
    for (auto& text : texts) {
      rows.labels.push_back(label);
      rows.values.push_back(std::move(text));
    }
  }
  return rows;
}
