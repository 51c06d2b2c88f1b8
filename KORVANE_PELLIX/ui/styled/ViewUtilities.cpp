/*
 * Gives screens common helpers for upper-cased addresses, navigation bar colours, field text,
 * scroll detection, toasts and image effects. The two bar-button functions share one
 * title-colouring helper, and the dark look also applies the title style. `outlined` builds on
 * `tinted`: it stamps the tinted copy around the original. Both open an image context and close it
 * before they return. Only the toast defers its work to the main queue.
 */
#include "KORVANE_PELLIX/ui/styled/ViewUtilities.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <cmath>
#include <numbers>

Address::Address(const std::string& street, const std::string& province, const std::string& district,
                 const std::string& ward)
    : street(uppercased(street)),
      province(uppercased(province)),
      district(uppercased(district)),
      ward(uppercased(ward)) {}

void applyTitleStyle(UINavigationBar& self) {
  self.setTitleTextAttributes({{NSAttributedStringKeys::foregroundColor, mainBackgroundColor()},
                               {NSAttributedStringKeys::font, appFont(AppFontKind::medium, 16)},
                               {NSAttributedStringKeys::underlineStyle, NSUnderlineStyle::none}});
}

namespace {
// A bar button's title is otherwise drawn in the platform's link blue, whatever its image's colour.
void colourBarButtonTitle(UIBarButtonItem& button, const UIColor& colour) {
  // The cast yields null for a missing view as well as for one that is not a `UIButton`, so both
  // are skipped. A custom view keeps the colours its supplier gave it.
  if (auto shown = std::dynamic_pointer_cast<UIButton>(button.view()); shown && !button.customView())
    shown->setTitleColor(colour, UIControlStateNormal);
}
}  // namespace

void applyDarkBarLook(UINavigationBar& self) {
  const UIColor& text = mainBackgroundColor();
  self.setTintColor(text);
  applyTitleStyle(self);
  for (const auto& item : self.items())
    for (const auto* side : {&item->leftBarButtonItems(), &item->rightBarButtonItems()})
      for (const auto& button : *side) {
        colourBarButtonTitle(*button, text);
        // Drawn in its own colours, the brand-blue back arrow would vanish into the bar.
        if (auto image = button->image(); image && image->renderingMode() != UIImageRenderingMode::alwaysTemplate)
          button->setImage(image->withRenderingMode(UIImageRenderingMode::alwaysTemplate));
      }
  // Stays after the loop: the buttons are changed through the item objects, not through the bar,
  // so the bar has to be told once they are final.
  self.itemsDidChange();
}

void showBackTitle(UIBarButtonItem& self) {
  self.setTitle(localizedText("button.title.back"));
  colourBarButtonTitle(self, enableTextColor());
}

std::optional<std::string> lastNineCharacters(const UITextField& self) {
  const std::string& text = self.text();
  // Exactly nine characters pass and come back whole; eight give nothing. Comparing `text.size()`
  // instead would count UTF-8 bytes and let a shorter accented text through.
  if (characters(text).size() < 9) return std::nullopt;
  return suffix(text, 9);
}

bool isScrolling(const UIView& self) {
  // A scroll view at rest does not end the search: the loop below still looks inside it for a
  // nested one that is moving.
  if (auto* scroll = dynamic_cast<const UIScrollView*>(&self);
      scroll && (scroll->isDragging() || scroll->isDecelerating()))
    return true;
  for (const auto& sub : self.subviews())
    if (isScrolling(*sub)) return true;
  return false;
}

void showRetryAfterToast(const std::string& message, int64_t seconds, UIViewController& controller) {
  // The text and number are copied because the caller's references may be gone when the queue runs
  // this. The weak reference keeps a waiting toast from holding a closed screen alive.
  onMain(weakSelf(&controller), [message, seconds](UIViewController& screen) {
    const std::string text = message + ". " + localizedText("result.remaning.try.after") + " " +
                             std::to_string(seconds) + " " + localizedText("placeholder.otp.code.expire2");
    makeToast(*screen.view(), text, HRToastConfig{});
  })();
}

bool isCameraPlusPlaceholder(const UIImage& self) {
  auto placeholder = editionImage("camera-plus");
  if (!placeholder) return false;
  // Matches the same object or another image around the same bitmap. The null test stops two
  // images that both lack a bitmap from counting as equal.
  return &self == placeholder.get() || (self.cgImage() && self.cgImage() == placeholder->cgImage());
}

// The phone draws bitmaps bottom row first and so flips its image contexts before drawing one;
// our contexts draw them top row first, so the images come out upright without the flip.

std::shared_ptr<const UIImage> tinted(const UIImage& self, const UIColor& color) {
  const CGSize size = self.size();
  UIGraphicsBeginImageContextWithOptions(size, false, self.scale());
  std::shared_ptr<const UIImage> result;
  if (auto context = UIGraphicsGetCurrentContext(); context && self.cgImage()) {
    context->saveGState();
    context->setFillColor(color.cgColor());
    const CGRect rect{0, 0, size.width, size.height};
    // The bitmap itself acts as the clip mask, so the fill follows the image's shape; limiting the
    // fill to `rect` alone would paint a solid rectangle.
    context->clip(rect, self.cgImage());
    context->fill(rect);
    context->restoreGState();
    result = UIGraphicsGetImageFromCurrentImageContext();
  }
  UIGraphicsEndImageContext();
  // `shared_from_this` requires that `self` is already owned by a `shared_ptr`; for an image on
  // the stack it throws.
  if (!result) result = self.shared_from_this();
  return result;
}

void outlined(const UIImage& self, const UIColor& color, CGFloat width, CGFloat angleStep,
              const std::function<void(bool, std::shared_ptr<UIImage>)>& completion) {
  log("starting....", LogLevel::debug);
  if (!self.cgImage()) return;
  auto stamp = tinted(self, color);
  if (!stamp->cgImage()) return;
  const CGSize size = self.size();
  // Shifting by `width` leaves room for the outline on each side. `integral` rounds outwards to
  // whole points: with width 1.5 and an image 20 wide, 1.5 to 21.5 becomes 1 to 22.
  const CGRect rect = CGRect{width, width, size.width, size.height}.integral();
  UIGraphicsBeginImageContextWithOptions({size.width + 2 * width, size.height + 2 * width}, false, self.scale());
  auto context = UIGraphicsGetCurrentContext();
  if (!context) {
    UIGraphicsEndImageContext();
    return;
  }
  context->setInterpolationQuality(CGInterpolationQuality::high);
  // The loop below ends only with a positive step: 0 would never advance and a negative one would
  // never reach 360. A step of 90 gives four stamps, the default 10 gives 36.
  const CGFloat step = angleStep == 0 ? 10 : std::abs(angleStep);
  // Adding pi flips the sign of both cosine and sine: for width -2 the first stamp, at angle 0,
  // moves 2 points left instead of right.
  const CGFloat direction = width < 0 ? std::numbers::pi : 0;
  const CGFloat reach = std::abs(width);
  for (CGFloat angle = 0; angle < 360; angle += step) {
    const CGFloat theta = angle * std::numbers::pi / 180 + direction;
    context->draw(stamp->cgImage(), rect.offsetBy(reach * std::cos(theta), reach * std::sin(theta)));
  }
  // Drawn after the stamps, so the original covers their middle and the colour shows around its
  // edge.
  context->draw(self.cgImage(), rect);
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  log("finished", LogLevel::debug);
  // Runs before `outlined` returns. A callback that opens an image context of its own must close
  // it, or the call below would end that one instead.
  if (completion) completion(true, image);
  UIGraphicsEndImageContext();
}
