#include "KORVANE_PELLIX/ui/styled/CustomTableView.h"

// The table computes its content size from the rows it has loaded, so it is current without
// laying the table out first (which, asked from inside a layout pass, would start another).
CGSize CustomTableView::intrinsicContentSize() const { return contentSize(); }

void CustomTableView::setContentSize(CGSize size) {
  if (size == contentSize()) return;
  UITableView::setContentSize(size);
  invalidateIntrinsicContentSize();
}

void CustomTableView::reloadData() {
  UITableView::reloadData();
  invalidateIntrinsicContentSize();
}

void CustomTableView::layoutSubviews() {
  UITableView::layoutSubviews();
  // The rows load during the table's own layout, which changes the content size without going
  // through its setter: the enclosing layout is asked again, once, on the next pass.
  if (contentSize() == laidOutContentSize_) return;
  laidOutContentSize_ = contentSize();
  invalidateIntrinsicContentSize();
}
