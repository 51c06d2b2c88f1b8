#pragma once

#include "platform/foundation/Environment.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIImageView.h"

#include <memory>
#include <optional>

// The logo and icon views of the application's look. Each sets its image, colours and sizes
// again at every layout pass, after the base layout.

/// How a logo view sizes an image of `imageSize` points on a main screen `screenWidth` wide.
enum class LogoSizeRule {
  /// Tall images (over 100 points) to at most half the screen and 100 high, on phones and pads
  /// only; others as they are, up to 70 % of the screen.
  halfScreen,
  /// Tall images to at most 70 % of the screen and 100 high; others as `halfScreen`.
  seventyPercent,
  /// Tall images to 100 high; others as they are.
  hundredPoint,
};
/// The size the rule gives; nothing means no size constraints.
std::optional<CGSize> logoSize(LogoSizeRule rule, CGSize imageSize, CGFloat screenWidth, UIUserInterfaceIdiom idiom);

/// One width and one height constraint of a sized view, made on first use and then updated, so
/// a layout pass that sizes again adds nothing.
class SizeConstraints {
 public:
  /// Nothing deactivates them.
  void apply(UIView& view, std::optional<CGSize> size);
  const std::shared_ptr<NSLayoutConstraint>& width() const { return width_; }
  const std::shared_ptr<NSLayoutConstraint>& height() const { return height_; }

 private:
  std::shared_ptr<NSLayoutConstraint> width_;
  std::shared_ptr<NSLayoutConstraint> height_;
};

/// The logo of the request-approval screens, sized on itself by the half-screen rule: the
/// application's logo until the screen sets another, which layout passes then keep.
class TransactionLogoImage : public UIImageView {
 public:
  using UIImageView::UIImageView;
  void layoutSubviews() override;

 private:
  SizeConstraints size_;
  std::shared_ptr<UIImage> appLogo_;
};

class TransactionCenterLogoImage : public UIImageView {
 public:
  using UIImageView::UIImageView;
  void layoutSubviews() override;

 private:
  SizeConstraints size_;
};

/// The top logo of most screens. The view itself shows nothing: `imgTop`, centred and resting on
/// its bottom edge, shows the logo by the 70 % rule. Every pass also puts back the constraints an
/// interface file tied it with: top 30, leading and trailing 0, a fixed height of 100.
class UILogoImage : public UIImageView {
 public:
  using UIImageView::UIImageView;
  void layoutSubviews() override;
  std::shared_ptr<UIImageView> imgTop = UIView::make<UIImageView>();

 protected:
  /// `image` in `imgTop`; `clips` and the content mode on `imgTop` are the lower logo's.
  void layOutLogo(const std::shared_ptr<UIImage>& image, bool lowerLogo);

 private:
  SizeConstraints size_;
  std::shared_ptr<NSLayoutConstraint> centerX_;
  std::shared_ptr<NSLayoutConstraint> bottom_;
};

/// The lower logo of the home screen: `UILogoImage` with the middle logo, clipped.
class UILogoImage2 : public UILogoImage {
 public:
  using UILogoImage::UILogoImage;
  void layoutSubviews() override;
};

/// The middle logo in `imgTop`, centred both ways by the 100-point rule.
class UILogoImage_center_home : public UIImageView {
 public:
  using UIImageView::UIImageView;
  void layoutSubviews() override;
  std::shared_ptr<UIImageView> imgTop = UIView::make<UIImageView>();

 private:
  SizeConstraints size_;
  std::shared_ptr<NSLayoutConstraint> centerX_;
  std::shared_ptr<NSLayoutConstraint> centerY_;
};

class UILogoImage_List : public UIImageView {
 public:
  using UIImageView::UIImageView;
  void layoutSubviews() override;
};

/// The forward chevron of setting rows: the enabled or the disabled artwork by `isEnabled`, from
/// the next layout pass; no image when the asset is missing.
class RightChevron : public UIImageView {
 public:
  using UIImageView::UIImageView;
  void layoutSubviews() override;
  bool isEnabled = true;
};

class UIImageViewBottomView : public UIImageView {
 public:
  using UIImageView::UIImageView;
  void layoutSubviews() override;
};

class UIImageView_Certificate : public UIImageView {
 public:
  using UIImageView::UIImageView;
  void layoutSubviews() override;
};

/// The reload icon, painted in `enableTextColor` whatever colour the artwork has.
class UIImageView_Reload : public UIImageView {
 public:
  using UIImageView::UIImageView;
  void layoutSubviews() override;
};

class UIImageView_Result : public UIImageView {
 public:
  using UIImageView::UIImageView;
  void layoutSubviews() override;
};

/// Shows what its interface file gives.
class BiometricsUIImageView : public UIImageView {
 public:
  using UIImageView::UIImageView;
};
