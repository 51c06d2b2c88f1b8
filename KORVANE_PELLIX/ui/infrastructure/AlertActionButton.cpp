/*
 * A button whose text is drawn by a separate label that fills it. Both initialisers create the
 * label, and the layout pass styles it and, the first time, adds it and pins it to the button's
 * four edges. Font, colours and alignment are written again at each pass, so other values set on
 * the label last only until the next one.
 */
#include "KORVANE_PELLIX/ui/infrastructure/AlertActionButton.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/uikit/UILabel.h"

void AlertActionButton::initWithFrame(CGRect frame) {
  UIButton::initWithFrame(frame);
  label = UIView::make<UILabel>();
}

bool AlertActionButton::initWithCoder(NSCoder& coder) {
  if (!UIButton::initWithCoder(coder)) return false;
  label = UIView::make<UILabel>();
  return true;
}

void AlertActionButton::layoutSubviews() {
  UIButton::layoutSubviews();
  if (!label) return;
  label->setFont(appFont(AppFontKind::regular, 14));
  label->setTextColor(enableTextColor());
  label->setBackgroundColor(UIColor::clear());
  label->setTextAlignment(NSTextAlignment::center);
  // The flag limits the subview and its four constraints to one pass; without it each layout would
  // activate another identical set.
  if (labelPlaced_) return;
  labelPlaced_ = true;
  addSubview(label);
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  NSLayoutConstraint::activate({label->leadingAnchor().constraintEqualTo(leadingAnchor()),
                                label->trailingAnchor().constraintEqualTo(trailingAnchor()),
                                label->topAnchor().constraintEqualTo(topAnchor()),
                                label->bottomAnchor().constraintEqualTo(bottomAnchor())});
}
