#pragma once

#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/quartzcore/CGColor.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIView.h"

#include <optional>

// The plain container views of the application's look: gradient layers, bordered and shadowed
// cards, coloured bars, a transparent scroll view and a centred text view. Most restyle
// themselves at every layout pass, so a look changed elsewhere comes back.

/// A two-colour gradient whose settings interface files may give. Its defaults reach the layer
/// only through `traitCollectionDidChange` (so when it first joins a window); each later
/// assignment updates the layer part it names.
class GradientView : public UIView {
 public:
  using UIView::UIView;
  std::shared_ptr<CALayer> makeBackingLayer() const override;

  const UIColor& startColor() const { return startColor_; }
  void setStartColor(const UIColor& color);
  const UIColor& endColor() const { return endColor_; }
  void setEndColor(const UIColor& color);
  double startLocation() const { return startLocation_; }
  void setStartLocation(double location);
  double endLocation() const { return endLocation_; }
  void setEndLocation(double location);
  bool horizontalMode() const { return horizontalMode_; }
  void setHorizontalMode(bool horizontal);
  bool diagonalMode() const { return diagonalMode_; }
  void setDiagonalMode(bool diagonal);

  virtual void updatePoints();
  virtual void updateLocations();
  virtual void updateColors();
  void traitCollectionDidChange(const std::optional<UITraitCollection>& previous) override;

 private:
  UIColor startColor_ = UIColor::black();
  UIColor endColor_ = UIColor::white();
  double startLocation_ = 0.05;
  double endLocation_ = 0.95;
  bool horizontalMode_ = false;
  bool diagonalMode_ = false;
};

/// A left-to-right gradient of three colours, set again before every layout.
class CustomUIView : public UIView {
 public:
  explicit CustomUIView(UIFactoryKey key);
  std::shared_ptr<CALayer> makeBackingLayer() const override;
  void layoutSubviews() override;
  CGColor left_color;
  CGColor mid_color;
  CGColor right_color;
};

/// The brand band behind the inbox, set again before every layout.
class InboxView : public UIView {
 public:
  using UIView::UIView;
  std::shared_ptr<CALayer> makeBackingLayer() const override;
  void layoutSubviews() override;
};

/// A brand card with a border in the enable colour.
class SupportView : public UIView {
 public:
  using UIView::UIView;
  void layoutSubviews() override;
};

/// A brand card with a soft light-grey shadow.
class Shadow_UIView : public UIView {
 public:
  using UIView::UIView;
  void layoutSubviews() override;
};

/// A bar in the navigation colour. Its layout pass does not run the base layout, so subviews
/// placed by constraints stay where they were.
class BottomUIView : public UIView {
 public:
  using UIView::UIView;
  void layoutSubviews() override;
};

/// The black strip under the safe area, always in the light style.
class UIViewSafeArea : public UIView {
 public:
  using UIView::UIView;
  void awakeFromNib() override;
};

class CustomUIScrollView : public UIScrollView {
 public:
  using UIScrollView::UIScrollView;
  void awakeFromNib() override;
};

/// The backdrop of the place pickers of the registration data screen.
class PlaceView : public UIView {
 public:
  using UIView::UIView;
  void awakeFromNib() override;
};

/// Centred text in the enable colour. It keeps a `setFont` but never applies it: the font is the
/// interface file's.
class UICustomTextView : public UITextView {
 public:
  using UITextView::UITextView;
  void layoutSubviews() override;
  /// The `setFont` property, "Roboto-Medium" 14 from creation.
  const UIFont& setFont() const { return setFont_; }
  void setSetFont(const UIFont& font) { setFont_ = font; }
  using UITextView::setFont;

 private:
  UIFont setFont_ = appFont(AppFontKind::medium, 14);
};
