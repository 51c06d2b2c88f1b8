#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/VEXAFaceResult.h"
#include "platform/uikit/UIView.h"

#include <memory>

class UIImageView;
class UILabel;
class UIStackView;

/// The outcome card that screens lay out in their interface files: a title, a centre image
/// ("scan-failure" or "scan-success" by `state`), a message and an action area, with rounded
/// corners and the tag 130300. Each styling step leaves an outlet that is not connected alone.
class ResultAlertView : public UIView {
 public:
  using UIView::UIView;
  static constexpr int kTag = 130300;

  void initWithFrame(CGRect frame) override;
  bool initWithCoder(NSCoder& coder) override;
  void awakeFromNib() override;
  void layoutSubviews() override;

  void styleTitleLabel();
  void styleCenterImage();
  void styleMessageLabel();

  std::weak_ptr<UILabel> titleLabel;
  std::weak_ptr<UIImageView> centerImage;
  std::weak_ptr<UILabel> messageLabel;
  std::weak_ptr<UIStackView> actionButtonStack;
  std::weak_ptr<UIView> actionButtonView;
  VEXAFaceResult state = VEXAFaceResult::failure;
};
