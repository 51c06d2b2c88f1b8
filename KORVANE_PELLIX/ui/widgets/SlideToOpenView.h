#pragma once

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <string>

class NSLayoutConstraint;
class UIPanGestureRecognizer;
class SlideToOpenView;

/// Told when the owner starts dragging the thumb and when it reaches the end, which the approval
/// screen takes as the owner's confirmation.
class SlideToOpenDelegate {
 public:
  virtual ~SlideToOpenDelegate() = default;
  virtual void SlideToOpenDelegateDidBegin(SlideToOpenView& sender) = 0;
  virtual void SlideToOpenDelegateDidFinish(SlideToOpenView& sender) = 0;
};

/// The thumb: an arrow image centred in a square image view.
class RoundImageView : public UIImageView {
 public:
  using UIImageView::UIImageView;
  /// Installs, once, the 29-point width, the arrow and its 15 × 25 centred constraints.
  void layoutSubviews() override;

  const std::shared_ptr<UIImageView> imgArrow = UIView::make<UIImageView>();

 private:
  bool installed_ = false;
};

/// A track with a square thumb at its leading end, which the owner drags to the trailing end to
/// confirm. The control latches as finished there and tells its delegate once; a thumb released
/// short of the end goes back. Settings store their defaults without side effects; every later
/// assignment applies at once. The enabled or disabled look is applied only from the first
/// assignment of `setEnabled` (or `setSetEnable`) on.
class SlideToOpenView : public UIView {
 public:
  using UIView::UIView;
  /// Also the interface-file path, which runs it before the file's settings.
  void initWithFrame(CGRect frame) override;

  // Settings.
  bool setEnable() const { return setEnable_; }
  /// Assigns `setEnabled`, then lays the control out at once.
  void setSetEnable(bool value);
  bool isEnabled() const { return isEnabled_; }
  /// Restyles (`applyEnabledStyle`) and tells `animationChangedEnabledBlock`; never moves the
  /// thumb or clears the finished latch.
  void setEnabled(bool value);
  CGFloat sliderViewTopDistance() const { return sliderViewTopDistance_; }
  void setSliderViewTopDistance(CGFloat value);
  CGFloat thumbnailViewTopDistance() const { return thumbnailViewTopDistance_; }
  void setThumbnailViewTopDistance(CGFloat value);
  CGFloat thumbnailViewStartingDistance() const { return thumbnailViewStartingDistance_; }
  void setThumbnailViewStartingDistance(CGFloat value);
  CGFloat thumbnailViewEndDistance() const { return thumbnailViewEndDistance_; }
  /// Puts the thumb and the fill's trailing edge back at the starting distance; the new end
  /// distance counts from the next drag on.
  void setThumbnailViewEndDistance(CGFloat value);
  CGFloat textLabelLeadingDistance() const { return textLabelLeadingDistance_; }
  void setTextLabelLeadingDistance(CGFloat value);
  bool showSliderText() const { return showSliderText_; }
  void setShowSliderText(bool value);
  CGFloat sliderCornerRadius() const { return sliderCornerRadius_; }
  void setSliderCornerRadius(CGFloat value);
  const UIColor& sliderBackgroundColor() const { return sliderBackgroundColor_; }
  void setSliderBackgroundColor(const UIColor& value);
  const UIColor& textColor() const { return textColor_; }
  void setTextColor(const UIColor& value);
  const UIColor& slidingColor() const { return slidingColor_; }
  void setSlidingColor(const UIColor& value);
  const UIColor& thumbnailColor() const { return thumbnailColor_; }
  void setThumbnailColor(const UIColor& value);
  const std::string& labelText() const { return labelText_; }
  void setLabelText(const std::string& value);
  const UIFont& textFont() const { return textFont_; }
  void setTextFont(const UIFont& value);

  // The parts, made with the control.
  const std::shared_ptr<UILabel> textLabel = UIView::make<UILabel>();
  const std::shared_ptr<UILabel> sliderTextLabel = UIView::make<UILabel>();
  const std::shared_ptr<RoundImageView> thumnailImageView = UIView::make<RoundImageView>();
  const std::shared_ptr<UIView> sliderHolderView = UIView::make<UIView>();
  const std::shared_ptr<UIView> draggedView = UIView::make<UIView>();
  const std::shared_ptr<UIView> view = UIView::make<UIView>();

  std::weak_ptr<SlideToOpenDelegate> delegate;
  /// Seconds of the drag's animations: the return after a short release, the fill at the end.
  double animationVelocity = 0.2;
  std::function<void(bool)> animationChangedEnabledBlock;

  virtual void setupView();
  virtual void applyEnabledStyle(bool enabled);
  virtual void setStyleDisable() {}
  virtual void setupConstraints();
  virtual void handlePanGesture(UIPanGestureRecognizer& sender);
  /// The thumb back at the start and the latch cleared; the fill keeps its colour and trailing
  /// edge.
  virtual void resetStateWithAnimation(bool animated);
  virtual bool isOnRightToLeftLanguage() const;

  bool isFinished() const { return isFinished_; }

 private:
  bool setEnable_ = false;
  CGFloat sliderViewTopDistance_ = 8;
  CGFloat thumbnailViewTopDistance_ = 0;
  CGFloat thumbnailViewStartingDistance_ = 0;
  CGFloat thumbnailViewEndDistance_ = 0;
  CGFloat textLabelLeadingDistance_ = 0;
  bool isEnabled_ = true;
  bool showSliderText_ = false;
  CGFloat sliderCornerRadius_ = 30;
  UIColor sliderBackgroundColor_ = mainBackgroundColor();
  UIColor textColor_{25 / 255.0, 155 / 255.0, 215 / 255.0, 0.7};
  UIColor slidingColor_ = mainBackgroundColor();
  UIColor thumbnailColor_ = disableTextColor();
  std::string labelText_;
  UIFont textFont_ = appFont(AppFontKind::regular, 15);
  std::shared_ptr<NSLayoutConstraint> leadingThumbnailViewConstraint_;
  std::shared_ptr<NSLayoutConstraint> leadingTextLabelConstraint_;
  std::shared_ptr<NSLayoutConstraint> topSliderConstraint_;
  std::shared_ptr<NSLayoutConstraint> topThumbnailViewConstraint_;
  std::shared_ptr<NSLayoutConstraint> trailingDraggedViewConstraint_;
  bool isFinished_ = false;
  std::shared_ptr<UIPanGestureRecognizer> panGestureRecognizer_;
};
