#pragma once

#include "platform/foundation/String.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

#include <any>
#include <map>
#include <optional>
#include <string>
#include <vector>

enum class NSTextAlignment { left, center, right, justified, natural };
enum class NSLineBreakMode {
  byWordWrapping,
  byCharWrapping,
  byClipping,
  byTruncatingHead,
  byTruncatingTail,
  byTruncatingMiddle
};
enum class NSUnderlineStyle : int { none = 0, single = 1, thick = 2, double_ = 9 };

struct NSParagraphStyle {
  NSTextAlignment alignment = NSTextAlignment::natural;
  CGFloat lineSpacing = 0;
  CGFloat paragraphSpacing = 0;
  CGFloat lineHeightMultiple = 0;
  CGFloat minimumLineHeight = 0;
  CGFloat maximumLineHeight = 0;
  CGFloat firstLineHeadIndent = 0;
  CGFloat headIndent = 0;
  NSLineBreakMode lineBreakMode = NSLineBreakMode::byWordWrapping;
  bool operator==(const NSParagraphStyle&) const = default;
};
using NSMutableParagraphStyle = NSParagraphStyle;

/// Attribute keys, with the value type each holds in the `std::any`.
using NSAttributedStringKey = std::string;
namespace NSAttributedStringKeys {
inline const NSAttributedStringKey font = "NSFont";                        // UIFont
inline const NSAttributedStringKey foregroundColor = "NSColor";            // UIColor
inline const NSAttributedStringKey backgroundColor = "NSBackgroundColor";  // UIColor
inline const NSAttributedStringKey underlineStyle = "NSUnderline";  // int raw, NSUnderlineStyle or an NSAttributeList
inline const NSAttributedStringKey paragraphStyle = "NSParagraphStyle";     // NSParagraphStyle
inline const NSAttributedStringKey link = "NSLink";                         // std::string
inline const NSAttributedStringKey kern = "NSKern";                         // double
inline const NSAttributedStringKey strikethroughStyle = "NSStrikethrough";  // int
}  // namespace NSAttributedStringKeys
using NSAttributes = std::map<NSAttributedStringKey, std::any>;
/// A list-valued attribute. An underline style given as a list (even an empty one) is kept and
/// compared like any value; it draws no line.
using NSAttributeList = std::vector<std::any>;

/// Text with attributes over UTF-16 ranges; a value. Mutation is the mutable form's.
class NSAttributedString {
 public:
  NSAttributedString() = default;
  explicit NSAttributedString(std::string text, NSAttributes attributes = {});

  const std::string& string() const { return text_; }
  size_t length() const { return utf16Count(text_); }
  /// The attributes at UTF-16 index `location`, and the run's range when asked.
  NSAttributes attributes(size_t location, NSRange* effectiveRange = nullptr) const;
  std::any attribute(const NSAttributedStringKey& key, size_t location) const;
  NSAttributedString attributedSubstring(NSRange range) const;

  struct Run {
    NSRange range;
    NSAttributes attributes;
  };
  /// Runs in order, covering the whole text.
  std::vector<Run> runs() const;

  // Mutable form.
  void append(const NSAttributedString& other);
  void addAttribute(const NSAttributedStringKey& key, std::any value, NSRange range);
  void addAttributes(const NSAttributes& attributes, NSRange range);
  void setAttributes(const NSAttributes& attributes, NSRange range);
  void removeAttribute(const NSAttributedStringKey& key, NSRange range);
  void replaceCharacters(NSRange range, const std::string& text);

  /// Equal text and equal attribute values (compared for the kinds above).
  bool operator==(const NSAttributedString& other) const;

 private:
  void splitAt(size_t u16);
  std::string text_;
  // Per run: UTF-16 length and attributes; together they cover the text.
  std::vector<std::pair<size_t, NSAttributes>> runs_;
};
using NSMutableAttributedString = NSAttributedString;

bool attributesEqual(const NSAttributes& a, const NSAttributes& b);

/// Typed reads of the usual attributes.
std::optional<UIFont> fontAttribute(const NSAttributes& a);
std::optional<UIColor> colorAttribute(const NSAttributes& a, const NSAttributedStringKey& key);
std::optional<NSParagraphStyle> paragraphAttribute(const NSAttributes& a);
/// The underline style from its raw integer or the enumeration; `none` for a list; nothing when absent.
std::optional<NSUnderlineStyle> underlineAttribute(const NSAttributes& a);
