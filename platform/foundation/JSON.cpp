/*
 * Reads text into a JSON value, writes a value back to text, and offers typed lookups on top.
 * Reading screens the text for emptiness, NUL bytes and nesting depth before the parser sees it,
 * then checks the kind of the top value. Writing walks the value recursively with a Writer, whose
 * methods return false for what JSON cannot express. The lookups are templates shared by JSON and
 * nlohmann::json behind overloads for both types, and a value of the wrong kind comes back as
 * nothing.
 */
#include "platform/foundation/JSON.h"

#include "platform/foundation/String.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Deeper documents are refused rather than risk the stack in the recursive writer and readers.
constexpr int maxDepth = 512;

// Counts open brackets without recursion and without judging the syntax, which is left to the
// parser. Brackets inside strings do not count. The 512th open level passes and the 513th is
// refused.
bool nestsTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"')
      inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// Appends to out_ as it goes, so after a false the text is half written and must not be taken. One
// Writer serves one value.
class Writer {
 public:
  explicit Writer(JSONWritingOptions options)
      : pretty_(has(options, JSONWritingOptions::prettyPrinted)),
        sorted_(has(options, JSONWritingOptions::sortedKeys)),
        escapeSlashes_(!has(options, JSONWritingOptions::withoutEscapingSlashes)) {}

  bool write(const JSON& value, int depth) {
    // The outermost value has depth 0: a number inside 512 nested arrays is at 512 and passes,
    // inside 513 it fails.
    if (depth > maxDepth) return false;
    switch (value.type()) {
      case JSON::value_t::null: out_ += "null"; return true;
      case JSON::value_t::boolean: out_ += value.get<bool>() ? "true" : "false"; return true;
      case JSON::value_t::number_integer: out_ += std::to_string(value.get<int64_t>()); return true;
      case JSON::value_t::number_unsigned: out_ += std::to_string(value.get<uint64_t>()); return true;
      case JSON::value_t::number_float: return writeDouble(value.get<double>());
      case JSON::value_t::string: return writeString(value.get_ref<const std::string&>());
      case JSON::value_t::array: return writeArray(value, depth);
      case JSON::value_t::object: return writeObject(value, depth);
      case JSON::value_t::binary:
      case JSON::value_t::discarded: return false;
    }
    return false;
  }

  std::string take() { return std::move(out_); }

 private:
  static bool has(JSONWritingOptions options, JSONWritingOptions flag) {
    return (static_cast<unsigned>(options) & static_cast<unsigned>(flag)) != 0;
  }

  bool writeDouble(double d) {
    if (!std::isfinite(d)) return false;
    char buffer[64];
    // Gives the shortest digits that read back as the same double: 0.1 stays "0.1". A whole value
    // such as 3.0 comes out as "3" and would read back as an integer.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, d);
    if (error != std::errc()) return false;
    out_.append(buffer, end);
    return true;
  }

  bool writeString(const std::string& s) {
    if (!isValidUTF8(s)) return false;
    static constexpr char hex[] = "0123456789abcdef";
    out_.push_back('"');
    for (char c : s) {
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '/': out_ += escapeSlashes_ ? "\\/" : "/"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            out_ += "\\u00";
            out_.push_back(hex[(c >> 4) & 0xF]);
            out_.push_back(hex[c & 0xF]);
          } else {
            out_.push_back(c);
          }
      }
    }
    out_.push_back('"');
    return true;
  }

  // Indents by two spaces per level. Callers pass depth + 1 before an element and their own depth
  // before the closing bracket, which lines it up with the line that opened it.
  void newline(int depth) {
    if (!pretty_) return;
    out_.push_back('\n');
    out_.append(static_cast<size_t>(depth) * 2, ' ');
  }

  bool writeArray(const JSON& array, int depth) {
    // Kept as "[]" in pretty mode too, with no line break inside.
    if (array.empty()) {
      out_ += "[]";
      return true;
    }
    out_.push_back('[');
    bool first = true;
    for (const auto& element : array) {
      if (!first) out_.push_back(',');
      first = false;
      newline(depth + 1);
      if (!write(element, depth + 1)) return false;
    }
    newline(depth);
    out_.push_back(']');
    return true;
  }

  bool writeObject(const JSON& object, int depth) {
    if (object.empty()) {
      out_ += "{}";
      return true;
    }
    // Holds pointers, so sorting moves no values; they stay good while the object is unchanged.
    // Without sortedKeys the object's own order is kept; with it keys compare by byte, so "Z"
    // precedes "a".
    std::vector<std::pair<const std::string*, const JSON*>> members;
    members.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) members.emplace_back(&it.key(), &it.value());
    if (sorted_)
      std::stable_sort(members.begin(), members.end(),
                       [](const auto& a, const auto& b) { return *a.first < *b.first; });
    out_.push_back('{');
    bool first = true;
    for (const auto& [key, value] : members) {
      if (!first) out_.push_back(',');
      first = false;
      newline(depth + 1);
      if (!writeString(*key)) return false;
      out_ += pretty_ ? " : " : ":";
      if (!write(*value, depth + 1)) return false;
    }
    newline(depth);
    out_.push_back('}');
    return true;
  }

  bool pretty_;
  bool sorted_;
  bool escapeSlashes_;
  std::string out_;
};

