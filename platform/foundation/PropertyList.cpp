/*
 * Converts between property-list bytes and PropertyListValue trees, with libplist's node tree as
 * the step between. Reading detects the format, lets libplist parse, and copies the nodes into
 * values through fromNode; writing builds nodes with toNode and has libplist serialise them. Both
 * directions free the node tree before returning, so results never point into it. Dates take a
 * detour through a tiny binary list, because libplist's own date calls are less precise.
 */
#include "platform/foundation/PropertyList.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

// The result points into this value's own map, so it lasts only as long as that entry does.
const PropertyListValue* PropertyListValue::value(std::string_view key) const {
  auto dictionary = this->dictionary();
  if (!dictionary) return nullptr;
  auto found = dictionary->find(key);
  return found == dictionary->end() ? nullptr : &found->second;
}

namespace {

// Freeing a node frees its children too, so a Node may hold only a root or a detached copy, not an
// item still inside a tree.
struct NodeDeleter {
  void operator()(void* node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

// Deep enough for anything real; a hostile file nested deeper is refused rather than
// overflowing the stack.
constexpr int maximumDepth = 512;

/// The exact seconds of a date node: written alone as a binary list, its 8-byte real is there
/// to read (libplist's getter gives whole microseconds and 32-bit seconds only).
double dateSeconds(plist_t node) {
  // Copied out of its tree so that the list written next has the date as its single object.
  Node copy(plist_copy(node));
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(copy.get(), &bytes, &length);
  std::unique_ptr<char, void (*)(char*)> owner(bytes, plist_to_bin_free);
  // Eight header bytes, the marker at 8 and the real at 9 to 16 make the 17 bytes needed; with
  // another layout the getter below is used.
  if (bytes && length >= 17 && static_cast<uint8_t>(bytes[8]) == 0x33) {
    uint64_t bits = 0;
    // The real is stored with its highest byte first, so each step shifts the earlier bytes up,
    // whatever the machine's byte order.
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | static_cast<uint8_t>(bytes[9 + i]);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  int32_t seconds = 0, microseconds = 0;
  plist_get_date_val(node, &seconds, &microseconds);
  // libplist truncates toward zero and reports the fraction's magnitude.
  double fraction = std::abs(microseconds) / 1e6;
  return seconds < 0 ? seconds - fraction : seconds + fraction;
}

// Copies a node and everything below it. One unreadable child fails the whole tree, so a caller
// never gets a partial list. The root is depth 0, so depth 512 is still read and 513 is refused. A
// null node, as after a failed parse, gives nothing.
std::optional<PropertyListValue> fromNode(plist_t node, int depth) {
  if (!node || depth > maximumDepth) return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
      uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      return PropertyListValue(std::string(text ? text : "", text ? length : 0));
    }
    case PLIST_UINT:
    case PLIST_UID: {
      uint64_t value = 0;
      if (plist_get_node_type(node) == PLIST_UINT)
        plist_get_uint_val(node, &value);
      else
        plist_get_uid_val(node, &value);
      // Integers are signed 64-bit in files; libplist hands the bits over unsigned.
      return PropertyListValue(static_cast<int64_t>(value));
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return PropertyListValue(value);
    }
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return PropertyListValue(value != 0);
    }
    case PLIST_DATE: return PropertyListValue(Date(dateSeconds(node)));
    case PLIST_DATA: {
      uint64_t length = 0;
      auto bytes = reinterpret_cast<const uint8_t*>(plist_get_data_ptr(node, &length));
      return PropertyListValue(bytes ? Data(bytes, bytes + length) : Data());
    }
    case PLIST_ARRAY: {
      PropertyListValue::Array array;
      uint32_t count = plist_array_get_size(node);
      array.reserve(count);
      for (uint32_t i = 0; i < count; ++i) {
        auto item = fromNode(plist_array_get_item(node, i), depth + 1);
        if (!item) return std::nullopt;
        array.push_back(std::move(*item));
      }
      return PropertyListValue(std::move(array));
    }
    case PLIST_DICT: {
      PropertyListValue::Dictionary dictionary;
      plist_dict_iter iterator = nullptr;
      plist_dict_new_iter(node, &iterator);
      if (!iterator) return std::nullopt;
      // Set only once the iterator runs out. A value that fails leaves it empty, and both ways out
      // pass the free of the iterator below.
      std::optional<PropertyListValue> result;
      for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iterator, &key, &item);
        if (!item) {
          std::free(key);
          result = PropertyListValue(std::move(dictionary));
          break;
        }
        auto value = fromNode(item, depth + 1);
        std::string name = key ? key : "";
        // The key is the caller's to free, while the item still belongs to the tree. Freeing
        // before the check on value covers the failing path as well.
        std::free(key);
        if (!value) break;
        // A repeated key keeps the last value, as the platform's readers do.
        dictionary.insert_or_assign(std::move(name), std::move(*value));
      }
      std::free(iterator);
      return result;
    }
    default: return std::nullopt;
  }
}

