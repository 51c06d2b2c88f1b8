/*
 * Runs regular expressions through ICU on UTF-8 text. `make` compiles a pattern once, and each
 * later call builds its own matcher from it, so calls share no search state. `run` does the
 * searching for the first-match, all-matches, counting and replacing methods, while
 * `matchesEntirely` asks ICU for a whole-text match directly. Text is converted to UTF-16 on the
 * way in, and all offsets stay in UTF-16 units until a replaced string is turned back.
 * `NSPredicate` is a thin layer over `matchesEntirely`.
 */
#include "platform/foundation/Regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace {

// Offsets change here: "é1" is three bytes but two UTF-16 units, so a byte offset must not be used
// as a range.
icu::UnicodeString toICU(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

// Mapped flag by flag because the bit values differ from ICU's: `dotMatchesLineSeparators` is 8
// here, which ICU would read as UREGEX_MULTILINE.
uint32_t icuFlags(NSRegularExpressionOptions options) {
  auto has = [options](NSRegularExpressionOptions flag) {
    return (static_cast<unsigned>(options) & static_cast<unsigned>(flag)) != 0;
  };
  uint32_t flags = 0;
  if (has(NSRegularExpressionOptions::caseInsensitive)) flags |= UREGEX_CASE_INSENSITIVE;
  if (has(NSRegularExpressionOptions::allowCommentsAndWhitespace)) flags |= UREGEX_COMMENTS;
  if (has(NSRegularExpressionOptions::ignoreMetacharacters)) flags |= UREGEX_LITERAL;
  if (has(NSRegularExpressionOptions::dotMatchesLineSeparators)) flags |= UREGEX_DOTALL;
  if (has(NSRegularExpressionOptions::anchorsMatchLines)) flags |= UREGEX_MULTILINE;
  if (has(NSRegularExpressionOptions::useUnixLineSeparators)) flags |= UREGEX_UNIX_LINES;
  if (has(NSRegularExpressionOptions::useUnicodeWordBoundaries)) flags |= UREGEX_UWORD;
  return flags;
}

}  // namespace

struct NSRegularExpression::Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
};

NSRegularExpression::NSRegularExpression(std::string pattern, std::unique_ptr<Compiled> compiled)
    : pattern_(std::move(pattern)), compiled_(std::move(compiled)) {}

// Defined here, where `Compiled` is complete, as the unique_ptr needs that to delete it.
NSRegularExpression::~NSRegularExpression() = default;

std::shared_ptr<NSRegularExpression> NSRegularExpression::make(std::string_view pattern, Options options,
                                                               std::string* error) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError{};
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(toICU(pattern), icuFlags(options), parseError, status));
  if (U_FAILURE(status) || !compiled) {
    if (error)
      *error =
          std::string("invalid pattern (") + u_errorName(status) + ") at offset " + std::to_string(parseError.offset);
    return nullptr;
  }
  auto holder = std::make_unique<Compiled>();
  holder->pattern = std::move(compiled);
  // The constructor is private, so make_shared could not call it.
  return std::shared_ptr<NSRegularExpression>(new NSRegularExpression(std::string(pattern), std::move(holder)));
}

// ICU gives the count through a matcher, so one is made without text. Group 0 is not counted:
// "(a)(b)" gives 2.
size_t NSRegularExpression::numberOfCaptureGroups() const {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(status));
  if (U_FAILURE(status)) return 0;
  return static_cast<size_t>(matcher->groupCount());
}

std::vector<NSTextCheckingResult> NSRegularExpression::run(std::string_view s, std::optional<NSRange> range,
                                                           size_t limit) const {
  std::vector<NSTextCheckingResult> results;
  icu::UnicodeString text = toICU(s);
  const auto length = static_cast<size_t>(text.length());
  NSRange within = range.value_or(NSRange{0, length});
  // Subtracting instead of adding keeps a huge location or length from wrapping around. For a
  // length of 5, {3, 2} passes and {3, 3} does not; {5, 0} passes and can still match empty at the
  // end.
  if (within.location > length || within.length > length - within.location) return results;

  UErrorCode status = U_ZERO_ERROR;
  // The matcher refers to `text` without copying it, so `text` must outlive it.
  std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(text, status));
  if (U_FAILURE(status)) return results;
  // Bounds are transparent and anchoring, as the platform's default options set them.
  matcher->useTransparentBounds(true);
  matcher->region(static_cast<int32_t>(within.location), static_cast<int32_t>(within.upperBound()), status);
  if (U_FAILURE(status)) return results;
  // The limit is tested before `find`, so `firstMatch` pays for a single search.
  while (results.size() < limit && matcher->find(status) && U_SUCCESS(status)) {
    NSTextCheckingResult result;
    const int32_t groups = matcher->groupCount();
    // Group 0 is the whole match, hence `<=`. "(a)|(b)" on "b" gives {0, 1}, {NSNotFound, 0}, {0,
    // 1}.
    for (int32_t g = 0; g <= groups; ++g) {
      int32_t start = matcher->start(g, status);
      int32_t end = matcher->end(g, status);
      if (U_FAILURE(status) || start < 0)
        result.groups.push_back(NSRange{NSNotFound, 0});
      else
        result.groups.push_back(NSRange{static_cast<size_t>(start), static_cast<size_t>(end - start)});
      // ICU calls do nothing once the status has failed, so a leftover error would spoil the
      // following groups and end the search.
      status = U_ZERO_ERROR;
    }
    result.range = result.groups[0];
    results.push_back(std::move(result));
  }
  return results;
}

