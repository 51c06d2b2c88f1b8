#pragma once

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIView.h"

enum class UIBaselineAdjustment { alignBaselines, alignCenters, none };

/// Shows a text. Text and attributed text move in step; assigning an equal value changes
/// nothing. Its size comes from `textRect(forBounds:limitedToNumberOfLines:)`, which measures
/// with the environment's text measurer.
class UILabel : public UIView {
 public:
  using UIView::UIView;
  void initWithFrame(CGRect frame) override;

  /// Nothing is not "": a label without text has no attributed text either.
  const std::optional<std::string>& text() const { return text_; }
  virtual void setText(std::optional<std::string> text);
  std::optional<NSAttributedString> attributedText() const;
  virtual void setAttributedText(std::optional<NSAttributedString> text);
  const UIFont& font() const { return font_; }
  virtual void setFont(const UIFont& font);
  const UIColor& textColor() const { return textColor_; }
  virtual void setTextColor(std::optional<UIColor> color);
  NSTextAlignment textAlignment() const { return alignment_; }
  virtual void setTextAlignment(NSTextAlignment a);
  int numberOfLines() const { return lines_; }
  virtual void setNumberOfLines(int n);
  NSLineBreakMode lineBreakMode() const { return lineBreak_; }
  void setLineBreakMode(NSLineBreakMode m);
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  virtual void setAdjustsFontSizeToFitWidth(bool a);
  CGFloat minimumScaleFactor() const { return minimumScale_; }
  virtual void setMinimumScaleFactor(CGFloat s);
  CGFloat minimumFontSize() const { return minimumFontSize_; }
  void setMinimumFontSize(CGFloat s) { minimumFontSize_ = s; }
  bool adjustsFontForContentSizeCategory() const { return adjustsForCategory_; }
  void setAdjustsFontForContentSizeCategory(bool a) { adjustsForCategory_ = a; }
  UIBaselineAdjustment baselineAdjustment() const { return baseline_; }
  virtual void setBaselineAdjustment(UIBaselineAdjustment b) { baseline_ = b; }
  CGFloat preferredMaxLayoutWidth() const { return preferredMaxWidth_; }
  void setPreferredMaxLayoutWidth(CGFloat w);
  const std::optional<UIColor>& shadowColor() const { return shadowColor_; }
  virtual void setShadowColor(std::optional<UIColor> c);
  CGSize shadowOffset() const { return shadowOffset_; }
  virtual void setShadowOffset(CGSize s);
  const std::optional<UIColor>& highlightedTextColor() const { return highlightedColor_; }
  virtual void setHighlightedTextColor(std::optional<UIColor> c);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool h);
  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool e);

  /// Where the text goes inside `bounds`, at most `numberOfLines` lines (0: any).
  virtual CGRect textRect(const CGRect& bounds, int numberOfLines) const;
  /// Draws the text inside `rect`, centred vertically; subclasses inset the rect and call it.
  virtual void drawText(const CGRect& rect);
  /// The rect the base drawing last received (what an override passed on).
  std::optional<CGRect> lastDrawTextRect() const { return lastDrawRect_; }

  CGSize intrinsicContentSize() const override;
  CGSize sizeThatFits(CGSize size) const override;
  std::optional<CGSize> intrinsicContentSizeAtWidth(CGFloat width) const override;
  void draw(const CGRect& rect) override;
  bool drawsContent() const override { return true; }

  /// The label's settings by the platform's key names ("text", "font", "textColor",
  /// "backgroundColor", "shadowColor" and the twelve of `displaySettingKeys()`), read through
  /// the (overridable) accessors. Optional colours come as `std::optional<UIColor>`; nothing
  /// (an empty `std::any`) for a key the label does not know.
  virtual std::any valueForKey(const std::string& key) const;
  /// Sets through the setters; a colour may come bare or optional (an absent one clears it).
  /// False, changing nothing, for an unknown key or a value of the wrong type.
  virtual bool setValueForKey(const std::string& key, const std::any& value);
  /// The display settings a label's copy takes over, in the order they are copied.
  static const std::vector<std::string>& displaySettingKeys();
  /// Gives `to` each of `displaySettingKeys()` as `from` reads it.
  static void copyDisplaySettings(const UILabel& from, UILabel& to);

  /// The text as measured and drawn: the attributed text, or the text with the label's attributes.
  NSAttributedString effectiveText() const;

 private:
  void textChanged();
  std::optional<std::string> text_;
  std::optional<NSAttributedString> attributed_;
  UIFont font_ = UIFont::systemFont(17);
  UIColor textColor_ = UIColor::label();
  NSTextAlignment alignment_ = NSTextAlignment::natural;
  int lines_ = 1;
  NSLineBreakMode lineBreak_ = NSLineBreakMode::byTruncatingTail;
  bool adjustsFontSize_ = false;
  CGFloat minimumScale_ = 0;
  CGFloat minimumFontSize_ = 0;
  bool adjustsForCategory_ = false;
  UIBaselineAdjustment baseline_ = UIBaselineAdjustment::alignBaselines;
  CGFloat preferredMaxWidth_ = 0;
  std::optional<UIColor> shadowColor_;
  CGSize shadowOffset_{0, -1};
  std::optional<UIColor> highlightedColor_;
  bool highlighted_ = false;
  bool enabled_ = true;
  std::optional<CGRect> lastDrawRect_;
  struct Measured {
    std::string key;
    CGSize size;
  };
  // The last few measurements: layout asks for the one-line width and the wrapped height in turn.
  mutable std::vector<Measured> cache_;
};
