/*
 * Sets and clears layer shadows, and finds, edits or adds a view's layout constraints. The lookups
 * and setters all start from `allConstraints` and filter its result. The setters change constants
 * on the live constraint objects, so nothing has to be removed or activated again.
 */
#include "KORVANE_PELLIX/ui/styled/ViewHelpers.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "platform/quartzcore/CGPath.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"

void removeShadow(UIView& self) {
  auto& layer = *self.layer();
  layer.setShadowOffset(CGSize{0, 0});
  layer.setShadowColor(UIColor::clear().cgColor());
  layer.setCornerRadius(0);
  layer.setShadowRadius(0);
  layer.setShadowOpacity(0);
}

void applyPanelShadow(UIView& self) {
  self.setBackgroundColor(mainBackgroundColor());
  auto& layer = *self.layer();
  layer.setShadowColor(UIColor::lightGray().cgColor());
  layer.setShadowOpacity(1);
  layer.setShadowOffset(CGSize{0, 0});
  layer.setShadowRadius(5);
  // The path is a snapshot: after a resize the shadow keeps the old outline until this function
  // runs again.
  layer.setShadowPath(CGPath::rect(self.bounds()));
  layer.setShouldRasterize(true);
  // Without this a rasterised layer is cached at scale 1 and looks blurred on a screen of higher
  // density.
  layer.setRasterizationScale(UIScreen::main().scale());
}

std::vector<std::shared_ptr<NSLayoutConstraint>> allConstraints(UIView& self) {
  std::vector<std::shared_ptr<NSLayoutConstraint>> out;
  auto collect = [&](const UIView& holder) {
    for (const auto& constraint : holder.constraints())
      if (constraint->firstItem().get() == &self || constraint->secondItem().get() == &self) out.push_back(constraint);
  };
  collect(self);
  // A constraint between two views is held by a common ancestor, so those tying `self` to a
  // sibling are found only by climbing.
  for (auto view = self.superview(); view; view = view->superview()) collect(*view);
  return out;
}

std::vector<std::shared_ptr<NSLayoutConstraint>> constraints(UIView& self, NSLayoutAttribute forAttribute) {
  std::vector<std::shared_ptr<NSLayoutConstraint>> out;
  for (auto& constraint : allConstraints(self))
    if (constraint->firstAttribute() == forAttribute && constraint->firstItem().get() == &self)
      out.push_back(std::move(constraint));
  return out;
}

void setConstraintConstant(UIView& self, CGFloat constant, NSLayoutAttribute forAttribute) {
  for (const auto& constraint : constraints(self, forAttribute)) constraint->setConstant(constant);
}

void setFixedConstraintConstant(UIView& self, CGFloat constant, NSLayoutAttribute forAttribute) {
  // For `height`, `height == 44` gets the new constant, while `height >= 44` and `height ==
  // other.height + 4` stay as they are.
  for (const auto& constraint : allConstraints(self))
    if (constraint->firstAttribute() == forAttribute && constraint->relation() == NSLayoutRelation::equal &&
        constraint->secondAttribute() == NSLayoutAttribute::notAnAttribute)
      constraint->setConstant(constant);
}

void centerWithSideMargins(UIView& self, UIView& container) {
  // The trailing constant is negative because it moves left from the container's edge: in a
  // container 320 wide, `self` runs from 20 to 300, which agrees with the centre constraint.
  NSLayoutConstraint::activate({
      self.leadingAnchor().constraintEqualTo(container.leadingAnchor(), 20),
      self.trailingAnchor().constraintEqualTo(container.trailingAnchor(), -20),
      self.centerXAnchor().constraintEqualTo(container.centerXAnchor()),
      self.centerYAnchor().constraintEqualTo(container.centerYAnchor()),
  });
}
