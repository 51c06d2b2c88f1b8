#pragma once

#include "platform/uikit/UIView.h"

#include <memory>

class UIRefreshControl;
class UIScrollView;

class UIScrollViewDelegate {
 public:
  virtual ~UIScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(UIScrollView&) {}
  virtual void scrollViewWillBeginDragging(UIScrollView&) {}
  virtual void scrollViewDidEndDragging(UIScrollView&, bool /*decelerate*/) {}
  virtual void scrollViewDidEndDecelerating(UIScrollView&) {}
};

/// Shows a part of a larger content: the content offset is the bounds' origin. `scroll(by:)`
/// plays a person's drag (will-begin-dragging, did-scroll, end), clamped to the content.
///
/// Constraints between the scroll view's edges and views inside it, and those to its
/// `contentLayoutGuide`, relate to the content area: they define `contentSize` at each layout
/// pass, and the content moves with the offset. Its width and height, its `frameLayoutGuide` and
/// relations to views outside are its frame.
class UIScrollView : public UIView {
 public:
  using UIView::UIView;
  /// Clips to its bounds, as on the phone.
  void initWithFrame(CGRect frame) override;
  CGPoint contentOffset() const { return bounds().origin; }
  void setContentOffset(CGPoint offset);
  void setContentOffset(CGPoint offset, bool /*animated*/) { setContentOffset(offset); }
  virtual CGSize contentSize() const { return contentSize_; }
  virtual void setContentSize(CGSize s) { contentSize_ = s; }
  UIEdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(UIEdgeInsets i) { contentInset_ = i; }
  bool bounces() const { return bounces_; }
  void setBounces(bool b) { bounces_ = b; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool e) { scrollEnabled_ = e; }
  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool s) { showsVertical_ = s; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool s) { showsHorizontal_ = s; }
  bool isPagingEnabled() const { return paging_; }
  void setPagingEnabled(bool p) { paging_ = p; }
  /// Counted for tests: the platform only flashes the bars.
  void flashScrollIndicators() { ++flashes_; }
  int flashCount() const { return flashes_; }
  bool isDragging() const { return dragging_; }
  void setDragging(bool d) { dragging_ = d; }
  bool isDecelerating() const { return decelerating_; }
  void setDecelerating(bool d) { decelerating_ = d; }
  bool isTracking() const { return dragging_; }
  std::shared_ptr<UIScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UIScrollViewDelegate> d) { delegate_ = std::move(d); }

  std::shared_ptr<UIRefreshControl> refreshControl() const { return refreshControl_; }
  void setRefreshControl(std::shared_ptr<UIRefreshControl> control);
  /// The largest offset the content allows.
  CGPoint maximumContentOffset() const;
  /// A person's drag by `delta` points of content (positive: further down or right).
  void scrollBy(CGPoint delta);
  /// A drag by `delta` that is let go with speed: it decelerates by `coast` more, then stops
  /// (did-end-decelerating).
  void fling(CGPoint delta, CGPoint coast);
  void scrollRectToVisible(const CGRect& rect, bool animated);

  std::shared_ptr<UILayoutGuide> contentLayoutGuide();
  std::shared_ptr<UILayoutGuide> frameLayoutGuide();
  void layoutSubviews() override;

 protected:
  virtual void didScroll() {}

 private:
  CGSize contentSize_;
  UIEdgeInsets contentInset_;
  bool bounces_ = true;
  bool scrollEnabled_ = true;
  bool showsVertical_ = true;
  bool showsHorizontal_ = true;
  bool paging_ = false;
  bool dragging_ = false;
  bool decelerating_ = false;
  int flashes_ = 0;
  std::weak_ptr<UIScrollViewDelegate> delegate_;
  std::shared_ptr<UIRefreshControl> refreshControl_;
  std::shared_ptr<UILayoutGuide> contentGuide_, frameGuide_;
};
