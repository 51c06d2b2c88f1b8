#pragma once

#include "platform/uikit/UIView.h"

enum class UIBlurEffectStyle { extraLight, light, dark, regular, prominent, systemMaterial, systemThinMaterial };

struct UIBlurEffect {
  UIBlurEffectStyle style = UIBlurEffectStyle::regular;
};

/// A plain view that records its effect; the blur itself is not drawn, a tint of its style is.
class UIVisualEffectView : public UIView {
 public:
  using UIView::UIView;
  static std::shared_ptr<UIVisualEffectView> makeWithEffect(std::optional<UIBlurEffect> effect) {
    auto v = UIView::make<UIVisualEffectView>();
    v->setEffect(effect);
    return v;
  }
  const std::optional<UIBlurEffect>& effect() const { return effect_; }
  void setEffect(std::optional<UIBlurEffect> e) {
    effect_ = e;
    bool dark = e && e->style == UIBlurEffectStyle::dark;
    layer()->setBackgroundColor(e ? std::optional(CGColor{dark ? 0.1 : 0.97, dark ? 0.1 : 0.97, dark ? 0.1 : 0.97, 0.8})
                                  : std::nullopt);
  }
  /// Subviews go here, as on the platform.
  std::shared_ptr<UIView> contentView() {
    if (!content_) {
      content_ = UIView::make(bounds());
      content_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
      addSubview(content_);
    }
    return content_;
  }

 private:
  std::optional<UIBlurEffect> effect_;
  std::shared_ptr<UIView> content_;
};
