/*
 * Holds the shared look of texts and a few layout helpers. The two attributed-text functions
 * differ only in the font kind they pass to styledText, which gets its font from appFont, so a
 * change there reaches both. The layout helpers change the views they are given in place and keep
 * no state.
 */
#include "KORVANE_PELLIX/core/TextStyles.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStackView.h"
#include "platform/uikit/UIView.h"

#include <algorithm>

namespace {

NSAttributedString styledText(std::string_view text, AppFontKind kind) {
  NSParagraphStyle paragraph;
  paragraph.alignment = NSTextAlignment::left;
  paragraph.lineSpacing = 4;
  return NSAttributedString(displayUppercased(text) + " ",
                            {{NSAttributedStringKeys::font, appFont(kind, 14)},
                             {NSAttributedStringKeys::foregroundColor, enableTextColor()},
                             {NSAttributedStringKeys::paragraphStyle, paragraph}});
}

}  // namespace

UIFont appFont(AppFontKind kind, CGFloat size) {
  const bool medium = kind == AppFontKind::medium;
  if (auto font = UIFont::named(medium ? "Roboto-Medium" : "Roboto-Regular", size)) return *font;
  return UIFont::systemFont(size, medium ? UIFontWeight::medium : UIFontWeight::regular);
}

NSAttributedString regularAttributedText(std::string_view text) { return styledText(text, AppFontKind::regular); }

NSAttributedString mediumAttributedText(std::string_view text) { return styledText(text, AppFontKind::medium); }

void applyPinResultStyle(UILabel& self) {
  self.setFont(appFont(AppFontKind::regular, 10));
  self.setShadowColor(UIColor::clear());
  self.setShadowOffset(CGSize{0, 0});
}

void pinHorizontallyTo(UIView& self, UIView& other) {
  // Constraints made from the autoresizing mask would otherwise conflict with the ones activated
  // below.
  self.setTranslatesAutoresizingMaskIntoConstraints(false);
  // Both views must already share an ancestor, or activation fails. Vertical position and height
  // are left to the caller.
  NSLayoutConstraint::activate({self.leadingAnchor().constraintEqualTo(other.leadingAnchor()),
                                self.trailingAnchor().constraintEqualTo(other.trailingAnchor()),
                                self.centerXAnchor().constraintEqualTo(other.centerXAnchor())});
}

void removeArrangedNeighbours(const std::shared_ptr<UIView>& view, UIStackView& stack) {
  // A copy of the list, so the iterators stay valid while the stack changes. For [a, title, b]
  // both a and b go; at either end of the list only the one existing neighbour does.
  const auto arranged = stack.arrangedSubviews();
  auto found = std::find(arranged.begin(), arranged.end(), view);
  if (found == arranged.end()) return;
  std::vector<std::shared_ptr<UIView>> neighbours;
  if (found + 1 != arranged.end()) neighbours.push_back(*(found + 1));
  if (found != arranged.begin()) neighbours.push_back(*(found - 1));
  for (const auto& neighbour : neighbours) {
    stack.removeArrangedSubview(neighbour);
    // removeArrangedSubview only ends the stack's layout of the view; it would stay visible as a
    // subview without this.
    neighbour->removeFromSuperview();
  }
}
