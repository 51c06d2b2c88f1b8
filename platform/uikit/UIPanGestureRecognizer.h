#pragma once

#include "platform/uikit/UIGestureRecognizer.h"

/// Begins once the touch has moved 10 pt, then reports changes until it lifts.
class UIPanGestureRecognizer : public UIGestureRecognizer {
 public:
  std::string className() const override { return "UIPanGestureRecognizer"; }
  int minimumNumberOfTouches() const { return minTouches_; }
  void setMinimumNumberOfTouches(int n) { minTouches_ = n; }
  int maximumNumberOfTouches() const { return maxTouches_; }
  void setMaximumNumberOfTouches(int n) { maxTouches_ = n; }
  /// Movement since the start (or the last `setTranslation`), in `view`'s coordinates.
  CGPoint translation(const UIView* in) const;
  void setTranslation(CGPoint translation, const UIView* in);
  CGPoint velocity(const UIView* in) const;
  void touchesBegan(const UITouches& touches) override;
  void touchesMoved(const UITouches& touches) override;
  void touchesEnded(const UITouches& touches) override;
  void touchesCancelled(const UITouches& touches) override;

 private:
  int minTouches_ = 1;
  int maxTouches_ = 1000;
  CGPoint start_;
  CGPoint previous_;
  double previousTime_ = 0;
  CGPoint velocity_;
};
