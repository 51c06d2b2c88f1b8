#pragma once

#include "platform/quartzcore/CGColor.h"
#include "platform/uikit/UIGeometry.h"

#include <optional>
#include <string>

/// A colour as a value, compared by its components. A named colour from the asset catalogue can
/// carry a dark variant, chosen by the trait's style when it is resolved.
class UIColor {
 public:
  UIColor() = default;
  UIColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) : light_{red, green, blue, alpha} {}
  static UIColor white(CGFloat white, CGFloat alpha) { return UIColor(white, white, white, alpha); }
  static UIColor fromCGColor(const CGColor& c) { return UIColor(c.red, c.green, c.blue, c.alpha); }
  static UIColor dynamic(const CGColor& light, const CGColor& dark);
  /// From the asset catalogue ("Assets/Colors.json" in the bundle); nothing for an unknown name.
  static std::optional<UIColor> named(const std::string& name);

  static UIColor black() { return {0, 0, 0, 1}; }
  static UIColor white() { return {1, 1, 1, 1}; }
  static UIColor clear() { return {0, 0, 0, 0}; }
  static UIColor red() { return {1, 0, 0, 1}; }
  static UIColor green() { return {0, 1, 0, 1}; }
  static UIColor blue() { return {0, 0, 1, 1}; }
  static UIColor cyan() { return {0, 1, 1, 1}; }
  static UIColor yellow() { return {1, 1, 0, 1}; }
  static UIColor orange() { return {1, 0.5, 0, 1}; }
  static UIColor gray() { return {0.5, 0.5, 0.5, 1}; }
  static UIColor lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
  static UIColor darkGray() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
  static UIColor systemRed() { return dynamic({1, 59 / 255.0, 48 / 255.0, 1}, {1, 69 / 255.0, 58 / 255.0, 1}); }
  static UIColor systemBlue() { return dynamic({0, 122 / 255.0, 1, 1}, {10 / 255.0, 132 / 255.0, 1, 1}); }
  static UIColor systemGreen() {
    return dynamic({52 / 255.0, 199 / 255.0, 89 / 255.0, 1}, {48 / 255.0, 209 / 255.0, 88 / 255.0, 1});
  }
  static UIColor systemGray() { return {142 / 255.0, 142 / 255.0, 147 / 255.0, 1}; }
  static UIColor systemBackground() { return dynamic({1, 1, 1, 1}, {0, 0, 0, 1}); }
  static UIColor label() { return dynamic({0, 0, 0, 1}, {1, 1, 1, 1}); }

  UIColor withAlphaComponent(CGFloat alpha) const;
  /// The colour for `traits`' style.
  UIColor resolvedColor(const UITraitCollection& traits) const;
  /// The light (or only) variant; resolve first for the dark one.
  CGColor cgColor() const { return light_; }
  bool getRed(CGFloat* r, CGFloat* g, CGFloat* b, CGFloat* a) const;
  bool isDynamic() const { return dark_.has_value(); }

  bool operator==(const UIColor&) const = default;

 private:
  CGColor light_{0, 0, 0, 1};
  std::optional<CGColor> dark_;
};
