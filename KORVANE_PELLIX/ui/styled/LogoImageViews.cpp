/*
 * Shows the application's logos and icons in image views that restyle themselves at each layout
 * pass. A sized logo takes one path: the image and the main screen's width go through a sizing
 * rule, and the result updates a single pair of width and height constraints. Some views size
 * themselves, others hold an inner image view and size that instead. Since passes repeat,
 * constraints are created once and kept, while images and colours are simply set again.
 */
#include "KORVANE_PELLIX/ui/styled/LogoImageViews.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/ProcessValue.h"
#include "KORVANE_PELLIX/ui/styled/ViewHelpers.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"

#include <string_view>

namespace {

// A missing image gives no size, which `SizeConstraints::apply` takes as the order to switch its
// constraints off.
std::optional<CGSize> screenSize(LogoSizeRule rule, const std::shared_ptr<UIImage>& image) {
  if (!image) return std::nullopt;
  return logoSize(rule, image->size(), UIScreen::main().bounds().size.width, UIDevice::current().userInterfaceIdiom());
}

// An edition image redrawn as a template, so the tint colour paints it; made once per process.
template <class Tag>
const std::shared_ptr<UIImage>& templateImage(std::string_view baseName) {
  // The tag type is what tells one stored image from another, so each base name needs a tag of its
  // own.
  return processValue<Tag, std::shared_ptr<UIImage>>([&] {
    auto image = editionImage(baseName);
    return image ? image->withRenderingMode(UIImageRenderingMode::alwaysTemplate) : nullptr;
  });
}
struct RefreshTag {};
struct ResultSuccessTag {};

}  // namespace

std::optional<CGSize> logoSize(LogoSizeRule rule, CGSize imageSize, CGFloat screenWidth, UIUserInterfaceIdiom idiom) {
  const CGFloat w = imageSize.width, h = imageSize.height;
  // An empty image has no usable aspect, and a zero height would divide by zero below.
  if (w <= 0 || h <= 0) return std::nullopt;
  const CGFloat r = w / h;
  // Fits a tall image into a box of `share` of the screen by 100 points, keeping its aspect. On a
  // screen 400 wide with a share of 0.5, an 800 x 200 image has r = 4; 200 is less than 400, so it
  // becomes 200 x 50. A 300 x 200 image has r = 1.5; 200 is not less than 150, so it becomes 150 x
  // 100.
  auto upTo = [&](CGFloat share) -> CGSize {
    if (screenWidth * share < r * 100) return {screenWidth * share, screenWidth * share / r};
    return {r * 100, 100};
  };
  // Shrinks only what is too wide: on a screen 400 wide the limit is 280, so 300 x 60 becomes 280
  // x 56 and 200 x 60 stays.
  auto asItIsUpTo70 = [&]() -> CGSize {
    if (w <= screenWidth * 0.7) return {w, h};
    return {screenWidth * 0.7, screenWidth * 0.7 / r};
  };
  switch (rule) {
    case LogoSizeRule::halfScreen:
      // The height is tested before the device kind, so low images get a size on every device and
      // only tall ones depend on the idiom.
      if (h <= 100) return asItIsUpTo70();
      if (idiom != UIUserInterfaceIdiom::phone && idiom != UIUserInterfaceIdiom::pad) return std::nullopt;
      return upTo(0.5);
    case LogoSizeRule::seventyPercent: return h > 100 ? upTo(0.7) : asItIsUpTo70();
    case LogoSizeRule::hundredPoint: return h > 100 ? CGSize{r * 100, 100} : CGSize{w, h};
  }
  return std::nullopt;
}

void SizeConstraints::apply(UIView& view, std::optional<CGSize> size) {
  if (!size) {
    NSLayoutConstraint::deactivate({width_, height_});
    return;
  }
  // Both constraints are made together, so testing one is enough. They stay tied to the view of
  // this first call; an instance must therefore be used with one view only.
  if (!width_) {
    width_ = view.widthAnchor().constraintEqualToConstant(size->width);
    height_ = view.heightAnchor().constraintEqualToConstant(size->height);
  }
  width_->setConstant(size->width);
  height_->setConstant(size->height);
  NSLayoutConstraint::activate({width_, height_});
}

void TransactionLogoImage::layoutSubviews() {
  UIImageView::layoutSubviews();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  // The application's logo only stands in: a logo the request gave is kept.
  if (!image() || image() == appLogo_) {
    appLogo_ = logoTopImage();
    setImage(appLogo_);
  }
  setTintColor(enableTextColor());
  setBackgroundColor(mainBackgroundColor());
  setContentMode(UIViewContentMode::scaleToFill);
  size_.apply(*this, screenSize(LogoSizeRule::halfScreen, image()));
}

