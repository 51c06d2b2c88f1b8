/*
 * Styles the caption and the value label of an ICCID. The caption gets its fixed look from
 * `applyInterfaceFileLook` and its width from `applyLayoutLook`; the value label sets everything
 * again in `layoutSubviews`.
 */
#include "KORVANE_PELLIX/ui/styled/ICCIDLabels.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/NSStringDrawing.h"

namespace {

// No inset on the left, 8 points on the other sides.
const PaddedLabelStyle kICCID{.padding = {8, 0, 8, 8}};

}  // namespace

UILabel_ICCID::UILabel_ICCID(UIFactoryKey key) : PaddedLabel(key, kICCID) {}

void UILabel_ICCID::applyInterfaceFileLook() {
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setTextColor(enableTextColor());
  setFont(appFont(AppFontKind::medium, 14));
  setNumberOfLines(1);
  setShadowOffset(CGSize{0, 0});
  setTextAlignment(NSTextAlignment::center);
  layer()->setShadowColor(UIColor::clear().cgColor());
}

void UILabel_ICCID::applyLayoutLook() {
  // The measured font must match the one set in `applyInterfaceFileLook`, or the caption may not
  // fit. A caption 50 wide gives 50 + 0 + 8 = 58.
  CGFloat caption =
      sizeWithAttributes(" ICCID ", {{NSAttributedStringKeys::font, appFont(AppFontKind::medium, 14)}}).width;
  CGFloat width = caption + padding().left + padding().right;
  if (widthConstraint_) {
    widthConstraint_->setConstant(width);
  } else {
    widthConstraint_ = widthAnchor().constraintEqualToConstant(width);
    widthConstraint_->setActive(true);
  }
  setBackgroundColor(UIColor::clear());
}

// The `speed` given here holds only until the first layout pass, which sets a rate of 35.
UILabel_ICCID_Result::UILabel_ICCID_Result(UIFactoryKey key, SpeedLimit speed, CGFloat fadeLength)
    : PaddedMarqueeLabel(key, {8, 10, 8, 10}, true, speed, fadeLength) {}

void UILabel_ICCID_Result::layoutSubviews() {
  PaddedMarqueeLabel::layoutSubviews();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setFont(appFont(AppFontKind::medium, 14));
  setBackgroundColor(UIColor::clear());
  setTextColor(enableTextColor());
  setLabelize(false);
  setHoldScrolling(false);
  setTapToScroll(false);
  setAnimationDelay(0);
  setSpeed(SpeedLimit::rate(35));
  setLineBreakMode(NSLineBreakMode::byTruncatingTail);
  setNumberOfLines(1);
}
