#pragma once

#include "KORVANE_PELLIX/ui/styled/ButtonLooks.h"
#include "KORVANE_PELLIX/ui/styled/LogoImageViews.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabel.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/widgets/MarqueeLabel.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIStackView.h"

#include <memory>

// Buttons that show a value inside a framed row; the screens write the texts. Parts and their
// constraints go in once; every pass restyles.

/// A 35-point filter button: a row of a left icon, a scrolling title and a right icon (the
/// edition's chevron while `isContinue`) over a gradient of the enable colour. A hidden column
/// (`isNoneLeftImg`, `isNoneRightImg`) takes no room. The screen writes into `label`: a title
/// set through the title API never shows.
class ButtonShowStatus : public UIButton {
 public:
  using UIButton::UIButton;
  std::shared_ptr<CALayer> makeBackingLayer() const override;
  void awakeFromNib() override;
  void layoutSubviews() override;

  /// Builds the row (first time) and styles it by the enabled state.
  void setupLayout();
  void applyEnabledStyle();
  void applyDisabledStyle();

  std::shared_ptr<UIStackView> stackView = UIView::make<UIStackView>();
  std::shared_ptr<UIImageView> leftImage = UIView::make<UIImageView>();
  std::shared_ptr<MarqueeLabel> label = UIView::make<MarqueeLabel>();
  std::shared_ptr<UIImageView> rightImage = UIView::make<UIImageView>();
  // None until the screen gives them: no icon shows.
  std::shared_ptr<UIImage> left_image_enabel;
  std::shared_ptr<UIImage> left_image_disable;
  std::shared_ptr<UIImage> right_image_enable;
  std::shared_ptr<UIImage> right_image_disable;
  std::shared_ptr<UIView> rightView = UIView::make();
  std::shared_ptr<UIView> leftView = UIView::make();
  bool isBorderButton = false;
  bool isContinue = true;
  bool isNoneRightImg = false;
  bool isNoneLeftImg = false;

 private:
  void build();
  bool built_ = false;
  SizeConstraints rightSize_;
  TemplateImage leftTemplate_;
  TemplateImage rightTemplate_;
};

/// A padded multi-line label in the inverted colours of the status button: brand-coloured text
/// on the enable colour.
class UILabel_Button_Status : public PaddedLabel {
 public:
  explicit UILabel_Button_Status(UIFactoryKey key);
};

/// A row of the manual document-data form: a text on the left half, a second text between the
/// half-way line and the chevron, and a one-point underline. Both texts wrap.
class VexaMRZButton : public UIButton {
 public:
  using UIButton::UIButton;
  void layoutSubviews() override;

  std::shared_ptr<UILabelPadding> leftLabel = UIView::make<UILabelPadding>();
  std::shared_ptr<UILabelPadding> rightLabel = UIView::make<UILabelPadding>();
  std::shared_ptr<UIImageView> img = UIView::make<UIImageView>();
  std::shared_ptr<UIView> bottomLine = UIView::make();

 private:
  bool installed_ = false;
};

/// A framed picker field showing a multi-line value. Its drop-down arrow is prepared but never
/// shown.
class PlaceButton : public UIButton {
 public:
  using UIButton::UIButton;
  void layoutSubviews() override;

  bool isEditing = false;  // the screens' state; the button does not read it
  std::shared_ptr<UILabel_InPlace_Button> label = UIView::make<UILabel_InPlace_Button>();
  std::shared_ptr<UIImageView> rightImage = UIView::make<UIImageView>();
  NSTextAlignment textAlignment = NSTextAlignment::left;  // the screens' state, as `isEditing`

 private:
  bool installed_ = false;
};
