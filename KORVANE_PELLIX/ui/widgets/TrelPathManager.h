#pragma once

#include "KORVANE_PELLIX/ui/widgets/TrelCheckBox.h"
#include "platform/uikit/UIBezierPath.h"

#include <memory>

/// The outline and the three check marks of a check box of side `size`, in the box's own
/// coordinates (y down). Each call gives a new path.
class TrelPathManager {
 public:
  CGFloat size = 0;
  CGFloat lineWidth = 0;
  CGFloat cornerRadius = 0;
  TrelCheckBox::BoxType boxType = TrelCheckBox::BoxType::circle;

  /// A square (rounded by `cornerRadius`) or a circle, inset by half the line width so its
  /// stroke stays inside; a stroke along it starts a quarter of the way round.
  std::shared_ptr<UIBezierPath> boxPath() const;
  std::shared_ptr<UIBezierPath> checkMarkPath() const;
  /// Two segments running almost in one direction.
  std::shared_ptr<UIBezierPath> flatCheckMarkPath() const;
  /// The normal mark with a long second arm.
  std::shared_ptr<UIBezierPath> longCheckMarkPath() const;

 private:
  bool isSquare() const { return boxType == TrelCheckBox::BoxType::square; }
  /// The third point of the flat and long marks, and the square's transform.
  void finishLongArm(UIBezierPath& path) const;
  /// Scaled by 1.5 about the origin and moved by (−s/4, −s/4): the mark grown for the square.
  void fitToSquare(UIBezierPath& path) const;
};