// Gives a new node that the caller owns. Finite dates go through the hand-built list; infinite or
// NaN ones, and any that libplist doesn't read back as a date, take the clamped path below.
plist_t newDate(Date date) {
  // libplist's own date calls round to microseconds and to 32-bit seconds; a node read from a
  // one-object binary list carries the exact double the file format holds.
  double value = date.timeIntervalSinceReferenceDate();
  if (std::isfinite(value)) {
    // The 50 bytes are 8 of header, 1 marker, 8 of value, 1 offset entry and a 32-byte trailer.
    // Bytes not set here or below stay zero.
    uint8_t file[50] = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 0x33};
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Highest byte first: 1.0 has the bits 0x3FF0000000000000, so file[9] is 0x3F and file[10] is
    // 0xF0.
    for (int i = 0; i < 8; ++i) file[9 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    file[17] = 8;        // offset table: the one object at 8
    file[18 + 6] = 1;    // offset size
    file[18 + 7] = 1;    // object reference size
    // The trailer's counts are 8 bytes wide with the highest byte first, so a small number goes in
    // the last byte of its field, here and at 18 + 31.
    file[18 + 15] = 1;   // one object, the top one (0)
    file[18 + 31] = 17;  // offset table's place
    plist_t node = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(file), sizeof file, &node);
    if (node && plist_get_node_type(node) == PLIST_DATE) return node;
    if (node) plist_free(node);
  }
  // Clamped before the casts, since converting a double outside the target's range to an integer
  // is undefined.
  constexpr double lowest = std::numeric_limits<int32_t>::min();
  constexpr double highest = std::numeric_limits<int32_t>::max();
  if (!(value >= lowest)) value = lowest;  // also NaN
  if (value > highest) value = highest;
  double whole = std::trunc(value);
  // The fraction keeps the sign of the date: -1.25 becomes -1 second and -250000 microseconds.
  auto microseconds = static_cast<int32_t>(std::llround((value - whole) * 1e6));
  return plist_new_date(static_cast<int32_t>(whole), microseconds);
}

// Builds a new tree that the caller must free. Arrays and dictionaries take over the nodes added
// to them, so freeing the root is enough. Each case uses the accessor matching type(), so the
// dereferenced result is present.
plist_t toNode(const PropertyListValue& value) {
  switch (value.type()) {
    case PropertyListType::string: return plist_new_string(value.string()->c_str());
    case PropertyListType::integer: return plist_new_uint(static_cast<uint64_t>(*value.integer()));
    case PropertyListType::real: return plist_new_real(*value.real());
    case PropertyListType::boolean: return plist_new_bool(*value.boolean() ? 1 : 0);
    case PropertyListType::date: return newDate(*value.date());
    case PropertyListType::data: {
      // A named copy, because data() returns a temporary and the pointer passed on must stay valid
      // during the call.
      auto bytes = *value.data();
      return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    case PropertyListType::array: {
      plist_t array = plist_new_array();
      for (const auto& item : *value.array()) plist_array_append_item(array, toNode(item));
      return array;
    }
    case PropertyListType::dictionary: {
      plist_t dictionary = plist_new_dict();
      for (const auto& [key, item] : *value.dictionary()) plist_dict_set_item(dictionary, key.c_str(), toNode(item));
      return dictionary;
    }
  }
  return nullptr;
}

bool startsWith(const Data& data, std::string_view prefix) {
  return data.size() >= prefix.size() && std::memcmp(data.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::optional<PropertyListValue> PropertyListSerialization::propertyList(const Data& data, PropertyListFormat* format) {
  // libplist takes a 32-bit length, so larger input is refused instead of being cut by the cast
  // below.
  if (data.empty() || data.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  plist_t root = nullptr;
  auto bytes = reinterpret_cast<const char*>(data.data());
  auto length = static_cast<uint32_t>(data.size());
  // Whatever lacks this prefix is tried as XML, and the parser decides whether it is.
  bool binary = startsWith(data, "bplist00");
  if (binary) {
    plist_from_bin(bytes, length, &root);
  } else {
    // libplist's XML reader wants the text to start at the markup; a byte-order mark is allowed.
    size_t skip = startsWith(data, "\xEF\xBB\xBF") ? 3 : 0;
    plist_from_xml(bytes + skip, static_cast<uint32_t>(length - skip), &root);
  }
  // Owns the tree on every path from here; fromNode copies what it reads, so the value outlives
  // it.
  Node owner(root);
  auto value = fromNode(root, 0);
  // Written only on success; after a failure the caller's variable keeps its old value.
  if (value && format) *format = binary ? PropertyListFormat::binary : PropertyListFormat::xml;
  return value;
}

std::optional<Data> PropertyListSerialization::data(const PropertyListValue& value, PropertyListFormat format) {
  Node root(toNode(value));
  if (!root) return std::nullopt;
  char* bytes = nullptr;
  uint32_t length = 0;
  if (format == PropertyListFormat::binary)
    plist_to_bin(root.get(), &bytes, &length);
  else
    plist_to_xml(root.get(), &bytes, &length);
  if (!bytes) return std::nullopt;
  // Copied out because the buffer belongs to libplist and goes back through the free function that
  // matches its writer.
  Data result(reinterpret_cast<uint8_t*>(bytes), reinterpret_cast<uint8_t*>(bytes) + length);
  if (format == PropertyListFormat::binary)
    plist_to_bin_free(bytes);
  else
    plist_to_xml_free(bytes);
  return result;
}

// A file that can't be read and one that doesn't parse both give nothing, so callers can't tell
// them apart.
std::optional<PropertyListValue> propertyListContentsOfFile(const std::filesystem::path& path) {
  auto data = dataContentsOfFile(path);
  if (!data) return std::nullopt;
  return PropertyListSerialization::propertyList(*data);
}

std::optional<PropertyListValue::Dictionary> dictionaryContentsOfFile(const std::filesystem::path& path) {
  auto value = propertyListContentsOfFile(path);
  if (!value || !value->dictionary()) return std::nullopt;
  // Returned as a copy, since the pointer leads into the local value that ends here.
  return *value->dictionary();
}
