/*
 * Places the views of its bar button items in a row from the left, each at its current size,
 * centred in height, with 8 points before it. Setting the items swaps their views in the subview
 * list and asks for layout.
 */
#pragma once

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <vector>

/// A bar of items, laid out left to right (a plain view with the bar's settings).
class UIToolbar : public UIView {
 public:
  using UIView::UIView;
  const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool /*animated*/ = false) {
    // Old views leave first, so an item in both lists ends in its new place.
    for (auto& i : items_) i->view()->removeFromSuperview();
    items_ = std::move(items);
    for (auto& i : items_) addSubview(i->view());
    setNeedsLayout();
  }
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool t) { translucent_ = t; }
  void layoutSubviews() override {
    UIView::layoutSubviews();
    CGFloat x = 8;
    for (auto& i : items_) {
      auto v = i->view();
      CGSize s = v->frame().size;
      v->setFrame({x, (bounds().size.height - s.height) / 2, s.width, s.height});
      // Widths 30 and 40 start at 8 and 46.
      x += s.width + 8;
    }
  }
  CGSize intrinsicContentSize() const override { return {UIViewNoIntrinsicMetric, 44}; }

 private:
  std::vector<std::shared_ptr<UIBarButtonItem>> items_;
  bool translucent_ = true;
};
