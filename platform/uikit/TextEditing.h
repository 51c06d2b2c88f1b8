#pragma once

#include "platform/foundation/String.h"

#include <optional>
#include <string>
#include <string_view>

// The editing core the text field and the text view share. Ranges and carets count UTF-16 units,
// as their delegates see them; each view asks its own delegate and sends its own events around
// these.

/// `range` cut to fit `text`: a location past the end moves to the end, a length past it shortens.
[[nodiscard]] NSRange clampedTextRange(std::string_view text, NSRange range);

/// Replaces `range` of `text` (clamped first) by `replacement`; gives the caret after the
/// replacement, as an empty selection.
NSRange replaceTextRange(std::string& text, NSRange range, std::string_view replacement);

/// What a backspace removes: the selection when there is one, else the whole character before the
/// caret (a skin-toned emoji or a flag goes at once); nothing at the start of the text.
[[nodiscard]] std::optional<NSRange> backwardDeletionRange(std::string_view text, NSRange selection);
