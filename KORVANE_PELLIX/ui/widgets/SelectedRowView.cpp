/*
 * Makes the view's backing layer a gradient and sets its colours and direction again at each
 * layout pass.
 */
#include "KORVANE_PELLIX/ui/widgets/SelectedRowView.h"

#include "platform/quartzcore/CAGradientLayer.h"

std::shared_ptr<CALayer> SelectedRowView::makeBackingLayer() const { return CAGradientLayer::make(); }

void SelectedRowView::layoutSubviews() {
  // The cast yields null for another kind of layer, which then skips the styling.
  if (auto gradient = std::dynamic_pointer_cast<CAGradientLayer>(layer())) {
    gradient->setColors({UIColor::white(1, 0.3).cgColor(), UIColor::white(1, 0.4).cgColor(),
                         UIColor::white(1, 1).cgColor(), UIColor::white(1, 0.4).cgColor(),
                         UIColor::white(1, 0.3).cgColor()});
    gradient->setLocations({0.0F, 0.3F, 0.5F, 0.7F, 1.0F});
    // Unit coordinates: left edge to right edge at mid-height.
    gradient->setStartPoint({0, 0.5});
    gradient->setEndPoint({1, 0.5});
  }
  UIView::layoutSubviews();
}
