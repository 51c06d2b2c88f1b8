#pragma once

#include "platform/quartzcore/CGGeometry.h"

#include <map>
#include <memory>
#include <optional>

class UIView;
class UILayoutGuide;

/// Solves the constraints of one view tree. Internal to the view layer: views ask it for their
/// subviews' frames in `layoutSubviews`, and `systemLayoutSizeFitting` asks it for a size.
///
/// An engine is kept per tree root between passes. Each `update` compares what the tree asks
/// for now (constraints, frames of views that keep theirs, intrinsic sizes, insets, scroll
/// offsets) with what the solver holds and gives the solver only the differences: additions,
/// removals and new constants. Intrinsic sizes are asked again only of views that invalidated
/// theirs. Text that wraps is measured again at its solved width, and the solve repeated, until
/// the heights hold still; safe-area insets likewise follow the solved frames.
class LayoutEngine {
 public:
  struct Result {
    std::map<const UIView*, CGRect> frames;         // in each view's superview coordinates
    std::map<const UILayoutGuide*, CGRect> guides;  // in the owning view's coordinates
    std::map<const UIView*, CGSize> contentSizes;   // scroll views whose content constraints define it
  };

  explicit LayoutEngine(UIView& root);
  ~LayoutEngine();
  LayoutEngine(const LayoutEngine&) = delete;
  LayoutEngine& operator=(const LayoutEngine&) = delete;

  /// Brings the solver up to date with the tree; the root's own frame stays as it is.
  const Result& update();
  const Result& result() const;

  /// The size of `view` its own constraints give, pulled towards `target` at the priorities.
  static CGSize fittingSize(UIView& view, CGSize target, float horizontalPriority, float verticalPriority);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
