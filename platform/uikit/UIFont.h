#pragma once

#include "platform/quartzcore/CGGeometry.h"
#include "platform/uikit/UIGeometry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class UIFontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
enum class UIFontTextStyle {
  body,
  headline,
  subheadline,
  caption1,
  caption2,
  footnote,
  title1,
  title2,
  title3,
  callout
};

/// A font by PostScript name, size and weight; a value compared by all three. The system font is
/// Roboto at the asked weight (".SFUI-<Weight>"), each weight its own font.
class UIFont {
 public:
  /// Nothing when no installed font has that PostScript name (the platform's failable initialiser).
  static std::optional<UIFont> named(const std::string& name, CGFloat size);
  static UIFont systemFont(CGFloat size, UIFontWeight weight = UIFontWeight::regular);
  static UIFont boldSystemFont(CGFloat size) { return systemFont(size, UIFontWeight::bold); }
  static UIFont preferredFont(UIFontTextStyle style);
  static CGFloat systemFontSize() { return 14; }
  static CGFloat labelFontSize() { return 17; }

  /// PostScript names of the fonts installed in this environment.
  static std::vector<std::string> installedFontNames();
  /// Tests take a font away (or give it back) for the current environment.
  static void setFontInstalled(const std::string& name, bool installed);

  const std::string& fontName() const { return name_; }
  const std::string& familyName() const { return family_; }
  CGFloat pointSize() const { return size_; }
  UIFontWeight weight() const { return weight_; }
  bool isSystemFont() const { return system_; }
  /// The weight of the face that draws the font: the asked one, or for the system font the next
  /// heavier installed face where its family has none of that weight.
  UIFontWeight faceWeight() const;
  UIFont withSize(CGFloat size) const;
  /// Line metrics from the face (ascender above, descender below the baseline, both positive).
  CGFloat ascender() const;
  CGFloat descender() const;
  CGFloat lineHeight() const;
  /// "Roboto Medium 14" style, what Pango reads.
  std::string pangoDescription() const;

  bool operator==(const UIFont& o) const { return name_ == o.name_ && size_ == o.size_ && weight_ == o.weight_; }

 private:
  UIFont(std::string name, std::string family, CGFloat size, UIFontWeight weight, bool system)
      : name_(std::move(name)), family_(std::move(family)), size_(size), weight_(weight), system_(system) {}
  std::string name_;
  std::string family_;
  CGFloat size_ = 17;
  UIFontWeight weight_ = UIFontWeight::regular;
  bool system_ = false;
};

/// Scales fonts by the environment's content-size category, as the platform's font metrics do.
class UIFontMetrics {
 public:
  explicit UIFontMetrics(UIFontTextStyle style) : style_(style) {}
  static UIFontMetrics defaultMetrics() { return UIFontMetrics(UIFontTextStyle::body); }
  UIFont scaledFont(const UIFont& font) const;
  CGFloat scaledValue(CGFloat value) const;

 private:
  UIFontTextStyle style_;
};

/// The content-size category text follows (the person's text-size setting), per environment.
UIContentSizeCategory preferredContentSizeCategory();
void setPreferredContentSizeCategory(UIContentSizeCategory category);
