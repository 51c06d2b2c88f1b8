/*
 * Scrolls by moving the bounds' origin, leaving subview frames alone. Drags, flings and scrolling
 * to a rectangle clamp their target to the content and insets, then go through setContentOffset,
 * which doesn't clamp but tells the subclass hook and then the delegate. Layout can replace the
 * content size with one worked out from constraints.
 */
#include "platform/uikit/UIScrollView.h"

#include "platform/uikit/UIRefreshControl.h"
#include "platform/uikit/UIViewState.h"

#include <algorithm>

void UIScrollView::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  setClipsToBounds(true);
}

void UIScrollView::setContentOffset(CGPoint offset) {
  CGRect b = bounds();
  // An unchanged offset causes no layout and no callbacks, which also ends the recursion when a
  // delegate sets the same offset again.
  if (b.origin == offset) return;
  setBounds({offset, b.size});
  // Content laid out by constraints stays put in the content; what is pinned to the frame follows.
  noteEngineChange();
  setNeedsLayout();
  // Holds the view alive in case a callback drops the last other reference.
  auto keep = selfView();
  didScroll();
  if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

CGPoint UIScrollView::maximumContentOffset() const {
  CGSize c = contentSize();
  CGSize b = bounds().size;
  // Content smaller than the view can't push the maximum below the minimum: content 100 high in a
  // view of 500 with a top inset of 20 gives max(-20, -400) = -20.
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
  setContentOffset(
      {std::clamp(o.x + delta.x, -contentInset_.left, max.x), std::clamp(o.y + delta.y, -contentInset_.top, max.y)});
  dragging_ = false;
  if (auto d = delegate()) d->scrollViewDidEndDragging(*this, false);
}

void UIScrollView::scrollRectToVisible(const CGRect& r, bool) {
  CGRect b = bounds();
  CGPoint o = b.origin;
  // What the insets cover (a keyboard's height at the bottom) does not count as shown.
  CGFloat top = o.y + contentInset_.top, shown = b.size.height - contentInset_.top - contentInset_.bottom;
  // Only the vertical offset moves, and by no more than needed. In a view 600 high with a bottom
  // inset of 200, 400 is shown; from offset 0, a rectangle from 450 to 500 gives 500 - 400 = 100.
  if (r.origin.y < top)
    o.y = r.origin.y - contentInset_.top;
  else if (r.origin.y + r.size.height > top + shown)
    o.y = r.origin.y + r.size.height - shown - contentInset_.top;
  CGPoint max = maximumContentOffset();
  o.y = std::clamp(o.y, -contentInset_.top, std::max(-contentInset_.top, max.y));
  setContentOffset(o);
}

void UIScrollView::setRefreshControl(std::shared_ptr<UIRefreshControl> control) {
  if (refreshControl_) refreshControl_->removeFromSuperview();
  refreshControl_ = std::move(control);
  if (refreshControl_) {
    // Sits just above the content's top edge, so it is out of view at offset 0.
    refreshControl_->setFrame({0, -60, bounds().size.width, 60});
    insertSubview(refreshControl_, 0);
  }
}

void UIScrollView::fling(CGPoint delta, CGPoint coast) {
  if (!scrollEnabled_) return;
  auto keep = selfView();
  dragging_ = true;
  if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
  // Taken once, so the coast uses the same limits even if a callback changes the content size.
  CGPoint max = maximumContentOffset();
  auto clamped = [&](CGPoint o) {
    return CGPoint{std::clamp(o.x, -contentInset_.left, std::max(-contentInset_.left, max.x)),
                   std::clamp(o.y, -contentInset_.top, std::max(-contentInset_.top, max.y))};
  };
  CGPoint o = contentOffset();
  setContentOffset(clamped({o.x + delta.x, o.y + delta.y}));
  dragging_ = false;
  // Set before the end-of-drag call, so the delegate already sees the view decelerating.
  decelerating_ = true;
  if (auto d = delegate()) d->scrollViewDidEndDragging(*this, true);
  // Read again because the first move was clamped and a callback may have scrolled too.
  o = contentOffset();
  setContentOffset(clamped({o.x + coast.x, o.y + coast.y}));
  decelerating_ = false;
  if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

std::shared_ptr<UILayoutGuide> UIScrollView::contentLayoutGuide() {
  // Made on first request and then kept, so later constraints refer to the same guide.
  if (!contentGuide_) {
    contentGuide_ = UILayoutGuide::make();
    contentGuide_->kind_ = UILayoutGuide::Kind::contentArea;
    contentGuide_->setIdentifier("UIScrollView-contentLayoutGuide");
    addLayoutGuide(contentGuide_);
  }
  return contentGuide_;
}

std::shared_ptr<UILayoutGuide> UIScrollView::frameLayoutGuide() {
  if (!frameGuide_) {
    frameGuide_ = UILayoutGuide::make();
    frameGuide_->kind_ = UILayoutGuide::Kind::frameArea;
    frameGuide_->setIdentifier("UIScrollView-frameLayoutGuide");
    addLayoutGuide(frameGuide_);
  }
  return frameGuide_;
}

void UIScrollView::layoutSubviews() {
  UIView::layoutSubviews();
  bool constrained = std::any_of(subviews().begin(), subviews().end(),
                                 [](auto& s) { return !s->translatesAutoresizingMaskIntoConstraints(); });
  // When every direct subview is placed by its frame, the content size set in code stands.
  if (!constrained) return;
  UIView* root = this;
  while (root->superview()) root = root->superview().get();
  auto& result = UIViewState::current().engineFor(*root);
  // No entry for this view keeps the current size, and an equal one skips the virtual setter.
  if (auto it = result.contentSizes.find(this); it != result.contentSizes.end() && it->second != contentSize())
    setContentSize(it->second);
}
