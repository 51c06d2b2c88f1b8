#pragma once

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/styled/ButtonLooks.h"
#include "KORVANE_PELLIX/ui/styled/LogoImageViews.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/widgets/CustomSwitch.h"
#include "platform/uikit/UIButton.h"

#include <memory>

// The gradient buttons of the settings menus. Highlighted or selected they show the highlight
// colour, otherwise the brand colour; the settings rows also spring to and from the highlight
// when a screen binds `handleTouchDown` and `handleTouchUp`.

/// One settings row: a padded text, a chevron 10 points from the trailing edge and a one-point
/// separator along the bottom. A set image is drawn after the title.
class UIButtonContinue_Setting : public SpringRowButton {
 public:
  using SpringRowButton::SpringRowButton;
  void awakeFromNib() override;
  void layoutSubviews() override;

  std::shared_ptr<RightChevron> imageViewForward = UIView::make<RightChevron>();
  std::shared_ptr<UILabelPadding_Setting> label = UIView::make<UILabelPadding_Setting>();
  std::shared_ptr<UIView> separator = UIView::make(CGRect{0, 0, 300, 1});

 private:
  bool installed_ = false;
};

/// The same gradient row carrying a scrolling label and an on/off switch, which it makes and
/// owns but does not place: a screen that wants them places them.
class UIButton_Switch_Setting : public SpringRowButton {
 public:
  using SpringRowButton::SpringRowButton;
  void awakeFromNib() override;
  void layoutSubviews() override;

  std::shared_ptr<UILabel_Animated_Button_Switch> labelAnimation = UIView::make<UILabel_Animated_Button_Switch>();
  std::shared_ptr<CustomSwitch> uiCustomSwitch = UIView::make<CustomSwitch>();
};

/// A small framed gradient button with curved corners whose title never shows.
class LangButton : public HighlightingButton {
 public:
  using HighlightingButton::HighlightingButton;
  void awakeFromNib() override;
  void layoutSubviews() override;
};
