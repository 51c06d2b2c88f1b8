#pragma once

#include "platform/quartzcore/CGGeometry.h"

#include <map>
#include <memory>
#include <optional>

class UIView;
class UILayoutGuide;

/// Solves the constraints of one view tree. Internal to the view layer: views ask it for their
/// subviews' frames in `layoutSubviews`, and `systemLayoutSizeFitting` asks it for a size.
class LayoutEngine {
 public:
  struct Result {
    std::map<const UIView*, CGRect> frames;         // in each view's superview coordinates
    std::map<const UILayoutGuide*, CGRect> guides;  // in the owning view's coordinates
  };
  /// Frames for the tree under `root`, whose own frame stays as it is.
  static Result solve(UIView& root);
  /// The size of `view` its own constraints give, pulled weakly towards `target`.
  static CGSize fittingSize(UIView& view, CGSize target, float horizontalPriority, float verticalPriority);
};
