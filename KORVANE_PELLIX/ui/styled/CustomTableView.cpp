#include "KORVANE_PELLIX/ui/styled/CustomTableView.h"

// The content size is computed from the loaded rows when asked, so it is current without laying
// the table out first (which, asked from inside a layout pass, would start another).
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
