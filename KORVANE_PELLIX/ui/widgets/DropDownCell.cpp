/*
 * Colours a list row's background to follow its selected or pressed state. The setters funnel into
 * applySelectionLook, which changes the background directly or fades it.
 */
#include "KORVANE_PELLIX/ui/widgets/DropDownCell.h"

#include "platform/foundation/WeakSelf.h"

void DropDownCell::awakeFromNib() {
  UITableViewCell::awakeFromNib();
  setBackgroundColor(UIColor::clear());
}

void DropDownCell::setSelected(bool selected) {
  applySelectionLook(selected, false);
  UITableViewCell::setSelected(selected, false);
}

void DropDownCell::setSelected(bool selected, bool animated) { applySelectionLook(selected, animated); }

void DropDownCell::setHighlighted(bool highlighted) {
  applySelectionLook(highlighted, false);
  UITableViewCell::setHighlighted(highlighted, false);
}

void DropDownCell::setHighlighted(bool highlighted, bool animated) { applySelectionLook(highlighted, animated); }

void DropDownCell::applySelectionLook(bool selected, bool animated) {
  // The weak capture lets a running fade outlive the row harmlessly. With no selection colour the
  // block returns early, so even deselecting leaves the background untouched.
  auto change = [weak = weakSelf(this), selected] {
    auto self = weak.lock();
    if (!self || !self->selectedBackgroundColor) return;
    self->setBackgroundColor(selected ? *self->selectedBackgroundColor : UIColor::clear());
  };
  if (animated)
    UIView::animate(0.3, change);
  else
    change();
}
