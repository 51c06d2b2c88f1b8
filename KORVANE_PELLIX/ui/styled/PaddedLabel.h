#pragma once

#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/uikit/UILabel.h"

#include <memory>
#include <optional>

class PaddedLabel;

/// What one padded label class fixes in code: its insets and the looks it applies at set-up
/// (after either initialiser), from an interface file (`awakeFromNib`) and at every layout pass
/// (after the base layout). A class that needs more overrides the matching hook.
struct PaddedLabelStyle {
  using Step = void (*)(PaddedLabel&);
  UIEdgeInsets padding{};
  Step setup = nullptr;
  Step interfaceFile = nullptr;
  Step layout = nullptr;
  /// The bounds setter makes `preferredMaxLayoutWidth` the width inside the insets.
  bool preferredWidthFollowsBounds = true;
  /// CAGradientLayer as the layer class (the class sets no colours on it).
  bool gradientLayer = false;
};

/// A label that draws its text inside `padding` and reports its size with it: the drawing
/// rectangle is the given one inset by the padding (a negative inset moves the text out that
/// way), the intrinsic size the base's plus the insets. Made in code it runs the set-up; from an
/// interface file it runs the set-up after the file's attributes, then the interface-file look.
class PaddedLabel : public UILabel {
 public:
  PaddedLabel(UIFactoryKey key, const PaddedLabelStyle& style) : UILabel(key), style_(style), padding_(style.padding) {}

  UIEdgeInsets padding() const { return padding_; }
  /// The next drawing, layout and size query use the new insets.
  void setPadding(UIEdgeInsets padding);

  void initWithFrame(CGRect frame) override;
  bool initWithCoder(NSCoder& coder) override;
  void awakeFromNib() override;
  void layoutSubviews() override;
  void setBounds(const CGRect& bounds) override;
  void drawText(const CGRect& rect) override;
  CGSize intrinsicContentSize() const override;
  std::optional<CGSize> intrinsicContentSizeAtWidth(CGFloat width) const override;
  std::shared_ptr<CALayer> makeBackingLayer() const override;

 protected:
  virtual void setup();
  virtual void applyInterfaceFileLook();
  virtual void applyLayoutLook();

 private:
  const PaddedLabelStyle& style_;
  UIEdgeInsets padding_;
  bool decoding_ = false;  // the coder path runs the set-up once, after the file's attributes
};

/// The standard text settings of the styled labels: no autoresizing-mask constraints, any number
/// of lines, word wrapping, size to fit, no text shadow. The forms leave out one step.
enum class StandardText { all, withoutFit, keepingMask };
void applyStandardText(UILabel& label, StandardText form = StandardText::all);
/// Text shadow offset zero and a clear layer shadow colour.
void removeTextShadow(UILabel& label);
