#pragma once

#include "platform/quartzcore/CGGeometry.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIGeometry.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class UIImage;
class UINibObject;
class UIView;

/// What an interface file says about one object: its attributes by name, in file order, and the
/// name of its class in the file. Handed to `initWithCoder`; the coder applies the attributes once,
/// through the class's attribute table (`UIClassRegistry`), the first time a class asks (or the
/// nib does so after the initialiser when no class did).
class NSCoder {
 public:
  using Attributes = std::vector<std::pair<std::string, std::string>>;
  NSCoder() = default;
  explicit NSCoder(Attributes attributes, std::string className = {})
      : attributes_(std::move(attributes)), className_(std::move(className)) {}

  bool containsValue(const std::string& key) const;
  std::optional<std::string> decodeString(const std::string& key) const;
  std::optional<double> decodeDouble(const std::string& key) const;
  std::optional<bool> decodeBool(const std::string& key) const;
  std::optional<CGRect> decodeRect(const std::string& key) const;
  std::optional<UIColor> decodeColor(const std::string& key) const;
  std::optional<UIFont> decodeFont(const std::string& key) const;
  const Attributes& attributes() const { return attributes_; }
  /// The class the file names (empty when made in code).
  const std::string& className() const { return className_; }

  /// Sets every attribute the class's table knows through its setter; the others are left to the
  /// nib, which reports them. Runs once per coder; later calls do nothing.
  void applyStandardAttributes(UIView& view);
  /// The same for a controller (or any object the file makes).
  void applyAttributes(const UINibObject& object);
  bool appliedStandardAttributes() const { return applied_; }

  // The value forms of interface files; false, leaving `out` alone, for a text that is not one.
  /// "YES"/"NO", "true"/"false", "1"/"0".
  static bool readValue(const std::string& text, std::optional<bool>& out);
  static bool readValue(const std::string& text, std::optional<int>& out);
  static bool readValue(const std::string& text, std::optional<long>& out);
  static bool readValue(const std::string& text, std::optional<unsigned>& out);
  static bool readValue(const std::string& text, std::optional<float>& out);
  static bool readValue(const std::string& text, std::optional<double>& out);
  static bool readValue(const std::string& text, std::optional<std::string>& out);
  /// "#RRGGBB", "#RRGGBBAA", "white", "black", "clear" or an asset colour name.
  static bool readValue(const std::string& text, std::optional<UIColor>& out);
  /// "<font name> <size>", with "system", "boldSystem" and "system-<weight>" for the system font.
  static bool readValue(const std::string& text, std::optional<UIFont>& out);
  /// "x y width height".
  static bool readValue(const std::string& text, std::optional<CGRect>& out);
  /// "width height".
  static bool readValue(const std::string& text, std::optional<CGSize>& out);
  /// "x y".
  static bool readValue(const std::string& text, std::optional<CGPoint>& out);
  /// "top left bottom right".
  static bool readValue(const std::string& text, std::optional<UIEdgeInsets>& out);
  /// An image asset by name; false when the bundle has none.
  static bool readValue(const std::string& text, std::optional<std::shared_ptr<UIImage>>& out);
  /// A setter that takes an optional takes the plain value.
  template <class X>
  static bool readValue(const std::string& text, std::optional<std::optional<X>>& out) {
    std::optional<X> inner;
    if (!readValue(text, inner)) return false;
    out = std::move(inner);
    return true;
  }

 private:
  Attributes attributes_;
  std::string className_;
  bool applied_ = false;
};
