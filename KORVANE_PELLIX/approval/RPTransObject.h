#pragma once

#include "platform/foundation/JSONFwd.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

/// The well-known requester entries of an "rpName" object, looked up in a fixed order (exact,
/// case-sensitive keys), each present text giving a row under its localised title; an empty
/// text gives a row too (the table hides it), any other value none. Of two keys of one field the
/// later one's value is kept, and both give rows.
class RPTransObject {
 public:
  explicit RPTransObject(const JSON& json);

  /// The eleven keys in lookup order.
  static const std::vector<std::string>& knownKeys();

  std::string _computer, _os, _mac, _ip, _app, _browser, _rp, _device;
  std::vector<std::string> rpKeys;
  std::vector<std::string> rpValues;
};

/// Titles and values, entry i of one belonging to entry i of the other.
struct DetailRows {
  std::vector<std::string> titles;
  std::vector<std::string> values;
  void append(std::string title, std::string value) {
    titles.push_back(std::move(title));
    values.push_back(std::move(value));
  }
};

/// How a screen shows one value of a detail object: its text, or nothing for no row.
using DetailValueRule = std::function<std::optional<std::string>(const JSON&)>;

/// The approval screen's rule: a non-empty text, a whole number as decimal digits, a nested
/// object as "[key: value, ...]" in object order; nothing for anything else.
std::optional<std::string> approvalDetailValue(const JSON& value);

/// The rows of an "rpName" (`isMessage` false) or "message" text, or nothing when the text is no
/// JSON object (the screen then shows it unchanged). An object of fewer than two entries gives
/// its entry under the raw key; a message object gives its entries in the order their keys first
/// occur in `text`; a requester object its known rows, then the other entries in text order.
std::optional<DetailRows> parseDetailRows(const std::string& text, bool isMessage, const DetailValueRule& rule);

/// The entries of `object` in the order their keys first occur in `text` (a plain search); a key
/// that does not occur literally goes after those that do; ties keep the object's order.
void appendRowsInTextOrder(DetailRows& rows, const JSON& object, const std::string& text, const DetailValueRule& rule);
