/*
 * Styles an outcome card once its interface file has been loaded. Both init paths start the state
 * at failure, and awakeFromNib then styles whichever outlets are connected and sets the tag. The
 * image is picked from state at that moment, so code that changes state afterwards must call
 * styleCenterImage again to show it.
 */
#include "KORVANE_PELLIX/ui/infrastructure/ResultAlertView.h"

#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {

// A line count of 0 means no limit in UIKit: the title stays on 1 line, while the message wraps
// over as many as it needs.
void styleCardLabel(UILabel& label, int lines, UIFont font) {
  label.setTextColor(UIColor::black());
  label.setTextAlignment(NSTextAlignment::center);
  label.setLineBreakMode(NSLineBreakMode::byWordWrapping);
  label.setNumberOfLines(lines);
  label.setFont(font);
  label.setBackgroundColor(UIColor::clear());
}

}  // namespace

void ResultAlertView::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  state = VEXAFaceResult::failure;
}

bool ResultAlertView::initWithCoder(NSCoder& coder) {
  if (!UIView::initWithCoder(coder)) return false;
  state = VEXAFaceResult::failure;
  return true;
}

void ResultAlertView::awakeFromNib() {
  UIView::awakeFromNib();
  styleMessageLabel();
  styleTitleLabel();
  styleCenterImage();
  setTag(kTag);
}

void ResultAlertView::layoutSubviews() {
  UIView::layoutSubviews();
  layer()->setCornerRadius(15);
}

void ResultAlertView::styleTitleLabel() {
  if (auto label = titleLabel.lock()) styleCardLabel(*label, 1, appFont(AppFontKind::medium, 16));
}

void ResultAlertView::styleMessageLabel() {
  if (auto label = messageLabel.lock()) styleCardLabel(*label, 0, appFont(AppFontKind::regular, 12));
}

void ResultAlertView::styleCenterImage() {
  auto image = centerImage.lock();
  if (!image) return;
  image->setBackgroundColor(UIColor::clear());
  image->setContentMode(UIViewContentMode::scaleAspectFit);
  // Named as they are, without the edition prefix.
  image->setImage(UIImage::named(state == VEXAFaceResult::failure ? "scan-failure" : "scan-success"));
}
