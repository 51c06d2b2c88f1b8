#pragma once

#include "KORVANE_PELLIX/ui/widgets/MarqueeStep.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/uikit/UILabel.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CAGradientLayer;
class CAMediaTimingFunction;
class CAReplicatorLayer;
class UITapGestureRecognizer;
struct Notification;

/// The four control points of a timing function, (0, 0) first and (1, 1) last.
std::array<CGPoint, 4> bezierControlPoints(const CAMediaTimingFunction& function);

inline const std::string MLViewControllerRestart = "MLViewControllerRestart";
inline const std::string MLShouldLabelize = "MLShouldLabelize";
inline const std::string MLShouldAnimate = "MLShouldAnimate";
inline const std::string MLAnimationCompletion = "MLAnimationCompletion";

/// A one-line label that moves its text through its width when the text is wider than the label,
/// and otherwise looks and measures like a plain label. The text is drawn by the inner label
/// `sublabel` (tag 700), which this label owns, places and animates; its own layer is a
/// replicator, so the continuous types show a second copy that follows the first.
///
/// Every setting applies at once: a changed value lays the label out again and restarts the
/// scroll (`relayoutAndScroll(false)`), an equal one does nothing. Nothing happens while the
/// label has no superview or window, or while the controller that owns it has not loaded its
/// view; the next layout pass or window change does the work.
class MarqueeLabel : public UILabel {
 public:
  enum class MarqueeType { left, leftRight, right, rightLeft, continuous, continuousReverse };

  /// Points per second, or seconds for one movement across the travel. 0 or less never scrolls.
  struct SpeedLimit {
    enum class Kind { rate, duration };
    Kind kind = Kind::duration;
    CGFloat value = 7.0;
    static constexpr SpeedLimit rate(CGFloat pointsPerSecond) { return {Kind::rate, pointsPerSecond}; }
    static constexpr SpeedLimit duration(CGFloat seconds) { return {Kind::duration, seconds}; }
    constexpr bool operator==(const SpeedLimit&) const = default;
  };

  enum class ControllerNotificationKind { restart = 0, labelize = 1, animate = 2, completion = 3 };

  /// The scroll cycle's end, told whether it ran to its end.
  using CompletionBlock = std::function<void(bool finished)>;
  /// A fade animation with its duration.
  using FadeAnimation = std::pair<std::shared_ptr<CAKeyframeAnimation>, CGFloat>;

  /// `UIView::make<MarqueeLabel>(frame)` is the frame-only initialiser (a duration of 7 s, no
  /// fade); `make<MarqueeLabel>(frame, SpeedLimit::rate(r), fade)` and the duration form are the
  /// two designated ones. The fade length is capped at half the frame's width.
  explicit MarqueeLabel(UIFactoryKey key, SpeedLimit speed = SpeedLimit::duration(7.0), CGFloat fadeLength = 0)
      : UILabel(key), speed_(speed), initialFadeLength_(fadeLength) {}
  ~MarqueeLabel() override;

  void initWithFrame(CGRect frame) override;
  bool initWithCoder(NSCoder& coder) override;
  /// The interface file's settings reach the sublabel here.
  void awakeFromNib() override;
  std::shared_ptr<CALayer> makeBackingLayer() const override;

