/*
 * Builds choice rows from sub-views and restyles them at each layout pass from whether the row is
 * enabled. The first pass also installs the sub-views and constraints, guarded by installed_,
 * because later passes would add them again. CheckedRowButton keeps the shared work and asks its
 * subclasses, through virtual functions, for their extra parts, the inset of the mark and whether
 * disabling clears it. The checked state lives in isChecked_, and it is changed through setChecked
 * because that also redraws the mark.
 */
#include "KORVANE_PELLIX/ui/styled/CheckButtons.h"

#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/ButtonLooks.h"
#include "platform/quartzcore/CAGradientLayer.h"

namespace {

void colourControls(UIButton& button, const UIColor& color) {
  button.setTitleColor(color, UIControlStateNormal);
  button.setTintColor(color);
}

}  // namespace

// button_checked

void button_checked::layoutSubviews() {
  // The sub-views go in before the platform's layout and the constraints between them after it, so
  // the flag is set only in the second block; setting it here would skip that block and leave the
  // label and image unplaced.
  if (!installed_) {
    setTranslatesAutoresizingMaskIntoConstraints(false);
    heightAnchor().constraintEqualToConstant(35)->setActive(true);
    addSubview(label);
    addSubview(imageCheck);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    imageCheck->setTranslatesAutoresizingMaskIntoConstraints(false);
  }
  imageCheck->setBackgroundColor(UIColor::clear());
  const bool enabled = isEnabled();
  const UIColor& color = enabled ? enableTextColor() : disableTextColor();
  applyBrandBand(*this, enabled ? enabledBandColors() : disabledBandColors(), kBandStops30);
  label->setTextColor(color);
  imageCheck->setImage(editionImage(enabled ? "checked-enable" : "checked-disable"));
  colourControls(*this, color);
  UIButton::layoutSubviews();
  if (!installed_) {
    installed_ = true;
    // In the 35-point row the image is 35 - 5 - 5 = 25 points high and, being square, 25 wide; the
    // label ends where the image begins.
    NSLayoutConstraint::activate({
        label->leadingAnchor().constraintEqualTo(leadingAnchor()),
        label->topAnchor().constraintEqualTo(topAnchor()),
        label->bottomAnchor().constraintEqualTo(bottomAnchor()),
        label->trailingAnchor().constraintEqualTo(imageCheck->leadingAnchor()),
        imageCheck->topAnchor().constraintEqualTo(topAnchor(), 5),
        imageCheck->bottomAnchor().constraintEqualTo(bottomAnchor(), -5),
        imageCheck->trailingAnchor().constraintEqualTo(trailingAnchor(), -10),
        imageCheck->heightAnchor().constraintEqualTo(imageCheck->widthAnchor()),
    });
  }
  if (auto title = titleLabel()) title->setFont(appFont(AppFontKind::medium, 14));
}

// The check rows

std::shared_ptr<CALayer> CheckedRowButton::makeBackingLayer() const { return CAGradientLayer::make(); }

// Only highlighting is tied to the background here; unlike HighlightingButton, the class adds
// nothing for selection.
void CheckedRowButton::setHighlighted(bool highlighted) {
  setBackgroundColor(highlighted ? highlightColor() : mainBackgroundColor());
  UIButton::setHighlighted(highlighted);
}

void CheckedRowButton::setChecked(bool checked) {
  isChecked_ = checked;
  updateCheckImage();
}

void CheckedRowButton::updateCheckImage() {
  imageCheck->setImage(isChecked_ ? editionImage("checked-enable") : nullptr);
}

void CheckedRowButton::awakeFromNib() {
  UIButton::awakeFromNib();
  sizeToFit();
  setBackgroundColor(mainBackgroundColor());
  auto title = titleLabel();
  title->sizeToFit();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  title->setShadowColor(UIColor::clear());
  setContentVerticalAlignment(UIControlContentVerticalAlignment::center);
  setContentHorizontalAlignment(UIControlContentHorizontalAlignment::left);
  layer()->setShadowColor(UIColor::clear().cgColor());
  title->setFont(appFont(AppFontKind::medium, 14));
  setContentEdgeInsets({8, 10, 8, 10});
}

void CheckedRowButton::layoutSubviews() {
  UIButton::layoutSubviews();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  const bool enabled = isEnabled();
  const UIColor& color = enabled ? enableTextColor() : disableTextColor();
  // Equal values mark nothing, so an unchanged mark is left alone.
  if (!enabled && disablingUnchecks() && isChecked_) setChecked(false);
  colourControls(*this, color);
  label->setTextColor(color);
  applyBrandBand(*this, enabled ? enabledBandColors() : disabledBandColors(), kBandStops40);
  if (!installed_) {
    installed_ = true;
    addSubview(imageCheck);
    imageCheck->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Kept in a member so that each pass can move the mark without replacing the constraint. The
    // inset is negated because a positive offset would push the mark past the trailing edge: an
    // inset of 10 becomes -10.
    checkTrailing_ = imageCheck->trailingAnchor().constraintEqualTo(trailingAnchor(), -checkInset());
    addSubview(separator);
    separator->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(label);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activate({
        checkTrailing_,
        imageCheck->widthAnchor().constraintEqualToConstant(25),
        imageCheck->heightAnchor().constraintEqualToConstant(25),
        imageCheck->centerYAnchor().constraintEqualTo(centerYAnchor()),
        separator->leadingAnchor().constraintEqualTo(leadingAnchor()),
        separator->trailingAnchor().constraintEqualTo(trailingAnchor()),
        separator->heightAnchor().constraintEqualToConstant(1),
        separator->bottomAnchor().constraintEqualTo(bottomAnchor()),
    });
    // Runs once the label is in the row, since the subclasses tie their constraints to it.
    installParts();
  }
  // Read again at each pass: changing padding from 10 to 16 moves this to -16 at the next one.
  checkTrailing_->setConstant(-checkInset());
  layer()->setMasksToBounds(true);
  separator->setBackgroundColor(enableTextColor());
  if (auto title = titleLabel()) title->setHidden(true);
}

void UIButton_Checked::installParts() {
  NSLayoutConstraint::activate({
      label->leadingAnchor().constraintEqualTo(leadingAnchor()),
      label->trailingAnchor().constraintEqualTo(trailingAnchor(), -30),
      label->topAnchor().constraintEqualTo(topAnchor()),
      label->bottomAnchor().constraintEqualTo(bottomAnchor()),
  });
}

void UIButton_Language_Checked::installParts() {
  // Added before its constraints are activated. The image covers 10 to 40 points and the label
  // starts at 50; on the other side the mark takes 10 to 35 points from the edge, so the label's
  // end at 40 leaves 5 free.
  addSubview(leftImage);
  leftImage->setTranslatesAutoresizingMaskIntoConstraints(false);
  NSLayoutConstraint::activate({
      leftImage->widthAnchor().constraintEqualToConstant(30),
      leftImage->heightAnchor().constraintEqualToConstant(30),
      leftImage->leadingAnchor().constraintEqualTo(leadingAnchor(), 10),
      leftImage->centerYAnchor().constraintEqualTo(centerYAnchor()),
      label->leadingAnchor().constraintEqualTo(leftImage->trailingAnchor(), 10),
      label->trailingAnchor().constraintEqualTo(trailingAnchor(), -40),
      label->topAnchor().constraintEqualTo(topAnchor()),
      label->bottomAnchor().constraintEqualTo(bottomAnchor()),
  });
}