std::optional<NSTextCheckingResult> NSRegularExpression::firstMatch(std::string_view s,
                                                                    std::optional<NSRange> range) const {
  auto found = run(s, range, 1);
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::vector<NSTextCheckingResult> NSRegularExpression::matches(std::string_view s, std::optional<NSRange> range) const {
  return run(s, range, SIZE_MAX);
}

size_t NSRegularExpression::numberOfMatches(std::string_view s, std::optional<NSRange> range) const {
  return run(s, range, SIZE_MAX).size();
}

NSRange NSRegularExpression::rangeOfFirstMatch(std::string_view s, std::optional<NSRange> range) const {
  auto found = firstMatch(s, range);
  return found ? found->range : NSRange{NSNotFound, 0};
}

// Copies the text between matches and expands the template for each: "a1b2" with pattern "(\d)"
// and template "<$1>" becomes "a<1>b<2>".
std::string NSRegularExpression::stringByReplacingMatches(std::string_view s, std::string_view templ,
                                                          std::optional<NSRange> range) const {
  auto found = matches(s, range);
  if (found.empty()) return std::string(s);
  std::u16string units = utf16(s);
  std::u16string pattern = utf16(templ);
  std::u16string out;
  size_t copied = 0;
  for (const auto& match : found) {
    // Matches come in order and do not overlap, so this difference cannot go below zero.
    out.append(units, copied, match.range.location - copied);
    for (size_t i = 0; i < pattern.size(); ++i) {
      char16_t c = pattern[i];
      // The unit after a backslash is taken literally, so "\$1" gives "$1". A backslash at the
      // very end is copied as it is.
      if (c == u'\\' && i + 1 < pattern.size()) {
        out.push_back(pattern[++i]);
      } else if (c == u'$' && i + 1 < pattern.size() && pattern[i + 1] >= u'0' && pattern[i + 1] <= u'9') {
        // One digit is read: "$12" is group 1 followed by "2". A group that is absent or took no
        // part adds nothing.
        size_t group = static_cast<size_t>(pattern[++i] - u'0');
        NSRange r = match.rangeAt(group);
        if (r.location != NSNotFound) out.append(units, r.location, r.length);
      } else {
        out.push_back(c);
      }
    }
    copied = match.range.upperBound();
  }
  out.append(units, copied, std::u16string::npos);
  return stringFromUTF16(out);
}

// Not the same as a first match that happens to cover the text: "a|ab" finds just "a" in "ab", yet
// matches "ab" entirely, because ICU backtracks until the end is reached.
bool NSRegularExpression::matchesEntirely(std::string_view s) const {
  icu::UnicodeString text = toICU(s);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(text, status));
  if (U_FAILURE(status)) return false;
  bool whole = matcher->matches(status);
  return U_SUCCESS(status) && whole;
}

// The format is compared as a whole, not parsed. A bad pattern still gives a predicate, one that
// evaluates to false.
std::optional<NSPredicate> NSPredicate::make(std::string_view format, std::string_view argument) {
  auto options = NSRegularExpressionOptions::none;
  if (format == "SELF MATCHES[c] %@")
    options = NSRegularExpressionOptions::caseInsensitive;
  else if (format != "SELF MATCHES %@")
    return std::nullopt;
  return matching(argument, options);
}

NSPredicate NSPredicate::matching(std::string_view pattern, NSRegularExpressionOptions options) {
  return NSPredicate(NSRegularExpression::make(pattern, options));
}

bool NSPredicate::evaluate(std::string_view s) const { return expression_ && expression_->matchesEntirely(s); }
