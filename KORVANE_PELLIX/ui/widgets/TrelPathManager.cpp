/*
 * Builds a check box's outline and check marks from fractions of `size`, so the drawings scale
 * with the box. The three marks share their start point and have three points each; the flat and
 * long ones end in `finishLongArm`. For the square, each mark passes through `fitToSquare` once,
 * after its last point.
 */
#include "KORVANE_PELLIX/ui/widgets/TrelPathManager.h"

namespace {
// The check marks' corners as fractions of the side, kept as the divisors they were drawn with.
constexpr CGFloat kStartX = 3.1578, kStartY = 2.0;
constexpr CGFloat kBottomX = 2.0618, kBottomY = 1.57894;
constexpr CGFloat kTipX = 1.3953, kTipY = 2.7272;
constexpr CGFloat kCircleLongX = 1.1553, kCircleLongY = 5.9272;
constexpr CGFloat kSquareLongX = 1.2053, kSquareLongY = 4.5272;
}  // namespace

std::shared_ptr<UIBezierPath> TrelPathManager::boxPath() const {
  const CGFloat s = size, w = lineWidth;
  if (isSquare()) {
    // The angle is a full turn and a quarter, which swings the square to negative x, and the shift
    // brings it back. With s = 20 and w = 2, x runs −18…0 and then 1…19, and y runs 0…18 and then
    // 1…19.
    auto path = UIBezierPath::roundedRect({0, 0, s - w, s - w}, cornerRadius);
    path->apply(CGAffineTransform::makeRotation(7.853981633974483));
    path->apply(CGAffineTransform::makeTranslation(s - w / 2, w / 2));
    return path;
  }
  return UIBezierPath::arc({s / 2, s / 2}, (s - w) / 2, -0.7853981633974483, 5.497787143782138, /*clockwise=*/true);
}

std::shared_ptr<UIBezierPath> TrelPathManager::checkMarkPath() const {
  const CGFloat s = size;
  auto path = UIBezierPath::make();
  path->move({s / kStartX, s / kStartY});
  path->addLine({s / kBottomX, s / kBottomY});
  path->addLine({s / kTipX, s / kTipY});
  if (isSquare()) fitToSquare(*path);
  return path;
}

std::shared_ptr<UIBezierPath> TrelPathManager::flatCheckMarkPath() const {
  const CGFloat s = size;
  auto path = UIBezierPath::make();
  path->move({s / kStartX, s / kStartY});
  path->addLine({s / kTipX, s / kTipY});
  finishLongArm(*path);
  return path;
}

std::shared_ptr<UIBezierPath> TrelPathManager::longCheckMarkPath() const {
  const CGFloat s = size;
  auto path = UIBezierPath::make();
  path->move({s / kStartX, s / kStartY});
  path->addLine({s / kBottomX, s / kBottomY});
  finishLongArm(*path);
  return path;
}

void TrelPathManager::finishLongArm(UIBezierPath& path) const {
  const CGFloat s = size;
  if (isSquare()) {
    path.addLine({s / kSquareLongX, s / kSquareLongY});
    fitToSquare(path);
  } else {
    path.addLine({s / kCircleLongX, s / kCircleLongY});
  }
}

void TrelPathManager::fitToSquare(UIBezierPath& path) const {
  // Scaling comes first, so the centre stays put: for size 20, 10 becomes 15 and then 10 again.
  path.apply(CGAffineTransform::makeScale(1.5, 1.5));
  path.apply(CGAffineTransform::makeTranslation(-size / 4, -size / 4));
}