void TransactionCenterLogoImage::layoutSubviews() {
  UIImageView::layoutSubviews();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setImage(logoTopImage());
  setTintColor(enableTextColor());
  setBackgroundColor(UIColor::red());
  setContentMode(UIViewContentMode::scaleAspectFit);
  // No rule applies here: the constraints take the image's own size, however large it is.
  size_.apply(*this, image() ? std::optional(image()->size()) : std::nullopt);
}

void UILogoImage::layoutSubviews() {
  UIImageView::layoutSubviews();
  setContentMode(UIViewContentMode::scaleAspectFit);
  layOutLogo(logoTopImage(), /*lowerLogo=*/false);
}

void UILogoImage::layOutLogo(const std::shared_ptr<UIImage>& image, bool lowerLogo) {
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setConstraintConstant(*this, 30, NSLayoutAttribute::top);
  setConstraintConstant(*this, 0, NSLayoutAttribute::leading);
  setConstraintConstant(*this, 0, NSLayoutAttribute::trailing);
  setFixedConstraintConstant(*this, 100, NSLayoutAttribute::height);
  if (lowerLogo) setClipsToBounds(true);
  setImage(nullptr);
  // Adding a view that is already a subview only brings it to the front, so repeating this at each
  // pass creates no duplicates.
  addSubview(imgTop);
  setBackgroundColor(UIColor::clear());
  setTintColor(enableTextColor());
  imgTop->setImage(image);
  imgTop->setTintColor(enableTextColor());
  imgTop->setTranslatesAutoresizingMaskIntoConstraints(false);
  if (lowerLogo) imgTop->setContentMode(UIViewContentMode::scaleAspectFit);
  // Without a logo the pass ends here: size constraints from an earlier pass stay as they were,
  // and the centring ones wait for the first pass that has an image.
  if (!imgTop->image()) return;
  size_.apply(*imgTop, screenSize(LogoSizeRule::seventyPercent, imgTop->image()));
  // These tie `imgTop` to this view, so they can only be activated once it has been added as a
  // subview above.
  if (!centerX_) {
    centerX_ = imgTop->centerXAnchor().constraintEqualTo(centerXAnchor());
    bottom_ = imgTop->bottomAnchor().constraintEqualTo(bottomAnchor());
    NSLayoutConstraint::activate({centerX_, bottom_});
  }
}

void UILogoImage2::layoutSubviews() {
  UIImageView::layoutSubviews();
  // The base call above skips `UILogoImage::layoutSubviews` on purpose of order: that one would
  // lay out the top logo first, and this call would then have to replace it.
  layOutLogo(logoMidImage(), /*lowerLogo=*/true);
}

void UILogoImage_center_home::layoutSubviews() {
  UIImageView::layoutSubviews();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setImage(nullptr);
  setBackgroundColor(UIColor::clear());
  setTintColor(enableTextColor());
  addSubview(imgTop);
  imgTop->setImage(logoMidImage());
  imgTop->setTintColor(enableTextColor());
  imgTop->setTranslatesAutoresizingMaskIntoConstraints(false);
  if (!imgTop->image()) return;
  size_.apply(*imgTop, screenSize(LogoSizeRule::hundredPoint, imgTop->image()));
  // Made once, after `imgTop` has joined the view; later passes change only the size.
  if (!centerX_) {
    centerX_ = imgTop->centerXAnchor().constraintEqualTo(centerXAnchor());
    centerY_ = imgTop->centerYAnchor().constraintEqualTo(centerYAnchor());
    NSLayoutConstraint::activate({centerX_, centerY_});
  }
}

void UILogoImage_List::layoutSubviews() {
  UIImageView::layoutSubviews();
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setBackgroundColor(UIColor::clear());
  // The view adds no size constraints, so the logo is fitted into whatever room the surrounding
  // layout gives.
  setImage(logoMidImage());
  setContentMode(UIViewContentMode::scaleAspectFit);
}

void RightChevron::layoutSubviews() {
  UIImageView::layoutSubviews();
  setImage(editionImage(isEnabled ? "right-chevron-enable" : "right-chevron-disable"));
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setBackgroundColor(UIColor::clear());
}

void UIImageViewBottomView::layoutSubviews() {
  UIImageView::layoutSubviews();
  setImage(logoBottomImage());
  setBackgroundColor(UIColor::clear());
}

void UIImageView_Certificate::layoutSubviews() {
  UIImageView::layoutSubviews();
  setImage(certificateBlueImage());
  setBackgroundColor(UIColor::clear());
  setTintColor(enableTextColor());
}

void UIImageView_Reload::layoutSubviews() {
  UIImageView::layoutSubviews();
  setImage(templateImage<RefreshTag>("refresh"));
  setTintColor(enableTextColor());
}

void UIImageView_Result::layoutSubviews() {
  UIImageView::layoutSubviews();
  setImage(templateImage<ResultSuccessTag>("result-success"));
  setTintColor(enableTextColor());
}
