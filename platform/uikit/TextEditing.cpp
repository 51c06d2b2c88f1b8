/*
 * Edits UTF-8 text through ranges counted in UTF-16 units, clamping each range before it is turned
 * into byte offsets.
 */
#include "platform/uikit/TextEditing.h"

#include <algorithm>

NSRange clampedTextRange(std::string_view text, NSRange range) {
  size_t total = utf16Count(text);
  range.location = std::min(range.location, total);
  // The location is already at most `total`, so the subtraction cannot wrap: {3, 10} in a text of
  // 5 units becomes {3, 2}.
  range.length = std::min(range.length, total - range.location);
  return range;
}

NSRange replaceTextRange(std::string& text, NSRange range, std::string_view replacement) {
  range = clampedTextRange(text, range);
  size_t from = utf8Offset(text, range.location);
  size_t to = utf8Offset(text, range.location + range.length);
  text.replace(from, to - from, replacement);
  return {range.location + utf16Count(replacement), 0};
}

std::optional<NSRange> backwardDeletionRange(std::string_view text, NSRange selection) {
  selection = clampedTextRange(text, selection);
  if (selection.length > 0) return selection;
  if (selection.location == 0) return std::nullopt;
  size_t caret = utf8Offset(text, selection.location);
  // With the caret right after a leading flag, which is four units long, this gives {0, 4}.
  size_t units = utf16Count(suffix(text.substr(0, caret), 1));
  return NSRange{selection.location - units, units};
}
