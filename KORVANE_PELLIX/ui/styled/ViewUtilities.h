#pragma once

#include "platform/quartzcore/CGGeometry.h"
#include "platform/uikit/UIColor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class UIBarButtonItem;
class UIImage;
class UINavigationBar;
class UITextField;
class UIView;
class UIViewController;

// Small extensions several screens share.

/// The postal address the owner edits: each part stored upper-cased by the platform's own
/// mapping, the same in every locale (diacritics kept: "ố" becomes "Ố").
struct Address {
  Address(const std::string& street, const std::string& province, const std::string& district, const std::string& ward);
  std::string street;
  std::string province;
  std::string district;
  std::string ward;
};

/// The title text attributes become exactly: the brand colour, "Roboto-Medium" 16 (the medium
/// system font when it is missing), no underline.
void applyTitleStyle(UINavigationBar& self);
/// A bar of the enable colour: its title as `applyTitleStyle` gives it, its back image and bar
/// buttons in the brand colour too (their images drawn as templates, and their titles as well,
/// which a bar button otherwise draws in the platform's link blue), then the items shown again.
void applyDarkBarLook(UINavigationBar& self);
/// The back item of a bar of the background colour titled "button.title.back", the title in the
/// enable colour of its back image.
void showBackTitle(UIBarButtonItem& self);

/// The last nine characters (as a person sees them) of the field's text; nothing without a text
/// or for a text of fewer than nine, where the phone screen stops without sending anything.
std::optional<std::string> lastNineCharacters(const UITextField& self);

/// Whether `self`, or any view below it, is a scroll view being dragged or decelerating.
bool isScrolling(const UIView& self);

/// `message` + ". " + the try-again text + " " + `seconds` + " " + the seconds text, as a
/// three-second toast at the bottom of `controller`'s view. Any thread: queued on the main
/// queue (also from there); nothing when the screen is gone by then.
void showRetryAfterToast(const std::string& message, int64_t seconds, UIViewController& controller);

/// Whether `self` is the edition's "camera-plus" placeholder (false when there is none).
bool isCameraPlusPlaceholder(const UIImage& self);

/// `self` painted in `color` where it is opaque, same size and scale; `self` itself when it has
/// no bitmap or no image context opens.
std::shared_ptr<const UIImage> tinted(const UIImage& self, const UIColor& color);

/// `self` with an outline of `width` points in `color`: the tinted image stamped around it every
/// `angleStep` degrees (10 for 0; a negative step counts as positive, a negative width stamps
/// on the opposite side) with `self` on top, in a context `width` larger on every side.
/// `completion` gets true and the image; it is not called when `self` or its tinted form has no
/// bitmap or no context opens. While it runs, the outline's context is still the current one.
void outlined(const UIImage& self, const UIColor& color, CGFloat width, CGFloat angleStep,
              const std::function<void(bool, std::shared_ptr<UIImage>)>& completion);
