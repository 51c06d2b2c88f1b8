#pragma once

#include "KORVANE_PELLIX/core/AppColors.h"
#include "platform/uikit/UIControl.h"

#include <memory>
#include <optional>

class CAAnimation;
class CAAnimationDelegate;
class CAShapeLayer;
class TrelAnimationManager;
class TrelCheckBox;
class TrelCheckBoxGroup;
class TrelPathManager;
class UITapGestureRecognizer;

/// What a check box tells its host; both are optional.
class TrelCheckBoxDelegate {
 public:
  virtual ~TrelCheckBoxDelegate() = default;
  /// After a tap changed the state and started its animation.
  virtual void didTap(TrelCheckBox& /*checkBox*/) {}
  /// When the animation that ends a transition stops, at its end or cut short.
  virtual void animationDidStopFor(TrelCheckBox& /*checkBox*/) {}
};

/// A box outline that, when on, is filled and carries a check mark, each a shape layer (off box at
/// the bottom, on box above it, check on top), animated between the states in one of seven
/// styles each way. A tap toggles it, tells the delegate and sends the value-changed event. The
/// drawings are square, sized by the height alone. Boxes may form a radio-style group.
class TrelCheckBox : public UIControl {
 public:
  enum class BoxType { circle = 0, square = 1 };
  /// A raw value outside 0…6 behaves as `fade`.
  enum class AnimationType {
    stroke = 0,
    growBox = 1,
    growCheck = 2,
    morphFromLine = 3,
    continuousStroke = 4,
    fade = 5,
    continuousFlatStroke = 6
  };

  using UIControl::UIControl;
  /// Also the interface-file path: the initial style follows the file's settings.
  void initWithFrame(CGRect frame) override;
  /// Every change of size (a frame set in code, or the layout engine's bounds) resizes the drawing.
  void setBounds(const CGRect& bounds) override;
  /// The layout pass rebuilds the layers.
  void layoutSubviews() override;
  CGSize intrinsicContentSize() const override { return frame().size; }
  /// Inside the bounds, or inside `minimumTouchSize` centred on a box smaller than it.
  bool pointInside(CGPoint point) const override;
  bool ownsSingleTap() const override { return true; }

  // Settings.
  BoxType boxType() const { return boxType_; }
  void setBoxType(BoxType type);
  CGFloat lineWidth() const { return lineWidth_; }
  void setLineWidth(CGFloat width);
  CGFloat cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(CGFloat radius);
  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double duration);
  const std::optional<UIColor>& onFillColor() const { return onFillColor_; }
  void setOnFillColor(std::optional<UIColor> color);
  const std::optional<UIColor>& offFillColor() const { return offFillColor_; }
  void setOffFillColor(std::optional<UIColor> color);
  const std::optional<UIColor>& onCheckColor() const { return onCheckColor_; }
  void setOnCheckColor(std::optional<UIColor> color);

  std::weak_ptr<TrelCheckBoxDelegate> delegate;
  /// Takes effect at the next layout pass.
  bool hideBox = false;
  /// The on box's outline; shown from the next layout pass on.
  std::optional<UIColor> onTintColor = mainBackgroundColor();
  /// Kept by the group the box belongs to (the box holds its group, the group its boxes weakly).
  std::shared_ptr<TrelCheckBoxGroup> group;
  AnimationType onAnimationType = AnimationType::stroke;
  AnimationType offAnimationType = AnimationType::stroke;
  CGSize minimumTouchSize{44, 44};

  bool on() const { return on_; }
  /// Without animation.
  void setOn(bool on) { setOn(on, /*animated=*/false); }
  /// Animated: the layers are rebuilt and the style's sequence runs. Not animated: the layers
  /// follow at the next layout pass, and turning off removes the on box and the check at once.
  /// The group is not told; it reads its selection from the boxes.
  void setOn(bool on, bool animated);

  void handleTapCheckBox(UITapGestureRecognizer& sender);
  void rebuildLayers();
  /// The observed animation of a transition stopped: a box that ended off drops its on box and check.
  void animationDidStop(const std::shared_ptr<CAAnimation>& animation, bool finished);

  // The layers, for what draws and tests them; absent while not shown.
  const std::shared_ptr<CAShapeLayer>& offBoxLayer() const { return offBoxLayer_; }
  const std::shared_ptr<CAShapeLayer>& onBoxLayer() const { return onBoxLayer_; }
  const std::shared_ptr<CAShapeLayer>& checkMarkLayer() const { return checkMarkLayer_; }
  TrelPathManager& pathManager();
  TrelAnimationManager& animationManager();

 private:
  void applyInitialStyle();
  void updateOffBoxLayer();
  void updateOnBoxLayer();
  void updateCheckMarkLayer();
  void runOnAnimation();
  void runOffAnimation();
  void runContinuousOff(bool flat);
  void removeOnLayers();
  /// The observer of a sequence's last animation: it holds the box weakly, since an animation
  /// holds its delegate strongly and stays on the layer once done.
  std::shared_ptr<CAAnimationDelegate> observer();

  BoxType boxType_ = BoxType::circle;
  CGFloat lineWidth_ = 2;
  CGFloat cornerRadius_ = 3;
  double animationDuration_ = 0.5;
  std::optional<UIColor> onFillColor_ = enableTextColor();
  // Stored as the single-precision values it was chosen as.
  std::optional<UIColor> offFillColor_ = UIColor(0.13333334f, 0.60784316f, 0.8392157f, 1);
  std::optional<UIColor> onCheckColor_ = UIColor::white();
  std::shared_ptr<CAShapeLayer> onBoxLayer_;
  std::shared_ptr<CAShapeLayer> offBoxLayer_;
  std::shared_ptr<CAShapeLayer> checkMarkLayer_;
  std::shared_ptr<TrelAnimationManager> animationManager_;
  std::shared_ptr<TrelPathManager> pathManager_;
  std::shared_ptr<CAAnimationDelegate> observer_;
  bool on_ = false;
};
