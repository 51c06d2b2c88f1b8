/*
 * Scrolls tables, strips constraints and runs the opener-and-list pairs that serve as drop-downs.
 * An opener's tap goes to toggleDropDown, which leaves at most that opener's list open, while a
 * tap elsewhere goes to closeDropDownsAwayFrom. Both take the pairs from the caller and keep no
 * state: the card's hidden flag is the record of what is open.
 */
#include "KORVANE_PELLIX/credentials/screens/TableViewExtensions.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/credentials/screens/CertProfileCell.h"
#include "KORVANE_PELLIX/ui/styled/OpenerButtons.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/widgets/SelectedRowView.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UITableView.h"

#include <algorithm>
#include <vector>

void scrollToTop(UITableView& self) {
  onMain(weakSelf(&self), [](UITableView& table) {
    // Sections are counted first because rows of section 0 can only be asked for when that section
    // exists.
    if (table.numberOfSections() < 1 || table.numberOfRows(0) < 1) return;
    table.scrollToRow(IndexPath{0, 0}, UITableViewScrollPosition::top, /*animated=*/true);
  })();
}

void removeAllConstraints(UIView& self) {
  // A constraint between two views may be held by a common ancestor several levels up, so the walk
  // goes on to the root instead of stopping at the superview.
  for (auto ancestor = self.superview(); ancestor; ancestor = ancestor->superview()) {
    // A copy: removing changes the ancestor's list.
    const std::vector<std::shared_ptr<NSLayoutConstraint>> held = ancestor->constraints();
    for (const auto& constraint : held) {
      if (constraint->firstItem().get() == &self || constraint->secondItem().get() == &self)
        ancestor->removeConstraint(constraint);
    }
  }
  const std::vector<std::shared_ptr<NSLayoutConstraint>> own = self.constraints();
  self.removeConstraints(own);
}

CGFloat dropDownHeight(size_t entries) {
  // Three entries give 90 points; four or forty give 120, which is four rows, and the rest are
  // reached by scrolling.
  return entries > 3 ? 4 * kDropDownRowHeight : kDropDownRowHeight * static_cast<CGFloat>(entries);
}

std::shared_ptr<UITableViewCell> dropDownCell(UITableView& table, IndexPath indexPath, const std::string& text) {
  auto cell = table.dequeueReusableCell("CertProfileCell", indexPath);
  auto selected = UIView::make<SelectedRowView>();
  selected->setBackgroundColor(highlightColor());
  cell->setSelectedBackgroundView(selected);
  if (auto row = std::dynamic_pointer_cast<CertProfileCell>(cell))
    if (auto label = row->label.lock()) label->setText(text);
  return cell;
}

void setOpenerImages(UIButtonOpenDropdown& opener) {
  if (auto image = editionImage("sort-enable")) opener.right_enable_img = image;
  if (auto image = editionImage("sort-disable")) opener.right_disable_img = image;
}

void toggleDropDown(const UIButton& sender, std::span<const DropDown> dropDowns) {
  auto mine = std::find_if(dropDowns.begin(), dropDowns.end(),
                           [&](const DropDown& dropDown) { return dropDown.first.lock().get() == &sender; });
  if (mine == dropDowns.end()) return;
  for (auto at = dropDowns.begin(); at != dropDowns.end(); ++at) {
    auto card = at->second.lock();
    if (card) card->setHidden(at == mine ? !card->isHidden() : true);
  }
}

void closeDropDownsAwayFrom(CGPoint point, std::span<const DropDown> dropDowns) {
  for (const auto& [opener, list] : dropDowns) {
    auto card = list.lock();
    auto button = opener.lock();
    // Frames are in superview coordinates, so the point must be in that same space. A point on the
    // opener is spared because closing the list here would make a following toggleDropDown open it
    // again.
    if (card && button && !card->isHidden() && !card->frame().contains(point) && !button->frame().contains(point))
      card->setHidden(true);
  }
}
