#pragma once

#include "platform/foundation/String.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class NSRegularExpressionOptions : unsigned {
  none = 0,
  caseInsensitive = 1u << 0,
  allowCommentsAndWhitespace = 1u << 1,
  ignoreMetacharacters = 1u << 2,
  dotMatchesLineSeparators = 1u << 3,
  anchorsMatchLines = 1u << 4,
  useUnixLineSeparators = 1u << 5,
  useUnicodeWordBoundaries = 1u << 6,
};
constexpr NSRegularExpressionOptions operator|(NSRegularExpressionOptions a, NSRegularExpressionOptions b) {
  return static_cast<NSRegularExpressionOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

/// One match: the whole range and each capture group's (NSNotFound location when a group took
/// no part). Ranges count UTF-16 code units of the searched text.
struct NSTextCheckingResult {
  NSRange range;
  std::vector<NSRange> groups;  // groups[0] == range
  size_t numberOfRanges() const { return groups.size(); }
  NSRange rangeAt(size_t index) const { return index < groups.size() ? groups[index] : NSRange{NSNotFound, 0}; }
};

/// An ICU regular expression over UTF-16 ranges, as the platform's NSRegularExpression.
/// Immutable after `make`, so it may be shared between threads.
class NSRegularExpression {
 public:
  using Options = NSRegularExpressionOptions;

  /// Null for a pattern that does not compile; `error` then says why.
  static std::shared_ptr<NSRegularExpression> make(std::string_view pattern, Options options = Options::none,
                                                   std::string* error = nullptr);
  ~NSRegularExpression();
  NSRegularExpression(const NSRegularExpression&) = delete;
  NSRegularExpression& operator=(const NSRegularExpression&) = delete;

  const std::string& pattern() const { return pattern_; }
  size_t numberOfCaptureGroups() const;

  /// Matches within `range` of `s` (the whole text when absent); nothing for a range past the end.
  std::optional<NSTextCheckingResult> firstMatch(std::string_view s, std::optional<NSRange> range = std::nullopt) const;
  std::vector<NSTextCheckingResult> matches(std::string_view s, std::optional<NSRange> range = std::nullopt) const;
  size_t numberOfMatches(std::string_view s, std::optional<NSRange> range = std::nullopt) const;
  /// {NSNotFound, 0} when there is no match.
  NSRange rangeOfFirstMatch(std::string_view s, std::optional<NSRange> range = std::nullopt) const;
  /// Every match replaced by `templ`, where $0..$9 stand for the groups and "\" escapes.
  std::string stringByReplacingMatches(std::string_view s, std::string_view templ,
                                       std::optional<NSRange> range = std::nullopt) const;
  /// Whether the whole of `s` matches.
  bool matchesEntirely(std::string_view s) const;

 private:
  struct Compiled;
  NSRegularExpression(std::string pattern, std::unique_ptr<Compiled> compiled);
  std::vector<NSTextCheckingResult> run(std::string_view s, std::optional<NSRange> range, size_t limit) const;

  std::string pattern_;
  std::unique_ptr<Compiled> compiled_;
};

/// The platform's predicate for the form "SELF MATCHES %@": true when the whole text matches the
/// pattern. Unlike the platform, a pattern that does not compile matches nothing instead of
/// raising at evaluation.
class NSPredicate {
 public:
  /// `format` must be "SELF MATCHES %@" (or "SELF MATCHES[c] %@" for case-insensitive);
  /// `argument` is the pattern. Nothing for another format.
  static std::optional<NSPredicate> make(std::string_view format, std::string_view argument);
  /// The same as make("SELF MATCHES %@", pattern).
  static NSPredicate matching(std::string_view pattern,
                              NSRegularExpressionOptions options = NSRegularExpressionOptions::none);

  bool evaluate(std::string_view s) const;

 private:
  explicit NSPredicate(std::shared_ptr<NSRegularExpression> expression) : expression_(std::move(expression)) {}
  std::shared_ptr<NSRegularExpression> expression_;  // null: the pattern did not compile
};
