#pragma once

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/styled/LogoImageViews.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/uikit/UIButton.h"

#include <memory>

// The gradient buttons of the settings menus. Highlighted or selected they show the highlight
// colour, otherwise the brand colour; the settings rows also spring to and from the highlight
// when a screen binds `handleTouchDown` and `handleTouchUp`.

/// One settings row: a padded text, a chevron 10 points from the trailing edge and a one-point
/// separator along the bottom. A set image is drawn after the title.
class UIButtonContinue_Setting : public UIButton {
 public:
  using UIButton::UIButton;
  std::shared_ptr<CALayer> makeBackingLayer() const override;
  void setHighlighted(bool highlighted) override;
  void setSelected(bool selected) override;
  void awakeFromNib() override;
  void layoutSubviews() override;
  CGRect imageRect(const CGRect& contentRect) const override;
  CGRect titleRect(const CGRect& contentRect) const override;

  void handleTouchDown();
  void handleTouchUp();

  std::shared_ptr<RightChevron> imageViewForward = UIView::make<RightChevron>();
  std::shared_ptr<UILabelPadding_Setting> label = UIView::make<UILabelPadding_Setting>();
  std::shared_ptr<UIView> separator = UIView::make(CGRect{0, 0, 300, 1});
  UIColor highlightBackgroundColor = highlightColor();
  UIColor defaultBackgroundColor = mainBackgroundColor();

 private:
  bool installed_ = false;
};

/// A small framed gradient button with curved corners whose title never shows.
class LangButton : public UIButton {
 public:
  using UIButton::UIButton;
  std::shared_ptr<CALayer> makeBackingLayer() const override;
  void setHighlighted(bool highlighted) override;
  void setSelected(bool selected) override;
  void awakeFromNib() override;
  void layoutSubviews() override;
};
