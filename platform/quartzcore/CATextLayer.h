/*
 * Holds a text in plain or attributed form, with the font, colour, alignment, wrapping and
 * truncation that go with it. Storing a plain string drops the attributed one, so the latest plain
 * text can't be hidden behind an older attributed text. There are no key path overrides here, so
 * key paths go straight to what CALayer offers.
 */
#pragma once

#include "platform/quartzcore/CALayer.h"

#include <any>

enum class CATextLayerAlignmentMode { natural, left, right, center, justified };
enum class CATextLayerTruncationMode { none, start, end, middle };

/// A layer that shows a text. The attributed form is kept as the view layer put it there
/// (`std::any` holding the view layer's attributed string), which the renderer reads.
class CATextLayer : public CALayer {
 public:
  static std::shared_ptr<CATextLayer> make() { return std::make_shared<CATextLayer>(); }
  const char* className() const override { return "CATextLayer"; }

  const std::string& string() const { return string_; }
  void setString(std::string s) {
    string_ = std::move(s);
    // Without this reset a reader that looks at the attributed form first would go on showing the
    // old text.
    attributedString_.reset();
  }
  const std::any& attributedString() const { return attributedString_; }
  // Leaves the plain string in place, so string() may differ from the attributed text after this
  // call. Passing an empty std::any removes the attributed form and keeps the plain one.
  void setAttributedString(std::any s) { attributedString_ = std::move(s); }
  const std::string& fontName() const { return fontName_; }
  void setFontName(std::string f) { fontName_ = std::move(f); }
  CGFloat fontSize() const { return fontSize_; }
  void setFontSize(CGFloat s) { fontSize_ = s; }
  std::optional<CGColor> foregroundColor() const { return foregroundColor_; }
  void setForegroundColor(std::optional<CGColor> c) { foregroundColor_ = c; }
  CATextLayerAlignmentMode alignmentMode() const { return alignment_; }
  void setAlignmentMode(CATextLayerAlignmentMode a) { alignment_ = a; }
  bool isWrapped() const { return wrapped_; }
  void setWrapped(bool w) { wrapped_ = w; }
  CATextLayerTruncationMode truncationMode() const { return truncation_; }
  void setTruncationMode(CATextLayerTruncationMode t) { truncation_ = t; }

 protected:
  // The copy gets its own std::any, which copies the object held inside it.
  std::shared_ptr<CALayer> clone() const override { return std::make_shared<CATextLayer>(*this); }

 private:
  std::string string_;
  std::any attributedString_;
  std::string fontName_ = "Helvetica";
  CGFloat fontSize_ = 36;
  // White by default, whereas a shape layer's fill starts out black.
  std::optional<CGColor> foregroundColor_ = CGColor{1, 1, 1, 1};
  CATextLayerAlignmentMode alignment_ = CATextLayerAlignmentMode::natural;
  bool wrapped_ = false;
  CATextLayerTruncationMode truncation_ = CATextLayerTruncationMode::none;
};
