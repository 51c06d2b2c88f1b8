/*
 * Keeps a consent row's switch coloured, passive and in step with the cell. Colours are applied on
 * loading and again before reuse; each layout pass disables the switch and registers the handler
 * that copies its value into switchState, which prepareForReuse writes back.
 */
#include "KORVANE_PELLIX/approval/AuthAttributeCell.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/widgets/CustomSwitch.h"

void AuthAttributeCell::awakeFromNib() {
  UITableViewCell::awakeFromNib();
  applySwitchColours();
}

void AuthAttributeCell::applySwitchColours() {
  auto toggle = switch_button.lock();
  if (!toggle) return;
  // Each setter rebuilds the switch when its colour changes.
  toggle->setOnTintColor(enableTextColor());
  toggle->setOffTintColor(highlightColor());
  toggle->setThumbTintOnColor(enableTextColor());
  toggle->setThumbTintOffColor(UIColor::white());
}

void AuthAttributeCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  if (auto toggle = switch_button.lock()) {
    toggle->setEnabled(false);
    toggle->thumbView->setBackgroundColor(toggle->isOn ? enableTextColor() : UIColor::white());
    toggle->addTarget(std::static_pointer_cast<AuthAttributeCell>(selfView()),
                      &AuthAttributeCell::changeValueWithSwitchBtn, UIControlEventValueChanged);
  }
  if (auto title = lbl_title.lock()) title->txtColor = enableTextColor();
}

void AuthAttributeCell::setSelected(bool selected, bool animated) { UITableViewCell::setSelected(selected, animated); }

void AuthAttributeCell::changeValueWithSwitchBtn(CustomSwitch& sender) { switchState = sender.isOn; }

void AuthAttributeCell::prepareForReuse() {
  UITableViewCell::prepareForReuse();
  if (auto toggle = switch_button.lock()) {
    // The field is written directly, so the two calls after it have to bring the track and thumb
    // along.
    toggle->isOn = switchState;
    toggle->updateStateAppearance();
    toggle->finishToggleAnimation();
  }
  // Cleared so that a reused row cannot carry the previous attribute's name into its next use.
  attributeType.clear();
  applySwitchColours();
}
