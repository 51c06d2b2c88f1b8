#pragma once

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomThumbView.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

#include <memory>
#include <optional>

/// An on/off switch: a rounded track with a round thumb that may stand out above and below it,
/// optional images that slide with the thumb and optional "On"/"Off" labels. A touch toggles it
/// as it begins, with a spring; the value-changed event comes when the spring ends. Without
/// animation, a host assigns `isOn`, then calls `updateStateAppearance` and
/// `finishToggleAnimation`, which sends the event. Rebuilding the look sends none.
class CustomSwitch : public UIControl {
 public:
  using UIControl::UIControl;
  /// Also the interface-file path, which applies the file's settings afterwards.
  void initWithFrame(CGRect frame) override;
  bool beginTracking(const UITouch& touch) override;
  /// Leaves the geometry alone while the toggle's spring runs.
  void layoutSubviews() override;
  bool ownsSingleTap() const override { return true; }

  // Stored only: the toggle always runs with delay 0, damping 0.7 and velocity 0.5.
  double animationDelay = 0;
  CGFloat animationSpriteWithDamping = 0.7;
  CGFloat initialSpringVelocity = 0.5;
  unsigned animationOptions = UIViewAnimationOptionCurveEaseOut | UIViewAnimationOptionBeginFromCurrentState |
                              UIViewAnimationOptionAllowUserInteraction;
  /// Shown from the next `updateStateAppearance`, rebuild or layout pass; sends nothing.
  bool isOn = true;
  double animationDuration = 0.3;

  CGFloat padding() const { return padding_; }
  void setPadding(CGFloat padding);
  // Each rebuilds the switch when the colour changes.
  const UIColor& onTintColor() const { return onTintColor_; }
  void setOnTintColor(const UIColor& color);
  const UIColor& offTintColor() const { return offTintColor_; }
  void setOffTintColor(const UIColor& color);
  const UIColor& thumbTintOnColor() const { return thumbTintOnColor_; }
  void setThumbTintOnColor(const UIColor& color);
  const UIColor& thumbTintOffColor() const { return thumbTintOffColor_; }
  void setThumbTintOffColor(const UIColor& color);
  /// Fractions of the height (of the thumb's for the thumb); outside 0…0.5 they become 0.5.
  CGFloat cornerRadius() const { return privateCornerRadius_; }
  void setCornerRadius(CGFloat fraction);
  CGFloat thumbCornerRadius() const { return privateThumbCornerRadius_; }
  void setThumbCornerRadius(CGFloat fraction);
  /// Zero: a square as tall as the track plus 10.
  CGSize thumbSize() const { return thumbSize_; }
  void setThumbSize(CGSize size);
  const std::shared_ptr<UIImage>& thumbImage() const { return thumbImage_; }
  /// Nothing leaves the thumb's image as it was.
  void setThumbImage(std::shared_ptr<UIImage> image);
  const std::shared_ptr<UIImage>& onImage() const { return onImage_; }
  void setOnImage(std::shared_ptr<UIImage> image);
  const std::shared_ptr<UIImage>& offImage() const { return offImage_; }
  void setOffImage(std::shared_ptr<UIImage> image);
  const UIColor& thumbShadowColor() const { return thumbShadowColor_; }
  void setThumbShadowColor(const UIColor& color);
  CGSize thumbShadowOffset() const { return thumbShadowOffset_; }
  void setThumbShadowOffset(CGSize offset);
  CGFloat thumbShaddowRadius() const { return thumbShaddowRadius_; }
  void setThumbShaddowRadius(CGFloat radius);
  float thumbShaddowOppacity() const { return thumbShaddowOppacity_; }
  void setThumbShaddowOppacity(float opacity);
  bool areLabelsShown() const { return areLabelsShown_; }
  void setAreLabelsShown(bool shown);

  const std::shared_ptr<UILabel> labelOff = UIView::make<UILabel>();
  const std::shared_ptr<UILabel> labelOn = UIView::make<UILabel>();
  const std::shared_ptr<CustomThumbView> thumbView = UIView::make<CustomThumbView>();
  const std::shared_ptr<UIImageView> onImageView = UIView::make<UIImageView>();
  const std::shared_ptr<UIImageView> offImageView = UIView::make<UIImageView>();
  /// The thumb's origin when on and when off, from the last layout pass.
  CGPoint onPoint;
  CGPoint offPoint;
  bool isAnimating = false;

  /// The view tree again, in the current state; ends an animation state without an event.
  void rebuildSubviews();
  /// The thumb's place and the colours of the current state; may run inside an animation.
  void updateStateAppearance();
  /// Clears the animation state and sends the value-changed event.
  void finishToggleAnimation();
  /// The value given, or the other one; the event follows when the spring ends.
  void animate(std::optional<bool> on = std::nullopt);
  void setUpLabels();
  /// Only with both images set.
  void updateImagePositions();

 private:
  void rebuildWithColor(UIColor& field, const UIColor& color);
  void applyThumbShadow();
  void applyStateColors();
  CGFloat padding_ = 0;
  UIColor onTintColor_ = enableTextColor();
  UIColor offTintColor_ = mainBackgroundColor();
  CGFloat privateCornerRadius_ = 0.5;
  UIColor thumbTintOnColor_ = enableTextColor();
  UIColor thumbTintOffColor_ = UIColor::white();
  CGFloat privateThumbCornerRadius_ = 0.5;
  CGSize thumbSize_;
  std::shared_ptr<UIImage> thumbImage_;
  std::shared_ptr<UIImage> onImage_;
  std::shared_ptr<UIImage> offImage_;
  UIColor thumbShadowColor_ = UIColor::black();
  CGSize thumbShadowOffset_{0.75, 2};
  CGFloat thumbShaddowRadius_ = 1.5;
  float thumbShaddowOppacity_ = 0.4f;
  bool areLabelsShown_ = false;
};
