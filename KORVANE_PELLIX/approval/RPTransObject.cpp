/*
 * Turns the JSON text of a request into titled rows for the screen. parseDetailRows parses the
 * text and takes one of three routes: an object with fewer than two entries goes straight to rows,
 * a message object goes through appendRowsInTextOrder, and a requester object first gives its
 * known rows through RPTransObject and then sends what is left through appendRowsInTextOrder. The
 * caller's rule decides which values show on these routes, except for the known rows, which are
 * taken as they are.
 */
#include "KORVANE_PELLIX/approval/RPTransObject.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "platform/foundation/JSON.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct KnownKey {
  const char* key;
  std::string RPTransObject::*field;
  const char* title;
};

// The order here is the order of the rows. With both "OPERATING SYSTEM" and "OS" present, "OS" is
// read second, so its value is the one left in _os.
const KnownKey kKnownKeys[] = {
    {"COMPUTER NAME", &RPTransObject::_computer, "label.rpname.computer"},
    {"OPERATING SYSTEM", &RPTransObject::_os, "label.rpname.os"},
    {"OS", &RPTransObject::_os, "label.rpname.os"},
    {"MAC", &RPTransObject::_mac, "label.rpname.mac"},
    {"MAC ADDRESS", &RPTransObject::_mac, "label.rpname.mac"},
    {"IP ADDRESS", &RPTransObject::_ip, "label.rpname.ip"},
    {"IP", &RPTransObject::_ip, "label.rpname.ip"},
    {"APPLICATION", &RPTransObject::_app, "label.rpname.app"},
    {"BROWSER", &RPTransObject::_browser, "label.rpname.browser"},
    {"RP NAME", &RPTransObject::_rp, "label.rpname.rp"},
    {"DEVICE", &RPTransObject::_device, "label.rpname.device"},
};

// Calls itself for objects inside objects: {"a": {"b": 1}} gives "[a: [b: 1]]". Texts lose their
// quotes, while numbers, arrays, booleans and null appear as their JSON text.
std::string describeNested(const JSON& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_object()) {
    std::string text = "[";
    bool first = true;
    for (auto& [key, inner] : value.items()) {
      if (!first) text += ", ";
      first = false;
      text += key + ": " + describeNested(inner);
    }
    return text + "]";
  }
  return value.dump();
}

}  // namespace

RPTransObject::RPTransObject(const JSON& json) {
  if (!json.is_object()) return;
  for (const auto& known : kKnownKeys) {
    auto value = stringField(json, known.key);
    if (!value) continue;
    this->*known.field = *value;
    rpKeys.push_back(localizedText(known.title));
    rpValues.push_back(*value);
  }
}

const std::vector<std::string>& RPTransObject::knownKeys() {
  // Built once, on the first call, and kept for the life of the program, so the returned reference
  // stays valid.
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> all;
    for (const auto& known : kKnownKeys) all.emplace_back(known.key);
    return all;
  }();
  return keys;
}

std::optional<std::string> approvalDetailValue(const JSON& value) {
  if (value.is_string()) {
    auto text = value.get<std::string>();
    if (text.empty()) return std::nullopt;
    return text;
  }
  if (value.is_number_integer()) return value.dump();
  if (value.is_number_float()) {
    // 3.0 shows as "3" and 2.5 gives no row. The bound keeps the cast within int64_t, whose
    // largest value is about 9.22e18; a cast beyond that range is undefined.
    const double number = value.get<double>();
    // Only what a 64-bit integer holds exactly prints as plain digits.
    if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 9.2e18)
      return std::to_string(static_cast<int64_t>(number));
    return std::nullopt;
  }
  if (value.is_object()) return describeNested(value);
  return std::nullopt;
}

void appendRowsInTextOrder(DetailRows& rows, const JSON& object, const std::string& text, const DetailValueRule& rule) {
  struct Entry {
    size_t position;
    // Key and value point into `object`, which must stay unchanged until the last loop has run.
    const std::string* key;
    const JSON* value;
  };
  std::vector<Entry> entries;
  for (auto& [key, value] : object.items()) {
    // A key written with an escape in the text differs from its parsed form, is not found, and so
    // gets the largest position.
    const size_t found = text.find(key);
    entries.push_back({found == std::string::npos ? std::numeric_limits<size_t>::max() : found, &key, &value});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.position < b.position; });
  for (const auto& entry : entries)
    if (auto shown = rule(*entry.value)) rows.append(*entry.key, *shown);
}

std::optional<DetailRows> parseDetailRows(const std::string& text, bool isMessage, const DetailValueRule& rule) {
  auto json = JSONSerialization::jsonObject(text, JSONReadingOptions::fragmentsAllowed);
  if (!json || !json->is_object()) return std::nullopt;
  DetailRows rows;
  // An empty object ends here too and gives an empty set of rows, which is not the same as the
  // nothing returned for text that is no object.
  if (json->size() < 2) {
    for (auto& [key, value] : json->items())
      if (auto shown = rule(value)) rows.append(key, *shown);
    return rows;
  }
  if (isMessage) {
    appendRowsInTextOrder(rows, *json, text, rule);
    return rows;
  }
  RPTransObject known(*json);
  rows.titles = std::move(known.rpKeys);
  rows.values = std::move(known.rpValues);
  JSON remaining = *json;
  // Known keys go even when they gave no row, so a number under "IP" does not come back among the
  // remaining entries.
  for (const auto& key : RPTransObject::knownKeys()) remaining.erase(key);
  appendRowsInTextOrder(rows, remaining, text, rule);
  return rows;
}
