#pragma once

#include "platform/quartzcore/CGGeometry.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

#include <map>
#include <optional>
#include <string>

class UIView;

/// What an interface file says about one object: its standard attributes by name. Handed to
/// `initWithCoder`; the coder applies the standard view attributes once, the first time a class
/// asks (or the nib does so after the initialiser when no class did).
class NSCoder {
 public:
  NSCoder() = default;
  explicit NSCoder(std::map<std::string, std::string> attributes) : attributes_(std::move(attributes)) {}

  bool containsValue(const std::string& key) const { return attributes_.count(key) != 0; }
  std::optional<std::string> decodeString(const std::string& key) const;
  std::optional<double> decodeDouble(const std::string& key) const;
  std::optional<bool> decodeBool(const std::string& key) const;
  std::optional<CGRect> decodeRect(const std::string& key) const;
  /// "#RRGGBB", "#RRGGBBAA", "white", "black", "clear" or an asset colour name.
  std::optional<UIColor> decodeColor(const std::string& key) const;
  /// "<font name> <size>", with "system" and "boldSystem" for the system font.
  std::optional<UIFont> decodeFont(const std::string& key) const;
  const std::map<std::string, std::string>& attributes() const { return attributes_; }

  /// Frame, tag, identifier, colours, fonts, texts and the like, through the view's setters.
  /// Runs once per coder; later calls do nothing.
  void applyStandardAttributes(UIView& view);
  bool appliedStandardAttributes() const { return applied_; }

 private:
  std::map<std::string, std::string> attributes_;
  bool applied_ = false;
};