  // Settings.
  MarqueeType type() const { return type_; }
  void setType(MarqueeType type);
  /// Used instead of the type's default sequence from the next relayout on.
  const std::optional<std::vector<MarqueeStep>>& scrollSequence() const { return scrollSequence_; }
  void setScrollSequence(std::optional<std::vector<MarqueeStep>> sequence) { scrollSequence_ = std::move(sequence); }
  /// The curve of the movement steps of the default sequences, from the next relayout on.
  UIViewAnimationCurve animationCurve() const { return animationCurve_; }
  void setAnimationCurve(UIViewAnimationCurve curve) { animationCurve_ = curve; }
  /// While true the label never scrolls.
  bool labelize() const { return labelize_; }
  void setLabelize(bool labelize);
  /// A held label rests at home; letting go of it starts a cycle when the text stands at home.
  bool holdScrolling() const { return holdScrolling_; }
  void setHoldScrolling(bool hold);
  /// A tap starts one cycle; cycles no longer repeat by themselves.
  bool tapToScroll() const { return tapToScroll_; }
  void setTapToScroll(bool tap);
  SpeedLimit speed() const { return speed_; }
  void setSpeed(SpeedLimit speed);
  CGFloat fixedDuration() const { return speed_.kind == SpeedLimit::Kind::duration ? speed_.value : 0; }
  void setFixedDuration(CGFloat seconds) { setSpeed(SpeedLimit::duration(seconds)); }
  CGFloat fixedRate() const { return speed_.kind == SpeedLimit::Kind::rate ? speed_.value : 0; }
  void setFixedRate(CGFloat pointsPerSecond) { setSpeed(SpeedLimit::rate(pointsPerSecond)); }
  CGFloat leadingBuffer() const { return leadingBuffer_; }
  void setLeadingBuffer(CGFloat points);
  CGFloat trailingBuffer() const { return trailingBuffer_; }
  void setTrailingBuffer(CGFloat points);
  /// Width of the faded edges; a change rebuilds the mask (animated) before the relayout.
  CGFloat fadeLength() const { return fadeLength_; }
  void setFadeLength(CGFloat points);
  /// The pause at each end of the travel in the default sequences, from the next relayout on.
  CGFloat animationDelay() const { return animationDelay_; }
  void setAnimationDelay(CGFloat seconds) { animationDelay_ = seconds; }

  // State.
  const std::shared_ptr<UILabel>& sublabel() const { return sublabel_; }
  /// The sublabel's frame at rest, as the last relayout computed it.
  CGRect homeLabelFrame() const { return homeLabelFrame_; }
  /// From home to the far end of the travel (negative: to the left).
  CGFloat awayOffset() const { return awayOffset_; }
  const CompletionBlock& scrollCompletionBlock() const { return scrollCompletionBlock_; }
  bool isScrollPaused() const;
  /// The shown text stands away from its home position (false before anything was shown).
  bool isOffHome() const;
  /// Seconds for one movement across the travel.
  CGFloat scrollTravelTime() const;

  // Class operations, for a screen addressing every scrolling label it holds.
  static void postControllerNotification(const std::shared_ptr<UIViewController>& controller,
                                         ControllerNotificationKind kind);
  static void restartLabels(const std::shared_ptr<UIViewController>& controller);
  static void restartLabelsOnAppear(const std::shared_ptr<UIViewController>& controller);
  static void restartLabelsAfterAppear(const std::shared_ptr<UIViewController>& controller);
  static void labelizeLabels(const std::shared_ptr<UIViewController>& controller);
  static void animateLabels(const std::shared_ptr<UIViewController>& controller);

  // Operations.
  virtual void setUpSublabel();
  virtual void copyLabelSettingsToSublabel();
  virtual void relayoutAndScroll(bool force);
  virtual bool needsScrolling() const;
  virtual void runScrollCycle(const std::shared_ptr<CAKeyframeAnimation>& position,
                              const std::optional<FadeAnimation>& fade, CGFloat interval);
  /// The position animation of a sequence and the total time of its cycle.
  virtual std::pair<std::shared_ptr<CAKeyframeAnimation>, CGFloat> makePositionAnimation(
      const std::vector<MarqueeStep>& sequence) const;
  /// The mask's colour animation of a sequence, with the larger of `totalDuration` and the sum
  /// of its scroll steps' times.
  virtual FadeAnimation makeFadeAnimation(const std::vector<MarqueeStep>& sequence, CGFloat totalDuration) const;
  virtual void setUpEdgeFadeMask(CGFloat length, bool animated);
  virtual void animationDidStop(const std::shared_ptr<CAAnimation>& animation, bool finished);
  virtual void restartForViewController(const Notification& notification);
  virtual void labelizeForController(const Notification& notification);
  virtual void animateForController(const Notification& notification);
  virtual void startScrollingIfNeeded();
  virtual void restartLabel();
  virtual void resetScrollState();
  virtual void shutdownLabel();
  virtual void pauseScrolling();
  virtual void resumeScrolling();
  virtual void labelWasTapped(UITapGestureRecognizer& recognizer);
  /// Points where a derived label reacts to the start and end of each cycle; nothing here.
  virtual void scrollCycleWillBegin() {}
  virtual void scrollCycleDidEnd(bool /*finished*/) {}
  /// The first controller up the responder chain, through views only.
  std::shared_ptr<UIViewController> owningViewController() const;
  /// The default sequence of `type` for the geometry of the last relayout.
  std::vector<MarqueeStep> defaultScrollSequence() const;
  /// Of a timing function's control points: the curve parameter whose y is `progress`, by at
  /// most 15 Newton steps.
  static CGFloat timeFraction(const std::array<CGPoint, 4>& controlPoints, CGFloat progress, CGFloat tolerance);

