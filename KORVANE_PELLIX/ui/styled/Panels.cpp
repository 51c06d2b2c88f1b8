/*
 * Panels whose looks are applied in code, from two kinds of hook: some at loading in awakeFromNib,
 * others in layoutSubviews. The gradient views replace their backing layer through
 * makeBackingLayer and reach it again through gradientOf. GradientView keeps its settings in
 * fields, and its setters and trait changes push them to the layer through the update methods;
 * CustomUIView and InboxView write the whole gradient in their layout pass.
 */
#include "KORVANE_PELLIX/ui/styled/Panels.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/ViewHelpers.h"
#include "platform/quartzcore/CAGradientLayer.h"

namespace {

// Borrows the view's own layer, which the view keeps owning. The result is null when that layer is
// not a gradient, so callers test it before use.
CAGradientLayer* gradientOf(const UIView& view) { return dynamic_cast<CAGradientLayer*>(view.layer().get()); }

}  // namespace

// As the backing layer, the gradient follows the view's bounds without a sublayer frame to
// maintain.
std::shared_ptr<CALayer> GradientView::makeBackingLayer() const { return CAGradientLayer::make(); }

void GradientView::setStartColor(const UIColor& color) {
  startColor_ = color;
  updateColors();
}

void GradientView::setEndColor(const UIColor& color) {
  endColor_ = color;
  updateColors();
}

void GradientView::setStartLocation(double location) {
  startLocation_ = location;
  updateLocations();
}

void GradientView::setEndLocation(double location) {
  endLocation_ = location;
  updateLocations();
}

void GradientView::setHorizontalMode(bool horizontal) {
  horizontalMode_ = horizontal;
  updatePoints();
}

void GradientView::setDiagonalMode(bool diagonal) {
  diagonalMode_ = diagonal;
  updatePoints();
}

// Points are in unit coordinates, (0, 0) being the top left on iOS. Both flags count together:
// diagonal alone runs from top left to bottom right, while diagonal with horizontal runs from (1,
// 0), top right, to (0, 1), bottom left.
void GradientView::updatePoints() {
  auto* gradient = gradientOf(*this);
  if (!gradient) return;
  if (horizontalMode_) {
    gradient->setStartPoint(diagonalMode_ ? CGPoint{1, 0} : CGPoint{0, 0.5});
    gradient->setEndPoint(diagonalMode_ ? CGPoint{0, 1} : CGPoint{1, 0.5});
  } else {
    gradient->setStartPoint(diagonalMode_ ? CGPoint{0, 0} : CGPoint{0.5, 0});
    gradient->setEndPoint(diagonalMode_ ? CGPoint{1, 1} : CGPoint{0.5, 1});
  }
}

void GradientView::updateLocations() {
  // Passed as given: a start after the end is not reordered.
  if (auto* gradient = gradientOf(*this)) gradient->setLocations({float(startLocation_), float(endLocation_)});
}

// A CGColor is fixed when taken, so an adaptive colour has to be converted again after a trait
// change.
void GradientView::updateColors() {
  if (auto* gradient = gradientOf(*this)) gradient->setColors({startColor_.cgColor(), endColor_.cgColor()});
}

void GradientView::traitCollectionDidChange(const std::optional<UITraitCollection>& previous) {
  UIView::traitCollectionDidChange(previous);
  updatePoints();
  updateLocations();
  updateColors();
}

// The three colours start equal, so the view looks plain until a host assigns others. They are
// stored already resolved, and a new value shows at the next layout pass.
CustomUIView::CustomUIView(UIFactoryKey key)
    : UIView(key),
      left_color(mainBackgroundColor().cgColor()),
      mid_color(mainBackgroundColor().cgColor()),
      right_color(mainBackgroundColor().cgColor()) {}

std::shared_ptr<CALayer> CustomUIView::makeBackingLayer() const { return CAGradientLayer::make(); }

void CustomUIView::layoutSubviews() {
  if (auto* gradient = gradientOf(*this)) {
    gradient->setColors({left_color, mid_color, right_color});
    gradient->setStartPoint({0, 0});
    gradient->setEndPoint({1, 0});
    gradient->setLocations({0, 0.5f, 1});
  }
  UIView::layoutSubviews();
  setClipsToBounds(true);
}

std::shared_ptr<CALayer> InboxView::makeBackingLayer() const { return CAGradientLayer::make(); }

void InboxView::layoutSubviews() {
  setBackgroundColor(mainBackgroundColor());
  if (auto* gradient = gradientOf(*this)) {
    gradient->setColors(backgroundFadeColors());
    gradient->setStartPoint({0, 0.5});
    // Stops pair with the colours by position, so changing how many backgroundFadeColors() returns
    // means changing this list too.
    gradient->setLocations({0, 0.3f, 0.5f, 0.7f, 1});
    gradient->setEndPoint({1, 0.5});
  }
  UIView::layoutSubviews();
  setClipsToBounds(true);
}

void SupportView::layoutSubviews() {
  UIView::layoutSubviews();
  setBackgroundColor(mainBackgroundColor());
  layer()->setBorderColor(enableTextColor().cgColor());
  layer()->setBorderWidth(2);
  layer()->setCornerRadius(8);
  setTranslatesAutoresizingMaskIntoConstraints(false);
}

void Shadow_UIView::layoutSubviews() {
  UIView::layoutSubviews();
  applyPanelShadow(*this);
}

void BottomUIView::layoutSubviews() {
  setBackgroundColor(navBarColor());
  setTintColor(navBarColor());
}

void UIViewSafeArea::awakeFromNib() {
  UIView::awakeFromNib();
  setBackgroundColor(UIColor::black());
  // Adaptive colours in this view and its subviews resolve to their light variants, whatever the
  // system setting.
  setOverrideUserInterfaceStyle(UIUserInterfaceStyle::light);
}

void CustomUIScrollView::awakeFromNib() {
  UIScrollView::awakeFromNib();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setBackgroundColor(UIColor::clear());
}

void PlaceView::awakeFromNib() {
  UIView::awakeFromNib();
  setBackgroundColor(mainBackgroundColor());
  setTintColor(enableTextColor());
}

void UICustomTextView::layoutSubviews() {
  UITextView::layoutSubviews();
  setTextColor(enableTextColor());
  setBackgroundColor(UIColor::clear());
  setTextAlignment(NSTextAlignment::center);
}