template <class J>
std::optional<int64_t> integerOf(const J& value) {
  switch (value.type()) {
    case J::value_t::number_integer: return value.template get<int64_t>();
    case J::value_t::number_unsigned: {
      auto u = value.template get<uint64_t>();
      // 18446744073709551615 would turn into -1 in the cast, so values above Int64's maximum give
      // nothing.
      if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
      return static_cast<int64_t>(u);
    }
    case J::value_t::number_float: {
      // A number stored as floating point still counts when it is whole: 1e3 gives 1000, 1.5 gives
      // nothing.
      double d = value.template get<double>();
      // 2^63 is exactly representable; anything from it upwards does not fit. Text within Int64
      // reads as an integer, so a double at -2^63 came from a number below Int64's range (as
      // -9223372036854775809 rounds to it): no integer either.
      if (!std::isfinite(d) || d != std::trunc(d) || d <= -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
      return static_cast<int64_t>(d);
    }
    default: return std::nullopt;
  }
}

template <class J>
std::optional<double> doubleOf(const J& value) {
  // Integers are taken too, but not booleans. Past 2^53 they may round: 9007199254740993 gives
  // 9007199254740992.
  if (!value.is_number()) return std::nullopt;
  return value.template get<double>();
}

template <class J>
std::optional<bool> boolOf(const J& value) {
  if (!value.is_boolean()) return std::nullopt;
  return value.template get<bool>();
}

template <class J>
std::optional<std::string> stringOf(const J& value) {
  if (!value.is_string()) return std::nullopt;
  return value.template get<std::string>();
}

// Points into `object`, so the result lasts only while that is alive and unchanged. A field
// holding null is found, unlike a missing one.
template <class J>
const J* fieldOf(const J& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(std::string(key));
  return found == object.end() ? nullptr : &*found;
}

// A missing field and one of the wrong type both give nothing, so a caller who must tell them
// apart needs fieldOf's pointer.
template <class J, class Read>
auto readField(const J& object, std::string_view key, Read read) -> decltype(read(object)) {
  const J* field = fieldOf(object, key);
  if (!field) return std::nullopt;
  return read(*field);
}

}  // namespace

std::optional<JSON> JSONSerialization::jsonObject(std::string_view text, ReadingOptions options, std::string* error) {
  // Sets the caller's message, if one is wanted, and gives the empty result. On success `error`
  // keeps what it held.
  auto fail = [error](std::string why) -> std::optional<JSON> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (text.empty()) return fail("No value: the data is empty.");
  // The parser takes a NUL byte for the end of the text, which would let anything follow a
  // value; no JSON text holds one, so it is refused where it stands.
  if (auto nul = text.find('\0'); nul != std::string_view::npos)
    return fail("Invalid character NUL at offset " + std::to_string(nul) + ".");
  if (nestsTooDeep(text)) return fail("Too deeply nested.");
  std::optional<JSON> value;
  try {
    value = JSON::parse(text.begin(), text.end());
  } catch (const JSON::exception& e) {
    return fail(e.what());
  }
  bool fragments = (static_cast<unsigned>(options) & static_cast<unsigned>(ReadingOptions::fragmentsAllowed)) != 0;
  // Checked after the parse because the parser takes a lone value such as 42 without complaint.
  if (!fragments && !value->is_array() && !value->is_object())
    return fail("The top-level value is no array or object and fragments are not allowed.");
  return value;
}

