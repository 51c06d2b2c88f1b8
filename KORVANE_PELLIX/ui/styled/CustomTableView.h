#pragma once

#include "platform/uikit/UITableView.h"

/// A table that reports its content size as its own size, for tables inside scrolling pages and
/// stacks: it grows as rows are loaded, with no height constraint of its own.
class CustomTableView : public UITableView {
 public:
  using UITableView::UITableView;
  CGSize intrinsicContentSize() const override;
  /// A new size asks the enclosing layout again.
  void setContentSize(CGSize size) override;
  void reloadData() override;
  void layoutSubviews() override;

 private:
  CGSize laidOutContentSize_;
};
