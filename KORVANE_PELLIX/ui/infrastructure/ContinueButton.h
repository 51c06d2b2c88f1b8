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

/// The row of the pill buttons, installed once: `leftView` (with `leftImage`, `leftSide` square at
/// its leading edge, vertically centred), `label` and `rightView` (with `rightImage`, vertically
/// centred at its trailing edge; its size is the caller's) in `stack`, a horizontal stack 10 points
/// in from the button's sides, top to bottom; both columns 35 wide and clipped. Nothing in it takes
/// touches, so the button gets them.
void installIconTitleRow(UIButton& button, const std::shared_ptr<UIStackView>& stack,
                         const std::shared_ptr<UIView>& leftView, const std::shared_ptr<MarqueeLabel>& label,
                         const std::shared_ptr<UIView>& rightView, const std::shared_ptr<UIImageView>& leftImage,
                         const std::shared_ptr<UIImageView>& rightImage, CGFloat leftSide);
/// The pill buttons' title: "Roboto-Medium" 13 on one line, never held, labelized or tapped into
/// scrolling, moving at once at 35 points a second with 50 points between copies.
void applyPillTitleScrolling(MarqueeLabel& label);
