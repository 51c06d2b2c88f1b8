/*
 * Turns the attribute texts of one interface-file object into typed values. The typed decoders
 * find a key's text through decodeString and pass it to the readValue overload picked by the type
 * of their optional, so a missing key and an unreadable text both come back empty. applyAttributes
 * takes another path: it walks the attributes in stored order and hands each text to the entry the
 * class registry has for it, at most once per coder. The number readers at the top accept a text
 * only if it is used up to its end.
 */
#include "platform/uikit/NSCoder.h"

#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <sstream>

namespace {
// All of `text` as numbers, nothing else.
template <size_t N>
bool readNumbers(const std::string& text, double (&values)[N]) {
  std::istringstream in(text);
  for (auto& v : values)
    if (!(in >> v)) return false;
  in >> std::ws;
  // Skipping trailing blanks first lets "1 2 " pass for two values, while "1 2 3" leaves a 3
  // unread and is refused. On failure the array may be half filled, so callers must drop it.
  return in.eof();
}

bool readDouble(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod sets errno only on error, so a stale ERANGE from an earlier call would otherwise reject
  // a good number.
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  // The end pointer must reach the end of the text: "12px" stops at the p and fails, as does "12
  // ".
  if (end != text.c_str() + text.size() || errno == ERANGE) return false;
  out = v;
  return true;
}

bool readInteger(const std::string& text, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  // Base 10 is fixed, so "010" is ten and "0x10" stops at the x and is refused.
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (end != text.c_str() + text.size() || errno == ERANGE) return false;
  out = v;
  return true;
}
}  // namespace

// True for any key that is present, even when its text is empty or cannot be read as the type
// wanted.
bool NSCoder::containsValue(const std::string& key) const { return decodeString(key).has_value(); }

std::optional<std::string> NSCoder::decodeString(const std::string& key) const {
  // A linear search: with a duplicate key the first entry wins here, whereas applyAttributes
  // visits both.
  for (auto& [k, v] : attributes_)
    if (k == key) return v;
  return std::nullopt;
}

std::optional<double> NSCoder::decodeDouble(const std::string& key) const {
  std::optional<double> out;
  // The result of readValue can be ignored because a failed read leaves out empty, which is what
  // the caller gets.
  if (auto s = decodeString(key)) readValue(*s, out);
  return out;
}

std::optional<bool> NSCoder::decodeBool(const std::string& key) const {
  std::optional<bool> out;
  if (auto s = decodeString(key)) readValue(*s, out);
  return out;
}

std::optional<CGRect> NSCoder::decodeRect(const std::string& key) const {
  std::optional<CGRect> out;
  if (auto s = decodeString(key)) readValue(*s, out);
  return out;
}

std::optional<UIColor> NSCoder::decodeColor(const std::string& key) const {
  std::optional<UIColor> out;
  if (auto s = decodeString(key)) readValue(*s, out);
  return out;
}

std::optional<UIFont> NSCoder::decodeFont(const std::string& key) const {
  std::optional<UIFont> out;
  if (auto s = decodeString(key)) readValue(*s, out);
  return out;
}

void NSCoder::applyStandardAttributes(UIView& view) {
  // shared_from_this needs a view already owned by a shared_ptr, so this cannot be called from the
  // view's own constructor.
  applyAttributes(UINibObject(std::static_pointer_cast<UIView>(view.shared_from_this())));
}

void NSCoder::applyAttributes(const UINibObject& self) {
  if (applied_) return;
  // Set before the loop so that a setter which reaches this coder again returns at once instead of
  // applying everything a second time.
  applied_ = true;
  auto& registry = UIClassRegistry::shared();
  for (auto& [key, value] : attributes_)
    if (auto* attribute = registry.attributeOf(self, className_, key)) attribute->apply(self, value);
}

bool NSCoder::readValue(const std::string& text, std::optional<bool>& out) {
  // The comma expression stores the value and then returns true. The match is case-sensitive, so
  // "Yes" is refused.
  if (text == "YES" || text == "true" || text == "1") return out = true, true;
  if (text == "NO" || text == "false" || text == "0") return out = false, true;
  return false;
}

