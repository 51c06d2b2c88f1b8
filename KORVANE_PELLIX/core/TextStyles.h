#pragma once

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIFont.h"

#include <memory>
#include <string_view>

class UILabel;
class UIStackView;
class UIView;

enum class AppFontKind { regular, medium };

/// "Roboto-Regular" or "Roboto-Medium" at `size`; the system font of that size and weight when
/// the named font cannot be made.
UIFont appFont(AppFontKind kind, CGFloat size);

/// `text` upper-cased + one blank, "Roboto-Regular" 14, colour `enableTextColor`, left aligned
/// with line spacing 4.
NSAttributedString regularAttributedText(std::string_view text);
/// The same in "Roboto-Medium" 14.
NSAttributedString mediumAttributedText(std::string_view text);

/// The result line of the PIN keypads: "Roboto-Regular" 10, clear shadow colour, no shadow offset.
void applyPinResultStyle(UILabel& self);

/// Turns off `self`'s autoresizing-mask constraints and activates leading, trailing and centre-x
/// equal to `other`'s.
void pinHorizontallyTo(UIView& self, UIView& other);

/// Removes from `stack` the arranged views directly after and directly before `view` (the
/// separators around a title band); nothing when `view` is not arranged there.
void removeArrangedNeighbours(const std::shared_ptr<UIView>& view, UIStackView& stack);
