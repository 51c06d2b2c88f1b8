#pragma once

#include "KORVANE_PELLIX/ui/widgets/MarqueeLabel.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIStackView.h"

#include <memory>

/// The main action button of the screens: a 35-point pill with the brand band, a left icon, a
/// scrolling title and the edition's chevron (or right images of the screen's choosing). Screens
/// set `label`'s text and the images, enable or disable it, and call `setupView` after changing
/// its images or state; every layout pass runs `setupView` too. Its parts and their constraints
/// are made once, at the first `setupView`.
class ContinueButton : public UIButton {
 public:
  using UIButton::UIButton;
  std::shared_ptr<CALayer> makeBackingLayer() const override;
  void setHighlighted(bool highlighted) override;
  void awakeFromNib() override;
  void layoutSubviews() override;

  /// Builds the button (first run), then styles it by its enabled state.
  void setupView();
  void applyEnabledStyle();
  void applyDisabledStyle();

  std::shared_ptr<UIStackView> stackView = UIView::make<UIStackView>();
  std::shared_ptr<UIImageView> leftImage = UIView::make<UIImageView>();
  std::shared_ptr<MarqueeLabel> label = UIView::make<MarqueeLabel>();
  std::shared_ptr<UIImageView> rightImage = UIView::make<UIImageView>();
  // Empty images until the screen gives its own: a button without them shows no icons.
  std::shared_ptr<UIImage> left_image_enabel = emptyImage();
  std::shared_ptr<UIImage> left_image_disable = emptyImage();
  std::shared_ptr<UIImage> right_image_enable = emptyImage();
  std::shared_ptr<UIImage> right_image_disable = emptyImage();
  std::shared_ptr<UIView> rightView = UIView::make();
  std::shared_ptr<UIView> leftView = UIView::make();
  /// True: the right image is the edition's chevron; false: `right_image_enable` or `_disable`.
  bool isContinue = true;

  static std::shared_ptr<UIImage> emptyImage();

 private:
  void build();
  bool built_ = false;
  std::shared_ptr<NSLayoutConstraint> rightImageWidth_, rightImageHeight_;
};
