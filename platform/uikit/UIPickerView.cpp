/*
 * Stacks the rows of a single column inside an inner scroll view. Setting the data source or
 * delegate reloads, which asks them for count, height and views and fills rows_; selection, lookup
 * and layout then work on that cached list. initWithFrame must come first, since a reload uses the
 * wheel made there.
 */
#include "platform/uikit/UIPickerView.h"

#include <algorithm>

void UIPickerView::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  wheel_ = UIView::make<UIScrollView>(bounds());
  wheel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  addSubview(wheel_);
}

void UIPickerView::setDataSource(std::weak_ptr<UIPickerViewDataSource> d) {
  dataSource_ = std::move(d);
  reloadAllComponents();
}

void UIPickerView::setDelegate(std::weak_ptr<UIPickerViewDelegate> d) {
  delegate_ = std::move(d);
  reloadAllComponents();
}

long UIPickerView::numberOfRows(long component) {
  auto ds = dataSource();
  // A negative count becomes zero, and components other than 0 have no rows.
  return ds && component == 0 ? std::max(0L, ds->numberOfRows(*this, 0)) : 0;
}

CGFloat UIPickerView::rowHeight(long component) {
  if (auto d = delegate())
    if (auto h = d->rowHeight(*this, component)) return *h;
  return 40;
}

void UIPickerView::reloadAllComponents() {
  long count = numberOfRows(0);
  auto d = delegate();
  std::vector<std::shared_ptr<UIView>> next;
  CGFloat h = rowHeight(0);
  for (long r = 0; r < count; ++r) {
    // The view previously at this index is offered for reuse. If the delegate returns none, it is
    // kept only when it is a label.
    std::shared_ptr<UIView> reuse = size_t(r) < rows_.size() ? rows_[size_t(r)] : nullptr;
    std::shared_ptr<UIView> v = d ? d->viewForRow(*this, r, 0, reuse) : nullptr;
    if (!v) {
      auto label = std::dynamic_pointer_cast<UILabel>(reuse);
      if (!label) label = UIView::make<UILabel>();
      label->setTextAlignment(NSTextAlignment::center);
      label->setText(d ? d->titleForRow(*this, r, 0) : std::nullopt);
      v = label;
    }
    v->setFrame({0, r * h, bounds().size.width, h});
    next.push_back(v);
  }
  // Views that were reused must stay in the wheel, so just those absent from the new list are
  // removed.
  for (auto& old : rows_)
    if (std::find(next.begin(), next.end(), old) == next.end()) old->removeFromSuperview();
  rows_ = std::move(next);
  for (auto& v : rows_)
    if (v->superview() != wheel_) wheel_->addSubview(v);
  wheel_->setContentSize({bounds().size.width, count * h});
  if (count == 0)
    selected_ = -1;
  else
    selected_ = std::clamp(selected_, 0L, count - 1);
}

void UIPickerView::selectRow(long row, long component, bool) {
  if (component != 0 || row < 0 || row >= long(rows_.size())) return;
  selected_ = row;
  CGFloat h = rowHeight(0);
  // Centres the row: with height 200 and rows of 40, row 5 gives 200 - 80 = 120, and row 0 gives
  // -80.
  wheel_->setContentOffset({0, row * h - (bounds().size.height - h) / 2});
}

std::shared_ptr<UIView> UIPickerView::viewForRow(long row, long component) const {
  if (component != 0 || row < 0 || row >= long(rows_.size())) return nullptr;
  return rows_[size_t(row)];
}

void UIPickerView::spinTo(long row) {
  if (row < 0 || row >= long(rows_.size())) return;
  auto keep = selfView();
  // The flag is up while the offset changes, so scroll callbacks see a spinning wheel, and down
  // again before the delegate hears of the selection.
  wheel_->setDragging(true);
  selectRow(row, 0, true);
  wheel_->setDragging(false);
  wheel_->setDecelerating(false);
  if (auto d = delegate()) d->didSelectRow(*this, row, 0);
}

void UIPickerView::layoutSubviews() {
  UIView::layoutSubviews();
  CGFloat h = rowHeight(0);
  for (size_t r = 0; r < rows_.size(); ++r) rows_[r]->setFrame({0, CGFloat(r) * h, bounds().size.width, h});
}
