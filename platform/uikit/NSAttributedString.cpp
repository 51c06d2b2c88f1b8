/*
 * Stores text beside a list of runs, each a length in UTF-16 units with its attributes; a run's
 * start is not stored but summed from the lengths before it. Attribute edits first split runs at
 * both ends of the range and then change whole runs. Neighbours that end up equal stay separate in
 * storage and are joined only in the list `runs` returns, which equality compares, so the history
 * of splits does not affect it.
 */
#include "platform/uikit/NSAttributedString.h"

#include <algorithm>

namespace {

// The type check comes first because the casts of `w` are dereferenced unchecked. It also makes an
// int 1 differ from a double 1.0. Attribute lists are compared element by element through this
// same function.
bool valuesEqual(const std::any& v, const std::any& w) {
  if (v.type() != w.type()) return false;
  if (auto x = std::any_cast<UIFont>(&v)) return *x == *std::any_cast<UIFont>(&w);
  if (auto x = std::any_cast<UIColor>(&v)) return *x == *std::any_cast<UIColor>(&w);
  if (auto x = std::any_cast<NSParagraphStyle>(&v)) return *x == *std::any_cast<NSParagraphStyle>(&w);
  if (auto x = std::any_cast<int>(&v)) return *x == *std::any_cast<int>(&w);
  if (auto x = std::any_cast<double>(&v)) return *x == *std::any_cast<double>(&w);
  if (auto x = std::any_cast<std::string>(&v)) return *x == *std::any_cast<std::string>(&w);
  if (auto x = std::any_cast<NSUnderlineStyle>(&v)) return *x == *std::any_cast<NSUnderlineStyle>(&w);
  if (auto x = std::any_cast<NSAttributeList>(&v)) {
    auto& y = *std::any_cast<NSAttributeList>(&w);
    return x->size() == y.size() && std::equal(x->begin(), x->end(), y.begin(), valuesEqual);
  }
  // Other kinds of the same type count as equal, as before.
  return true;
}

}  // namespace

bool attributesEqual(const NSAttributes& a, const NSAttributes& b) {
  // With equal sizes, finding each key of `a` in `b` proves that `b` has no extra ones.
  if (a.size() != b.size()) return false;
  for (auto& [k, v] : a) {
    auto it = b.find(k);
    if (it == b.end() || !valuesEqual(v, it->second)) return false;
  }
  return true;
}

NSAttributedString::NSAttributedString(std::string text, NSAttributes attributes) : text_(std::move(text)) {
  size_t n = utf16Count(text_);
  if (n > 0) runs_.push_back({n, std::move(attributes)});
}

// `effective` receives the stored run, which can be shorter than the merged one: five units split
// at 2 give {2, 3} for location 3 even if both parts are equal. At or past the end the result is
// empty, with a range of length 0.
NSAttributes NSAttributedString::attributes(size_t location, NSRange* effective) const {
  size_t start = 0;
  for (auto& [len, attrs] : runs_) {
    if (location < start + len) {
      if (effective) *effective = {start, len};
      return attrs;
    }
    start += len;
  }
  if (effective) *effective = {location, 0};
  return {};
}

std::any NSAttributedString::attribute(const NSAttributedStringKey& key, size_t location) const {
  auto a = attributes(location);
  auto it = a.find(key);
  return it == a.end() ? std::any{} : it->second;
}

std::vector<NSAttributedString::Run> NSAttributedString::runs() const {
  std::vector<Run> out;
  size_t start = 0;
  for (auto& [len, attrs] : runs_) {
    if (!out.empty() && attributesEqual(out.back().attributes, attrs))
      out.back().range.length += len;
    else
      out.push_back({{start, len}, attrs});
    start += len;
  }
  return out;
}

// Makes `u16` a run boundary: a run of 10 split at 4 becomes 4 and 6. Existing boundaries and
// positions past the end change nothing, so no empty run arises and repeated calls do no harm.
void NSAttributedString::splitAt(size_t u16) {
  size_t start = 0;
  for (size_t i = 0; i < runs_.size(); ++i) {
    size_t len = runs_[i].first;
    if (u16 > start && u16 < start + len) {
      auto attrs = runs_[i].second;
      runs_[i].first = u16 - start;
      runs_.insert(runs_.begin() + std::ptrdiff_t(i) + 1, {start + len - u16, attrs});
      return;
    }
    start += len;
  }
}

