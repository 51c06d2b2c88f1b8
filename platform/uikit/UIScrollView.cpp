#include "platform/uikit/UIScrollView.h"

#include <algorithm>

void UIScrollView::setContentOffset(CGPoint offset) {
  CGRect b = bounds();
  if (b.origin == offset) return;
  setBounds({offset, b.size});
  auto keep = selfView();
  didScroll();
  if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

CGPoint UIScrollView::maximumContentOffset() const {
  CGSize c = contentSize();
  CGSize b = bounds().size;
  return {std::max<CGFloat>(-contentInset_.left, c.width + contentInset_.right - b.width),
          std::max<CGFloat>(-contentInset_.top, c.height + contentInset_.bottom - b.height)};
}

void UIScrollView::scrollBy(CGPoint delta) {
  if (!scrollEnabled_) return;
  auto keep = selfView();
  dragging_ = true;
  if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
  CGPoint max = maximumContentOffset();
  CGPoint o = contentOffset();
  setContentOffset({std::clamp(o.x + delta.x, -contentInset_.left, max.x), std::clamp(o.y + delta.y, -contentInset_.top, max.y)});
  dragging_ = false;
  if (auto d = delegate()) d->scrollViewDidEndDragging(*this, false);
}

void UIScrollView::scrollRectToVisible(const CGRect& r, bool) {
  CGRect b = bounds();
  CGPoint o = b.origin;
  if (r.origin.y < o.y) o.y = r.origin.y;
  else if (r.origin.y + r.size.height > o.y + b.size.height) o.y = r.origin.y + r.size.height - b.size.height;
  CGPoint max = maximumContentOffset();
  o.y = std::clamp(o.y, -contentInset_.top, std::max(-contentInset_.top, max.y));
  setContentOffset(o);
}