std::optional<JSON> JSONSerialization::jsonObject(const Data& data, ReadingOptions options, std::string* error) {
  // A view of the same bytes, not a copy. Empty data is turned away by the first check of the
  // overload it calls.
  return jsonObject(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), options, error);
}

std::optional<std::string> JSONSerialization::string(const JSON& value, WritingOptions options) {
  bool fragments = (static_cast<unsigned>(options) & static_cast<unsigned>(WritingOptions::fragmentsAllowed)) != 0;
  if (!fragments && !value.is_array() && !value.is_object()) return std::nullopt;
  Writer writer(options);
  // Fails on NaN or infinity, invalid UTF-8, too much depth and binary values; the partial text is
  // dropped with the writer.
  if (!writer.write(value, 0)) return std::nullopt;
  return writer.take();
}

std::optional<Data> JSONSerialization::data(const JSON& value, WritingOptions options) {
  auto text = string(value, options);
  if (!text) return std::nullopt;
  return Data(text->begin(), text->end());
}

// Writes the whole text and discards it, so a caller about to serialise anyway can test the result
// of string() instead.
bool JSONSerialization::isValidJSONObject(const JSON& value) { return string(value).has_value(); }

std::optional<int64_t> integerValue(const JSON& value) { return integerOf(value); }
std::optional<bool> boolValue(const JSON& value) { return boolOf(value); }
std::optional<double> doubleValue(const JSON& value) { return doubleOf(value); }
std::optional<std::string> stringValue(const JSON& value) { return stringOf(value); }
const JSON* findField(const JSON& object, std::string_view key) { return fieldOf(object, key); }

std::optional<int64_t> integerField(const JSON& object, std::string_view key) {
  return readField(object, key, integerOf<JSON>);
}
std::optional<bool> boolField(const JSON& object, std::string_view key) { return readField(object, key, boolOf<JSON>); }
std::optional<double> doubleField(const JSON& object, std::string_view key) {
  return readField(object, key, doubleOf<JSON>);
}
std::optional<std::string> stringField(const JSON& object, std::string_view key) {
  return readField(object, key, stringOf<JSON>);
}
// Returns a copy of the whole array; findField gives access without one.
std::optional<JSON> arrayField(const JSON& object, std::string_view key) {
  const JSON* field = fieldOf(object, key);
  if (!field || !field->is_array()) return std::nullopt;
  return *field;
}
std::optional<JSON> objectField(const JSON& object, std::string_view key) {
  const JSON* field = fieldOf(object, key);
  if (!field || !field->is_object()) return std::nullopt;
  return *field;
}

// The same lookups for nlohmann::json. Most forward to the shared templates, but arrayField and
// objectField are written out for both types, so a change to them belongs in both places.
std::optional<int64_t> integerValue(const nlohmann::json& value) { return integerOf(value); }
std::optional<bool> boolValue(const nlohmann::json& value) { return boolOf(value); }
std::optional<double> doubleValue(const nlohmann::json& value) { return doubleOf(value); }
std::optional<std::string> stringValue(const nlohmann::json& value) { return stringOf(value); }
std::optional<int64_t> integerField(const nlohmann::json& object, std::string_view key) {
  return readField(object, key, integerOf<nlohmann::json>);
}
std::optional<bool> boolField(const nlohmann::json& object, std::string_view key) {
  return readField(object, key, boolOf<nlohmann::json>);
}
std::optional<double> doubleField(const nlohmann::json& object, std::string_view key) {
  return readField(object, key, doubleOf<nlohmann::json>);
}
std::optional<std::string> stringField(const nlohmann::json& object, std::string_view key) {
  return readField(object, key, stringOf<nlohmann::json>);
}
std::optional<nlohmann::json> arrayField(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* field = fieldOf(object, key);
  if (!field || !field->is_array()) return std::nullopt;
  return *field;
}
std::optional<nlohmann::json> objectField(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* field = fieldOf(object, key);
  if (!field || !field->is_object()) return std::nullopt;
  return *field;
}