bool NSCoder::readValue(const std::string& text, std::optional<int>& out) {
  long long v = 0;
  // The range is checked while the value is still a long long: "3000000000" parses, but does not
  // fit a 32-bit int and is refused rather than wrapped.
  if (!readInteger(text, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  out = int(v);
  return true;
}

bool NSCoder::readValue(const std::string& text, std::optional<long>& out) {
  long long v = 0;
  if (!readInteger(text, v)) return false;
  out = long(v);
  return true;
}

bool NSCoder::readValue(const std::string& text, std::optional<unsigned>& out) {
  long long v = 0;
  // Parsing as signed first lets "-1" be refused instead of becoming a huge unsigned value.
  if (!readInteger(text, v) || v < 0 || v > std::numeric_limits<unsigned>::max()) return false;
  out = unsigned(v);
  return true;
}

bool NSCoder::readValue(const std::string& text, std::optional<float>& out) {
  double v = 0;
  if (!readDouble(text, v)) return false;
  out = float(v);
  return true;
}

bool NSCoder::readValue(const std::string& text, std::optional<double>& out) {
  double v = 0;
  if (!readDouble(text, v)) return false;
  out = v;
  return true;
}

bool NSCoder::readValue(const std::string& text, std::optional<std::string>& out) {
  out = text;
  return true;
}

bool NSCoder::readValue(const std::string& text, std::optional<UIColor>& out) {
  if (text.empty()) return false;
  if (text[0] == '#' && (text.size() == 7 || text.size() == 9)) {
    unsigned v = 0;
    int used = 0;
    // %n gives the number of characters read, so "#12345G" yields 5 instead of 6 and fails. A '#'
    // text of another length skips this block and is tried as a name.
    if (std::sscanf(text.c_str() + 1, "%x%n", &v, &used) != 1 || size_t(used) != text.size() - 1) return false;
    // Six digits get an opaque alpha byte: "#336699" becomes 0x336699ff, that is red 0.2, green
    // 0.4, blue 0.6, alpha 1.
    if (text.size() == 7) v = (v << 8) | 0xff;
    out =
        UIColor(((v >> 24) & 0xff) / 255.0, ((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0);
    return true;
  }
  if (text == "white") return out = UIColor::white(), true;
  if (text == "black") return out = UIColor::black(), true;
  if (text == "clear") return out = UIColor::clear(), true;
  // Reached only after the built-in names, so an asset called "white" cannot replace the constant.
  auto named = UIColor::named(text);
  if (!named) return false;
  out = *named;
  return true;
}

bool NSCoder::readValue(const std::string& text, std::optional<UIFont>& out) {
  // Splitting at the last space lets the font name contain spaces: "Some Font 14" gives "Some
  // Font" and 14.
  auto space = text.rfind(' ');
  if (space == std::string::npos) return false;
  std::string name = text.substr(0, space);
  double size = 0;
  if (!readDouble(text.substr(space + 1), size) || size <= 0) return false;
  static const std::map<std::string, UIFontWeight> weights = {{"system-ultraLight", UIFontWeight::ultraLight},
                                                              {"system-thin", UIFontWeight::thin},
                                                              {"system-light", UIFontWeight::light},
                                                              {"system", UIFontWeight::regular},
                                                              {"system-medium", UIFontWeight::medium},
                                                              {"system-semibold", UIFontWeight::semibold},
                                                              {"boldSystem", UIFontWeight::bold},
                                                              {"system-bold", UIFontWeight::bold},
                                                              {"system-heavy", UIFontWeight::heavy},
                                                              {"system-black", UIFontWeight::black}};
  // System names are matched before the lookup by name; "boldSystem" and "system-bold" give the
  // same weight.
  if (auto w = weights.find(name); w != weights.end()) return out = UIFont::systemFont(size, w->second), true;
  auto font = UIFont::named(name, size);
  if (!font) return false;
  out = *font;
  return true;
}

bool NSCoder::readValue(const std::string& text, std::optional<CGRect>& out) {
  double v[4];
  // The numbers are separated by blanks only; "0,0,320,44" fails at the first comma.
  if (!readNumbers(text, v)) return false;
  out = CGRect{v[0], v[1], v[2], v[3]};
  return true;
}

bool NSCoder::readValue(const std::string& text, std::optional<CGSize>& out) {
  double v[2];
  if (!readNumbers(text, v)) return false;
  out = CGSize{v[0], v[1]};
  return true;
}

bool NSCoder::readValue(const std::string& text, std::optional<CGPoint>& out) {
  double v[2];
  if (!readNumbers(text, v)) return false;
  out = CGPoint{v[0], v[1]};
  return true;
}

bool NSCoder::readValue(const std::string& text, std::optional<UIEdgeInsets>& out) {
  double v[4];
  if (!readNumbers(text, v)) return false;
  // The numbers go in by position, so the order in the text must stay that of the struct's
  // members.
  out = UIEdgeInsets{v[0], v[1], v[2], v[3]};
  return true;
}

bool NSCoder::readValue(const std::string& text, std::optional<std::shared_ptr<UIImage>>& out) {
  auto image = UIImage::named(text);
  // A null image is never stored, so a filled out always holds an image.
  if (!image) return false;
  out = std::move(image);
  return true;
}