NSAttributedString NSAttributedString::attributedSubstring(NSRange range) const {
  NSAttributedString out;
  size_t b = utf8Offset(text_, range.location), e = utf8Offset(text_, range.location + range.length);
  out.text_ = text_.substr(b, e - b);
  size_t start = 0;
  for (auto& [len, attrs] : runs_) {
    // Clips each run to the range: runs of 4 and 6 cut by {2, 5} give 2 and 3. Runs outside it
    // fail the `hi > lo` test.
    size_t lo = std::max(start, range.location), hi = std::min(start + len, range.location + range.length);
    if (hi > lo) out.runs_.push_back({hi - lo, attrs});
    start += len;
  }
  return out;
}

void NSAttributedString::append(const NSAttributedString& other) {
  text_ += other.text_;
  for (auto& r : other.runs_) runs_.push_back(r);
}

// Visits only runs lying wholly inside the range, so callers must split at both ends first; a run
// that is only partly covered would be skipped.
template <class F>
static void forRange(std::vector<std::pair<size_t, NSAttributes>>& runs, NSRange range, F f) {
  size_t start = 0;
  for (auto& [len, attrs] : runs) {
    if (start >= range.location && start + len <= range.location + range.length) f(attrs);
    start += len;
  }
}

void NSAttributedString::addAttribute(const NSAttributedStringKey& key, std::any value, NSRange range) {
  splitAt(range.location);
  splitAt(range.location + range.length);
  forRange(runs_, range, [&](NSAttributes& a) { a[key] = value; });
}

void NSAttributedString::addAttributes(const NSAttributes& attributes, NSRange range) {
  for (auto& [k, v] : attributes) addAttribute(k, v, range);
}

void NSAttributedString::setAttributes(const NSAttributes& attributes, NSRange range) {
  splitAt(range.location);
  splitAt(range.location + range.length);
  forRange(runs_, range, [&](NSAttributes& a) { a = attributes; });
}

void NSAttributedString::removeAttribute(const NSAttributedStringKey& key, NSRange range) {
  splitAt(range.location);
  splitAt(range.location + range.length);
  forRange(runs_, range, [&](NSAttributes& a) { a.erase(key); });
}

void NSAttributedString::replaceCharacters(NSRange range, const std::string& text) {
  // New text takes the attributes at the start of the range, or none at the end of the string.
  // They and both outer pieces are copied before `*this` is overwritten. The `min` keeps the
  // unsigned subtraction from wrapping when the range runs past the end.
  NSAttributes inherited = attributes(range.location);
  auto before = attributedSubstring({0, range.location});
  auto after = attributedSubstring(
      {range.location + range.length, length() - std::min(length(), range.location + range.length)});
  *this = before;
  append(NSAttributedString(text, inherited));
  append(after);
}

bool NSAttributedString::operator==(const NSAttributedString& other) const {
  if (text_ != other.text_) return false;
  auto a = runs(), b = other.runs();
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].range != b[i].range || !attributesEqual(a[i].attributes, b[i].attributes)) return false;
  return true;
}

std::optional<UIFont> fontAttribute(const NSAttributes& a) {
  auto it = a.find(NSAttributedStringKeys::font);
  if (it == a.end()) return std::nullopt;
  // The pointer form of `any_cast` gives null for a value of another type instead of throwing, so
  // such a value counts as missing.
  if (auto f = std::any_cast<UIFont>(&it->second)) return *f;
  return std::nullopt;
}

std::optional<UIColor> colorAttribute(const NSAttributes& a, const NSAttributedStringKey& key) {
  auto it = a.find(key);
  if (it == a.end()) return std::nullopt;
  if (auto c = std::any_cast<UIColor>(&it->second)) return *c;
  return std::nullopt;
}

std::optional<NSParagraphStyle> paragraphAttribute(const NSAttributes& a) {
  auto it = a.find(NSAttributedStringKeys::paragraphStyle);
  if (it == a.end()) return std::nullopt;
  if (auto p = std::any_cast<NSParagraphStyle>(&it->second)) return *p;
  return std::nullopt;
}

// Accepts the style as a raw int or as the enum. A value of any other type gives `none`, while a
// missing key gives no value, so callers can tell the two apart.
std::optional<NSUnderlineStyle> underlineAttribute(const NSAttributes& a) {
  auto it = a.find(NSAttributedStringKeys::underlineStyle);
  if (it == a.end()) return std::nullopt;
  if (auto raw = std::any_cast<int>(&it->second)) return NSUnderlineStyle(*raw);
  if (auto style = std::any_cast<NSUnderlineStyle>(&it->second)) return *style;
  return NSUnderlineStyle::none;
}
