#pragma once

#include "platform/quartzcore/CGGeometry.h"
#include "platform/uikit/UIStackView.h"

#include <memory>

// The stack-view presets of the forms: each imposes its axis, distribution, alignment and
// spacing again at every layout pass (after the base one), so a value an interface file or code
// set is replaced at the next pass.

/// No settings of its own.
class CustomizeStackView : public UIStackView {
 public:
  using UIStackView::UIStackView;
};

/// A preset: its settings in the order the pass applies them. `alignment` is the platform's raw
/// value (1 is leading or top, 3 centre).
struct StackPreset {
  NSLayoutConstraintAxis axis;
  UIStackViewDistribution distribution;
  int alignment;
  CGFloat spacing;
};

class PresetStackView : public UIStackView {
 public:
  PresetStackView(UIFactoryKey key, const StackPreset& preset) : UIStackView(key), preset_(preset) {}
  void layoutSubviews() override;

 private:
  const StackPreset& preset_;
};

class CustomizeStackViewHorizontal : public PresetStackView {
 public:
  explicit CustomizeStackViewHorizontal(UIFactoryKey key);
};
class CustomizeStackViewVertical : public PresetStackView {
 public:
  explicit CustomizeStackViewVertical(UIFactoryKey key);
};
class StackViewMain_PushNotification : public PresetStackView {
 public:
  explicit StackViewMain_PushNotification(UIFactoryKey key);
};
class StackViewMain_PushNotification_VC : public PresetStackView {
 public:
  explicit StackViewMain_PushNotification_VC(UIFactoryKey key);
};
class StackCertInfo : public PresetStackView {
 public:
  explicit StackCertInfo(UIFactoryKey key);
};
class StackCertInfo_Each : public PresetStackView {
 public:
  explicit StackCertInfo_Each(UIFactoryKey key);
};
class stack_horizontal_center : public PresetStackView {
 public:
  explicit stack_horizontal_center(UIFactoryKey key);
};

/// A stack over the brand band (its own gradient layer), clipped; no settings of its own.
class CustomizeStackViewCertDetail : public UIStackView {
 public:
  using UIStackView::UIStackView;
  std::shared_ptr<CALayer> makeBackingLayer() const override;
  void layoutSubviews() override;
};

// Layout operations of the credential, certificate-detail, PIN and activation screens. Each
// activates the constraints it makes.

/// `self`'s leading, trailing and centre-x equal to `view`'s; `self`'s autoresizing-mask
/// translation is left as it is (`pinHorizontallyTo` turns it off).
void pinHorizontally(UIView& self, UIView& view);
/// `self` fills `view`: leading, trailing, top, bottom, width and centre-x equal, neither view
/// translating its autoresizing mask.
void pinSubviewToEdges(UIView& self, UIView& view);
/// `self` square at 0.16 of `reference`'s width on a phone, 0.10 on a pad; no size on another
/// idiom. `self` stops translating its autoresizing mask in every case.
void setSquareSize(UIView& self, UIView& relativeToWidthOf);
/// `self`'s leading, trailing and bottom equal to `view`'s; `self` stops translating its mask.
void pinLeadingTrailingBottom(UIView& self, UIView& to);

/// The tag separators carry inside stack views.
inline constexpr int kStackSeparatorTag = 999;

/// Spacing 0 when `noSpacing`, else `spacing`; then a one-point separator in the enable colour
/// (tag 999, as wide as the stack) before, between and after the arranged views: n + 1 of them,
/// one on an empty stack. Separators already there count as rows.
void addSeparators(UIStackView& self, CGFloat spacing, bool noSpacing);
