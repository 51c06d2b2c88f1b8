/*
 * Rounds chosen corners of a view through a shape mask on its layer, built from the bounds at the
 * time of the call.
 */
#include "KORVANE_PELLIX/ui/styled/ViewCorners.h"

#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/uikit/UIBezierPath.h"
#include "platform/uikit/UIView.h"

void roundCorners(UIView& self, unsigned corners, CGFloat radius) {
  auto mask = CAShapeLayer::make();
  mask->setPath(UIBezierPath::roundedRect(self.bounds(), corners, CGSize{radius, radius})->cgPath());
  self.layer()->setMask(mask);
}
