#pragma once

#include "platform/quartzcore/CGGeometry.h"

#include <memory>

/// The phone's screen: 390 × 844 points at scale 3 unless a test sets otherwise.
class UIScreen {
 public:
  static UIScreen& main();
  CGRect bounds() const { return bounds_; }
  void setBounds(CGRect b) { bounds_ = b; }
  CGFloat scale() const { return scale_; }
  void setScale(CGFloat s) { scale_ = s; }
  CGFloat nativeScale() const { return scale_; }

 private:
  CGRect bounds_{0, 0, 390, 844};
  CGFloat scale_ = 3;
};
