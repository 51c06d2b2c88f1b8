#pragma once

#include "platform/quartzcore/CGGeometry.h"
#include "platform/uikit/NSLayoutConstraint.h"

#include <memory>
#include <vector>

class UIView;

/// Clears the layer's shadow and its corner rounding: offset zero, clear shadow colour, corner
/// radius 0, shadow radius 0, shadow opacity 0.
void removeShadow(UIView& self);

/// The brand card's look: the brand background and a soft light-grey shadow evenly on all four
/// sides (offset zero, radius 5) along the current bounds, rasterised at the main screen's scale.
void applyPanelShadow(UIView& self);

/// The constraints held by `self`, then by its superview and so on up to the root, keeping
/// those whose first or second item is `self`.
std::vector<std::shared_ptr<NSLayoutConstraint>> allConstraints(UIView& self);
/// Those of `allConstraints` with `self` as first item on `attribute`. (Inside a view class,
/// call it as `::constraints`: the member `UIView::constraints()` hides it.)
std::vector<std::shared_ptr<NSLayoutConstraint>> constraints(UIView& self, NSLayoutAttribute forAttribute);
/// Sets the constant of every constraint of `constraints(self, attribute)`.
void setConstraintConstant(UIView& self, CGFloat constant, NSLayoutAttribute forAttribute);
/// Sets the constant of every fixed size or position of `self` on `attribute`: the constraints of
/// `allConstraints` on that first attribute that are equalities without a second attribute.
void setFixedConstraintConstant(UIView& self, CGFloat constant, NSLayoutAttribute forAttribute);

/// Centres `self` in `container` with 20 points at either side. `self` must already be a
/// subview of `container` and not translate its autoresizing mask (the caller does both).
void centerWithSideMargins(UIView& self, UIView& container);
