#pragma once

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/infrastructure/BrandBand.h"
#include "platform/quartzcore/CGColor.h"
#include "platform/quartzcore/CGGeometry.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"

#include <memory>
#include <vector>

class UIView;

// What the styled buttons and rows share: the brand band on their own gradient layer, the touch
// spring of their background and the constraint sets they install once.

/// The 0.3-second spring (damping 1, no velocity) that takes a touched row's background to
/// `color`, from wherever it is now and letting touches through.
void springBackground(UIView& view, const UIColor& color);

/// Leading, trailing, top and bottom of `view` equal to `to`'s, not yet active.
std::vector<std::shared_ptr<NSLayoutConstraint>> edgesEqual(UIView& view, UIView& to);

/// `image` drawn as a template, so the tint paints it; the same image when it already is one
/// (so an image view given it again marks nothing), nothing for nothing.
std::shared_ptr<UIImage> templateOf(const std::shared_ptr<UIImage>& image);

/// The template form of an image that changes rarely, made once per source image: an image view
/// given `of(source)` at every pass gets the same object, so it marks nothing.
class TemplateImage {
 public:
  const std::shared_ptr<UIImage>& of(const std::shared_ptr<UIImage>& source);

 private:
  std::shared_ptr<UIImage> source_;
  std::shared_ptr<UIImage> template_;
};

/// `enableTextColor` at alpha 1, 0.9, 0.8, 0.9, 1: the band of the count badges.
std::vector<CGColor> countBadgeBandColors();

/// A button over its own gradient layer whose background is the highlight colour while it is
/// highlighted (or selected), the brand colour otherwise, whatever else set it before.
class HighlightingButton : public UIButton {
 public:
  using UIButton::UIButton;
  std::shared_ptr<CALayer> makeBackingLayer() const override;
  void setHighlighted(bool highlighted) override;
  void setSelected(bool selected) override;
};

/// A highlighting row that also springs its background to `highlightBackgroundColor` and back to
/// `defaultBackgroundColor` when a screen binds `handleTouchDown` and `handleTouchUp` to its
/// touches, and draws a set image after its title.
class SpringRowButton : public HighlightingButton {
 public:
  using HighlightingButton::HighlightingButton;
  CGRect imageRect(const CGRect& contentRect) const override;
  CGRect titleRect(const CGRect& contentRect) const override;
  void handleTouchDown();
  void handleTouchUp();

  UIColor highlightBackgroundColor = highlightColor();
  UIColor defaultBackgroundColor = mainBackgroundColor();
};
