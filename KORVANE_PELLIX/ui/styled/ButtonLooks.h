#pragma once

#include "platform/quartzcore/CGColor.h"
#include "platform/quartzcore/CGGeometry.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"

#include <memory>
#include <vector>

class UIView;

// What the styled buttons and rows share: the brand band on their own gradient layer, the touch
// spring of their background and the constraint sets they install once.

/// The band stops of the rows and buttons that use them (each class names its own).
inline const std::vector<float> kBandStops30{0, 0.3f, 0.5f, 0.7f, 1};
inline const std::vector<float> kBandStops35{0, 0.35f, 0.5f, 0.65f, 1};
inline const std::vector<float> kBandStops40{0, 0.4f, 0.5f, 0.6f, 1};

/// Paints `view`'s own gradient layer left to right with `colors` at `stops`; nothing for a view
/// whose layer is no gradient. Empty `stops` keeps the stops the layer has.
void applyBand(UIView& view, const std::vector<CGColor>& colors, const std::vector<float>& stops);

/// The 0.3-second spring (damping 1, no velocity) that takes a touched row's background to
/// `color`, from wherever it is now and letting touches through.
void springBackground(UIView& view, const UIColor& color);

/// Leading, trailing, top and bottom of `view` equal to `to`'s, not yet active.
std::vector<std::shared_ptr<NSLayoutConstraint>> edgesEqual(UIView& view, UIView& to);

/// `image` drawn as a template, so the tint paints it; the same image when it already is one
/// (so an image view given it again marks nothing), nothing for nothing.
std::shared_ptr<UIImage> templateOf(const std::shared_ptr<UIImage>& image);

/// The content rectangles of the buttons that draw their image after their title: given the
/// platform's title and image rectangles, the image ends where the title area ends...
CGRect imageAfterTitle(CGRect platformImage, const CGRect& platformTitle);
/// ...and the title starts where the image would (only when there is an image).
CGRect titleBeforeImage(CGRect platformTitle, const CGRect& platformImage, bool hasImage);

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
