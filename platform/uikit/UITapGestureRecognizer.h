/*
 * Declares a tap recogniser whose touch overrides share two values: the number of taps needed, and
 * the start point, which touchesBegan must store before touchesMoved can measure against it.
 */
#pragma once

#include "platform/uikit/UIGestureRecognizer.h"

/// Recognises a short touch that stays within 10 pt of where it began.
class UITapGestureRecognizer : public UIGestureRecognizer {
 public:
  std::string className() const override { return "UITapGestureRecognizer"; }
  int numberOfTapsRequired() const { return taps_; }
  void setNumberOfTapsRequired(int n) { taps_ = n; }
  int numberOfTouchesRequired() const { return 1; }
  void touchesBegan(const UITouches& touches) override;
  void touchesMoved(const UITouches& touches) override;
  void touchesEnded(const UITouches& touches) override;
  void touchesCancelled(const UITouches& touches) override;

 private:
  int taps_ = 1;
  CGPoint start_;
};