  // The label properties the sublabel carries.
  void setText(std::optional<std::string> text) override;
  void setAttributedText(std::optional<NSAttributedString> text) override;
  void setFont(const UIFont& font) override;
  void setTextColor(std::optional<UIColor> color) override;
  void setBackgroundColor(std::optional<UIColor> color) override;
  void setShadowColor(std::optional<UIColor> color) override;
  void setHighlightedTextColor(std::optional<UIColor> color) override;
  void setShadowOffset(CGSize offset) override;
  void setHighlighted(bool highlighted) override;
  void setEnabled(bool enabled) override;
  void setBaselineAdjustment(UIBaselineAdjustment adjustment) override;
  void setContentMode(UIViewContentMode mode) override;
  /// Always one line, never shrinking the text.
  void setNumberOfLines(int lines) override;
  void setAdjustsFontSizeToFitWidth(bool adjusts) override;
  void setMinimumScaleFactor(CGFloat factor) override;
  void tintColorDidChange() override;
  /// The sublabel's, `leadingBuffer` wider.
  CGSize intrinsicContentSize() const override;
  CGSize sizeThatFits(CGSize size) const override;
  std::shared_ptr<UIView> viewForBaselineLayout() const { return sublabel_; }
  std::shared_ptr<UIView> viewForLastBaselineLayout() const { return sublabel_; }
  /// Only the background: the sublabel draws the text.
  void draw(const CGRect& rect) override;

  void layoutSubviews() override;
  void willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) override;
  void didMoveToWindow() override;

 private:
  bool readyForScroll() const;
  void removeCycleAnimations();
  CGFloat textWidth() const;
  CGFloat travelTime() const;
  bool isLeftMoving() const;
  std::shared_ptr<CAReplicatorLayer> replicator() const;
  std::shared_ptr<CAGradientLayer> maskLayer() const;
  std::shared_ptr<CAAnimationDelegate> animationDelegate();
  void noteIntrinsicSize();
  bool ownedBy(const Notification& notification) const;

  MarqueeType type_ = MarqueeType::continuous;
  std::optional<std::vector<MarqueeStep>> scrollSequence_;
  UIViewAnimationCurve animationCurve_ = UIViewAnimationCurve::linear;
  bool labelize_ = false;
  bool holdScrolling_ = false;
  bool tapToScroll_ = false;
  SpeedLimit speed_;
  CGFloat leadingBuffer_ = 0;
  CGFloat trailingBuffer_ = 0;
  CGFloat fadeLength_ = 0;
  CGFloat animationDelay_ = 1.0;
  std::shared_ptr<UILabel> sublabel_;
  CGRect homeLabelFrame_;
  CGFloat awayOffset_ = 0;
  CompletionBlock scrollCompletionBlock_;

  CGFloat initialFadeLength_ = 0;
  bool decoding_ = false;  // the coder path sets the sublabel up once, after the file's attributes
  std::optional<CGSize> reportedIntrinsicSize_;
  std::shared_ptr<CAAnimationDelegate> animationDelegate_;
};
