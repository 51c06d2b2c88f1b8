/*
 * Scrolls a text that is too wide for its bounds by moving an inner label, the sublabel, while a
 * gradient mask fades the edges. Setters, layout and window changes lead to relayoutAndScroll,
 * which fixes the home frame and the away offset, turns a sequence of scroll and fade steps into
 * two keyframe animations and hands them to runScrollCycle. The end of the position animation
 * returns through animationDidStop to a stored block, which may start the next cycle. The sublabel
 * exists only after creation has finished, so methods that can run earlier test for it.
 */
#include "KORVANE_PELLIX/ui/widgets/MarqueeLabel.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/quartzcore/CAMediaTimingFunction.h"
#include "platform/quartzcore/CAReplicatorLayer.h"
#include "platform/quartzcore/CATransaction.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

/// Longer texts are laid out this wide; the sublabel's line-break mode cuts the rest.
constexpr CGFloat kMaxTextWidth = 5461.0;
constexpr int kSublabelTag = 700;

// The platform holds an animation's delegate strongly. A label that were its own animations'
// delegate would keep itself alive through its sublabel's layer, so the animations hold this
// forwarder, which holds the label weakly.
class LabelAnimationDelegate : public CAAnimationDelegate {
 public:
  explicit LabelAnimationDelegate(std::weak_ptr<MarqueeLabel> label) : label_(std::move(label)) {}
  void animationDidStop(const std::shared_ptr<CAAnimation>& animation, bool finished) override {
    if (auto label = label_.lock()) label->animationDidStop(animation, finished);
  }

 private:
  std::weak_ptr<MarqueeLabel> label_;
};

// Marks the mask's set-up colour fade, so that its end is told apart from the end of a cycle.
class GradientSetupAnimation : public CABasicAnimation {
 public:
  // A layer copies the animation it is given. Copying as this class keeps the type that
  // animationDidStop tests for; a plain copy would be taken for the end of a scroll cycle.
  std::shared_ptr<CAAnimation> copy() const override { return std::make_shared<GradientSetupAnimation>(*this); }
};

std::shared_ptr<CAMediaTimingFunction> timingFunction(UIViewAnimationCurve curve) {
  switch (curve) {
    case UIViewAnimationCurve::easeInOut: return CAMediaTimingFunction::named(CAMediaTimingFunctionName::easeInEaseOut);
    case UIViewAnimationCurve::easeIn: return CAMediaTimingFunction::named(CAMediaTimingFunctionName::easeIn);
    case UIViewAnimationCurve::easeOut: return CAMediaTimingFunction::named(CAMediaTimingFunctionName::easeOut);
    default: return CAMediaTimingFunction::named(CAMediaTimingFunctionName::linear);
  }
}

CGFloat cubic(CGFloat p0, CGFloat p1, CGFloat p2, CGFloat p3, CGFloat t) {
  CGFloat u = 1 - t;
  return p0 * u * u * u + 3 * p1 * t * u * u + 3 * p2 * t * t * u + p3 * t * t * t;
}

// The derivative of cubic by t, which timeFraction divides by in its Newton steps.
CGFloat cubicSlope(CGFloat p0, CGFloat p1, CGFloat p2, CGFloat p3, CGFloat t) {
  CGFloat u = 1 - t;
  return 3 * u * u * (p1 - p0) + 6 * u * t * (p2 - p1) + 3 * t * t * (p3 - p2);
}

const CGColor kClear{0, 0, 0, 0};
const CGColor kBlack{0, 0, 0, 1};

}  // namespace

// Points 0 and 3 are the fixed ends (0,0) and (1,1) of a timing curve; x is the fraction of time
// and y the fraction of progress.
std::array<CGPoint, 4> bezierControlPoints(const CAMediaTimingFunction& function) {
  std::array<CGPoint, 4> points;
  for (int i = 0; i < 4; ++i) {
    auto p = function.getControlPoint(i);
    points[size_t(i)] = {CGFloat(p[0]), CGFloat(p[1])};
  }
  return points;
}

// ---- Creation ----

MarqueeLabel::~MarqueeLabel() {
  // A label destroyed when no Environment is current skips the removal instead of asking for the
  // default centre.
  if (Environment::hasCurrent()) NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

// A replicator layer can draw the sublabel a second time, which the continuous types use for the
// copy that follows the text. replicator() relies on this class.
std::shared_ptr<CALayer> MarqueeLabel::makeBackingLayer() const { return CAReplicatorLayer::make(); }

void MarqueeLabel::initWithFrame(CGRect frame) {
  // Half the width is the most two fades can share without crossing: at width 100 the cap is 50,
  // and both inner gradient stops fall at 0.5. While decoding, initWithCoder gives the fade its
  // starting value and builds the sublabel itself.
  if (!decoding_) fadeLength_ = std::min(initialFadeLength_, frame.size.width / 2);
  UILabel::initWithFrame(frame);
  if (!decoding_) setUpSublabel();
}

bool MarqueeLabel::initWithCoder(NSCoder& coder) {
  // These starting values go in before the base class decodes, so whatever decoding sets replaces
  // them. The flag keeps initWithFrame from building the sublabel early; it is built once, after
  // decoding succeeds, and a failed decode leaves neither sublabel nor observers.
  speed_ = SpeedLimit::duration(7.0);
  fadeLength_ = 0;
  decoding_ = true;
  bool made = UILabel::initWithCoder(coder);
  decoding_ = false;
  if (!made) return false;
  setUpSublabel();
  return true;
}

// Settings decoded before the sublabel existed reached only the UILabel part, so they are carried
// over here.
void MarqueeLabel::awakeFromNib() {
  UILabel::awakeFromNib();
  copyLabelSettingsToSublabel();
}

void MarqueeLabel::setUpSublabel() {
  sublabel_ = UIView::make<UILabel>(bounds());
  sublabel_->setTag(kSublabelTag);
  // With the anchor at the top left corner, the layer's position equals the frame's origin. The
  // position animation and isOffHome both use homeLabelFrame_.origin as a position and would be
  // off by half the text's size with the default centre anchor.
  sublabel_->layer()->setAnchorPoint({0, 0});
  addSubview(sublabel_);
  // The sublabel is usually wider than the label while scrolling; without clipping it would show
  // outside the bounds.
  setClipsToBounds(true);
  UILabel::setNumberOfLines(1);

  auto self = std::static_pointer_cast<MarqueeLabel>(selfView());
  auto& center = NotificationCenter::defaultCenter();
  center.addObserver(self, &MarqueeLabel::restartForViewController, MLViewControllerRestart);
  center.addObserver(self, &MarqueeLabel::labelizeForController, MLShouldLabelize);
  center.addObserver(self, &MarqueeLabel::animateForController, MLShouldAnimate);
  center.addObserver(self, &MarqueeLabel::restartLabel, UIApplicationDidBecomeActiveNotification);
  center.addObserver(self, &MarqueeLabel::shutdownLabel, UIApplicationDidEnterBackgroundNotification);
}

// The qualified calls read what the UILabel part holds, whatever this class overrides. A missing
// background becomes clear. Writing straight to the sublabel starts no relayout.
void MarqueeLabel::copyLabelSettingsToSublabel() {
  sublabel_->setText(UILabel::text());
  sublabel_->setFont(UILabel::font());
  sublabel_->setTextColor(UILabel::textColor());
  sublabel_->setBackgroundColor(UILabel::backgroundColor().value_or(UIColor::clear()));
  sublabel_->setShadowColor(UILabel::shadowColor());
  sublabel_->setShadowOffset(UILabel::shadowOffset());
  UILabel::copyDisplaySettings(*this, *sublabel_);
}

// ---- Settings ----

void MarqueeLabel::setType(MarqueeType type) {
  // A repeated value returns early, here and in the setters below, because a relayout removes the
  // running animations and sends the text back home.
  if (type == type_) return;
  type_ = type;
  relayoutAndScroll(false);
}

void MarqueeLabel::setLabelize(bool labelize) {
  if (labelize == labelize_) return;
  labelize_ = labelize;
  relayoutAndScroll(false);
}

void MarqueeLabel::setHoldScrolling(bool hold) {
  if (hold == holdScrolling_) return;
  holdScrolling_ = hold;
  // Setting the hold does not cut a running cycle; the completion block sees the flag when that
  // cycle ends. Releasing it starts a new cycle only for a text that rests at home and is too
  // wide.
  if (!hold && !isOffHome() && !labelize_ && needsScrolling()) relayoutAndScroll(false);
}

void MarqueeLabel::setTapToScroll(bool tap) {
  if (tap == tapToScroll_) return;
  tapToScroll_ = tap;
  if (tap) {
    auto recognizer = UIGestureRecognizer::make<UITapGestureRecognizer>();
    recognizer->addTarget(std::static_pointer_cast<MarqueeLabel>(selfView()), &MarqueeLabel::labelWasTapped);
    addGestureRecognizer(recognizer);
    // Labels ignore touches by default, so the recogniser would get no tap without this.
    setUserInteractionEnabled(true);
  } else {
    auto recognizers = gestureRecognizers();
    if (!recognizers.empty()) removeGestureRecognizer(recognizers.front());
    setUserInteractionEnabled(false);
  }
}

void MarqueeLabel::setSpeed(SpeedLimit speed) {
  if (speed == speed_) return;
  speed_ = speed;
  relayoutAndScroll(false);
}

void MarqueeLabel::setLeadingBuffer(CGFloat points) {
  if (points == leadingBuffer_) return;
  leadingBuffer_ = points;
  relayoutAndScroll(false);
}

void MarqueeLabel::setTrailingBuffer(CGFloat points) {
  if (points == trailingBuffer_) return;
  trailingBuffer_ = points;
  relayoutAndScroll(false);
}

void MarqueeLabel::setFadeLength(CGFloat points) {
  if (points == fadeLength_) return;
  fadeLength_ = points;
  setUpEdgeFadeMask(points, /*animated=*/true);
  relayoutAndScroll(false);
}

// ---- State ----

bool MarqueeLabel::isScrollPaused() const { return sublabel_ && sublabel_->layer()->speed() == 0; }

// The layer's own position stays at home during an animation; only the presentation layer tells
// where the text is on screen. During the delay at the start of a cycle the text still counts as
// home, and without a presentation layer it does too.
bool MarqueeLabel::isOffHome() const {
  if (!sublabel_) return false;
  auto shown = sublabel_->layer()->presentation();
  return shown && shown->position().x != homeLabelFrame_.origin.x;
}

// Gives the seconds for one way. A duration is used as it is; a rate divides the distance, so an
// offset of -200 at 50 points a second takes 4 seconds. relayoutAndScroll gets here only after
// needsScrolling has demanded a positive speed.
CGFloat MarqueeLabel::scrollTravelTime() const {
  if (speed_.kind == SpeedLimit::Kind::duration) return speed_.value;
  return std::abs(awayOffset_) / speed_.value;
}

bool MarqueeLabel::isLeftMoving() const {
  return type_ == MarqueeType::left || type_ == MarqueeType::leftRight || type_ == MarqueeType::continuous;
}

std::shared_ptr<CAReplicatorLayer> MarqueeLabel::replicator() const {
  return std::dynamic_pointer_cast<CAReplicatorLayer>(layer());
}

std::shared_ptr<CAGradientLayer> MarqueeLabel::maskLayer() const {
  return std::dynamic_pointer_cast<CAGradientLayer>(layer()->mask());
}

// Made on first use and shared by the position and mask set-up animations. It can't be made in a
// constructor, because it needs a weak pointer to the finished label.
std::shared_ptr<CAAnimationDelegate> MarqueeLabel::animationDelegate() {
  if (!animationDelegate_) animationDelegate_ = std::make_shared<LabelAnimationDelegate>(weakSelf(this));
  return animationDelegate_;
}

// ---- Class operations ----

void MarqueeLabel::postControllerNotification(const std::shared_ptr<UIViewController>& controller,
                                              ControllerNotificationKind kind) {
  // Indexed by the enum's value, so the order of the names has to follow
  // ControllerNotificationKind.
  static const std::string names[] = {MLViewControllerRestart, MLShouldLabelize, MLShouldAnimate,
                                      MLAnimationCompletion};
  NotificationCenter::defaultCenter().post(names[int(kind)], nullptr, {{"controller", controller}});
}

void MarqueeLabel::restartLabels(const std::shared_ptr<UIViewController>& controller) {
  postControllerNotification(controller, ControllerNotificationKind::restart);
}
void MarqueeLabel::restartLabelsOnAppear(const std::shared_ptr<UIViewController>& controller) {
  postControllerNotification(controller, ControllerNotificationKind::restart);
}
void MarqueeLabel::restartLabelsAfterAppear(const std::shared_ptr<UIViewController>& controller) {
  postControllerNotification(controller, ControllerNotificationKind::restart);
}
void MarqueeLabel::labelizeLabels(const std::shared_ptr<UIViewController>& controller) {
  postControllerNotification(controller, ControllerNotificationKind::labelize);
}
void MarqueeLabel::animateLabels(const std::shared_ptr<UIViewController>& controller) {
  postControllerNotification(controller, ControllerNotificationKind::animate);
}

// ---- Layout ----

std::shared_ptr<UIViewController> MarqueeLabel::owningViewController() const {
  // Climbs the responder chain through views until the first controller. A responder that is
  // neither a view nor a controller ends the search with nothing.
  for (auto next = nextResponder(); next;) {
    if (auto controller = std::dynamic_pointer_cast<UIViewController>(next)) return controller;
    auto view = std::dynamic_pointer_cast<UIView>(next);
    if (!view) return nullptr;
    next = view->nextResponder();
  }
  return nullptr;
}

// A label in a window but under no controller counts as ready; one under a controller waits until
// that controller's view is loaded.
bool MarqueeLabel::readyForScroll() const {
  if (!superview() || !window()) return false;
  auto owner = owningViewController();
  return !owner || owner->isViewLoaded();
}

// The unlimited size gives the text's natural width on one line. Callers must have checked that
// the sublabel exists.
CGFloat MarqueeLabel::textWidth() const {
  return sublabel_->sizeThatFits({CGFloatGreatestFiniteMagnitude, CGFloatGreatestFiniteMagnitude}).width;
}

bool MarqueeLabel::needsScrolling() const {
  if (!sublabel_ || !sublabel_->text() || sublabel_->text()->empty()) return false;
  if (labelize_ || !(speed_.value > 0)) return false;
  CGFloat width = std::min(textWidth(), kMaxTextWidth);
  // With a text of 195, a leading buffer of 10 and bounds of 200, 205 exceeds 200 and the text
  // scrolls. An exact fit stays still.
  return width + leadingBuffer_ > bounds().size.width + std::numeric_limits<double>::epsilon();
}

void MarqueeLabel::noteIntrinsicSize() {
  // The platform re-lays out whoever invalidates; an unchanged size is not worth a pass.
  CGSize now = intrinsicContentSize();
  if (reportedIntrinsicSize_ == now) return;
  reportedIntrinsicSize_ = now;
  invalidateIntrinsicContentSize();
}

void MarqueeLabel::removeCycleAnimations() {
  if (auto mask = layer()->mask()) mask->removeAllAnimations();
  sublabel_->layer()->removeAllAnimations();
  // With the block gone, a late stop report for a removed animation finds nothing to run and can't
  // start another cycle.
  scrollCompletionBlock_ = nullptr;
}

// Drops the running cycle and starts again from a fresh measurement: a text that fits is laid out
// at rest, a longer one gets its geometry, mask and cycle. A label that is not yet on screen is
// left untouched; didMoveToWindow and layoutSubviews come back here later. `force` only overrides
// the hold.
void MarqueeLabel::relayoutAndScroll(bool force) {
  if (!sublabel_ || !readyForScroll()) return;
  CGFloat measured = textWidth();
  noteIntrinsicSize();
  removeCycleAnimations();

  CGRect b = bounds();
  bool reverse = type_ == MarqueeType::rightLeft || type_ == MarqueeType::continuousReverse;
  if (!needsScrolling()) {
    sublabel_->setTextAlignment(textAlignment());
    sublabel_->setLineBreakMode(lineBreakMode());
    // A resting text keeps its buffer on the side it would start from. At width 200 and buffer 10
    // it spans 10 to 200, or 0 to 190 for the two reverse types. The second copy and the mask are
    // removed too, or they would stay from an earlier, longer text.
    CGFloat width = std::max<CGFloat>(0, b.size.width - leadingBuffer_);
    CGRect home = reverse ? CGRect{b.origin.x, b.origin.y, width, b.size.height}
                          : CGRect{leadingBuffer_, 0, width, b.size.height};
    homeLabelFrame_ = home.integral();
    awayOffset_ = 0;
    replicator()->setInstanceCount(1);
    sublabel_->setFrame(homeLabelFrame_);
    layer()->setMask(nullptr);
    return;
  }

  CGFloat w = std::min(measured, kMaxTextWidth);
  // The largest of the three keeps the following copy clear of both buffers and of the fade zone.
  CGFloat gap = std::max({leadingBuffer_, trailingBuffer_, fadeLength_});
  CGFloat h = b.size.height;
  switch (type_) {
    case MarqueeType::continuous:
      homeLabelFrame_ = CGRect{leadingBuffer_, 0, w, h}.integral();
      // One text width plus the gap: a width of 300 and a gap of 20 give -320. The rounded frame
      // width is used, so that the offset agrees with what is on screen.
      awayOffset_ = -(homeLabelFrame_.size.width + gap);
      break;
    case MarqueeType::continuousReverse:
      homeLabelFrame_ = CGRect{b.size.width - (w + leadingBuffer_), 0, w, h}.integral();
      awayOffset_ = homeLabelFrame_.size.width + gap;
      break;
    case MarqueeType::left:
    case MarqueeType::leftRight:
      homeLabelFrame_ = CGRect{leadingBuffer_, 0, w, h}.integral();
      // Stops with the end of the text one trailing buffer inside the right edge. For bounds 200,
      // text 300 and buffers 10 and 20 the offset is -130: the text goes from x = 10 to -120 and
      // ends at 180.
      awayOffset_ = b.size.width - (w + leadingBuffer_ + trailingBuffer_);
      sublabel_->setTextAlignment(NSTextAlignment::left);
      break;
    case MarqueeType::right:
    case MarqueeType::rightLeft:
      homeLabelFrame_ = CGRect{b.size.width - (w + leadingBuffer_), 0, w, h}.integral();
      // The mirror case. With the same numbers the text starts at x = -110, moves by +130 and
      // stops at 20, one trailing buffer inside the left edge.
      awayOffset_ = w + trailingBuffer_ + leadingBuffer_ - b.size.width;
      sublabel_->setTextAlignment(NSTextAlignment::right);
      break;
  }
  sublabel_->setFrame(homeLabelFrame_);
  if (type_ == MarqueeType::continuous || type_ == MarqueeType::continuousReverse) {
    replicator()->setInstanceCount(2);
    // The copy stands as far behind the text as the text will travel, at +320 for an offset of
    // -320. At the end of a cycle it covers the home place exactly, so the jump back to the start
    // can't be seen.
    replicator()->setInstanceTransform(CATransform3DMakeTranslation(-awayOffset_, 0, 0));
  } else {
    replicator()->setInstanceCount(1);
  }

  // Has to follow the geometry above, because the default sequence reads the away offset and the
  // home frame.
  auto sequence = scrollSequence_ ? *scrollSequence_ : defaultScrollSequence();
  setUpEdgeFadeMask(fadeLength_, /*animated=*/true);
  // A held label stops here with its frame, copies and mask already in place, ready for a later
  // start.
  if (!force && holdScrolling_) return;
  auto [position, total] = makePositionAnimation(sequence);
  // A custom sequence whose times add up to nothing has no cycle: the text stays at home.
  if (!(total > 0)) return;
  runScrollCycle(position, makeFadeAnimation(sequence, total), total);
}

void MarqueeLabel::layoutSubviews() {
  UILabel::layoutSubviews();
  relayoutAndScroll(false);
}

void MarqueeLabel::willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) {
  UILabel::willMoveToWindow(newWindow);
  // Stops the cycle before the label leaves its window, so no block is left to restart it off
  // screen.
  if (!newWindow) shutdownLabel();
}

void MarqueeLabel::didMoveToWindow() {
  UILabel::didMoveToWindow();
  // Joining a window is where a label whose text was set while detached gets its first layout,
  // since relayoutAndScroll refused until now.
  if (window())
    relayoutAndScroll(false);
  else
    shutdownLabel();
}

// ---- Sequences and animations ----

CGFloat MarqueeLabel::timeFraction(const std::array<CGPoint, 4>& c, CGFloat progress, CGFloat tolerance) {
  // Newton's method for the curve parameter at which y reaches `progress`, starting from progress
  // itself and ending after at most 15 steps. A nearly flat slope ends it early, as the division
  // would throw t far away. The result is a curve parameter, not a time; the caller puts it
  // through the x curve to get the time.
  CGFloat t = progress;
  for (int i = 0; i < 15; ++i) {
    CGFloat y = cubic(c[0].y, c[1].y, c[2].y, c[3].y, t);
    if (std::abs(y - progress) < tolerance) break;
    CGFloat slope = cubicSlope(c[0].y, c[1].y, c[2].y, c[3].y, t);
    if (std::abs(slope) < 0.000001) break;
    t -= (y - progress) / slope;
  }
  return t;
}

std::vector<MarqueeStep> MarqueeLabel::defaultScrollSequence() const {
  const CGFloat d = animationDelay_;
  const CGFloat D = scrollTravelTime();
  const auto C = animationCurve_;
  const auto linear = UIViewAnimationCurve::linear;
  const auto lead = EdgeFade::leadingEdge(), trail = EdgeFade::trailingEdge(), both = EdgeFade::both();
  using P = ScrollStep::Position;
  switch (type_) {
    case MarqueeType::left:
    case MarqueeType::right:
      // The step of length 0 pins a keyframe at the start. A positive fade step counts from the
      // end of the scroll step before it, a negative one back from the end of the scroll step
      // after it. With d = 1 and D = 7 the cycle lasts 9 seconds and the fades fall at 1.2 and
      // 7.8.
      return {ScrollStep{0, linear, P::home(), trail},
              ScrollStep{d, linear, P::home(), trail},
              FadeStep{0.2, linear, both},
              FadeStep{-0.2, linear, both},
              ScrollStep{D, C, P::away(), lead},
              ScrollStep{d, linear, P::away(), lead}};
    case MarqueeType::leftRight:
    case MarqueeType::rightLeft:
      // The return trip is part of the cycle, which ends at home where the next one begins. With d
      // = 1 and D = 7 it lasts 16 seconds.
      return {ScrollStep{0, linear, P::home(), trail},
              ScrollStep{d, linear, P::home(), trail},
              FadeStep{0.2, linear, both},
              FadeStep{-0.2, linear, both},
              ScrollStep{D, C, P::away(), lead},
              ScrollStep{d, linear, P::away(), lead},
              FadeStep{0.2, linear, both},
              FadeStep{-0.2, linear, both},
              ScrollStep{D, C, P::home(), trail}};
    case MarqueeType::continuous:
    case MarqueeType::continuousReverse: {
      // The moment the following copy has moved by the text's own width along the curve.
      CGFloat p = std::abs(homeLabelFrame_.size.width / awayOffset_);
      auto c = bezierControlPoints(*timingFunction(C));
      CGFloat t = timeFraction(c, p, 1 / (100 * (d + D)));
      CGFloat x = cubic(c[0].x, c[1].x, c[2].x, c[3].x, t);
      // x is the fraction of the travel time at which the text has moved by its own width, so D *
      // x - D is a negative step back from the end: with D = 7 and x = 0.9 it is -0.7. From there
      // to the end the leading fade clears, as the gap passes that edge.
      return {ScrollStep{0, linear, P::home(), trail}, ScrollStep{d, linear, P::home(), trail},
              FadeStep{0.2, linear, both}, FadeStep{D * x - D, linear, both}, ScrollStep{D, C, P::away(), trail}};
    }
  }
  return {};
}

// Builds the sublabel's path from the scroll steps alone. Fade steps lie within the time of the
// scroll steps, so they add nothing to the total, which is also returned as the length of the
// cycle.
std::pair<std::shared_ptr<CAKeyframeAnimation>, CGFloat> MarqueeLabel::makePositionAnimation(
    const std::vector<MarqueeStep>& sequence) const {
  CGFloat total = 0;
  for (auto& step : sequence)
    if (auto s = std::get_if<ScrollStep>(&step)) total += s->timeStep;
  std::vector<float> keyTimes;
  std::vector<CAValue> values;
  std::vector<std::shared_ptr<CAMediaTimingFunction>> timings;
  CGFloat sum = 0;
  for (auto& step : sequence) {
    auto s = std::get_if<ScrollStep>(&step);
    if (!s) continue;
    sum += s->timeStep;
    // Key times are running sums over the total: steps of 0, 1, 7 and 1 give 0, 0.11, 0.89 and 1.
    // A total of zero gives zeros instead of a division by zero, and the caller then starts no
    // cycle.
    keyTimes.push_back(total > 0 ? float(sum / total) : 0.f);
    CGFloat x = homeLabelFrame_.origin.x;
    if (s->position.kind == ScrollPosition::Kind::away)
      x += awayOffset_;
    else if (s->position.kind == ScrollPosition::Kind::partial)
      x += awayOffset_ * s->position.fraction;
    values.push_back(CGPoint{x, homeLabelFrame_.origin.y});
    // A timing function shapes the way between two keyframes, so there is one fewer than there are
    // values and the first step's curve goes unused.
    if (values.size() > 1) timings.push_back(timingFunction(s->timingFunction));
  }
  auto animation = CAKeyframeAnimation::make("position");
  animation->setKeyTimes(std::move(keyTimes));
  animation->setValues(std::move(values));
  animation->setTimingFunctions(std::move(timings));
  return {animation, total};
}

MarqueeLabel::FadeAnimation MarqueeLabel::makeFadeAnimation(const std::vector<MarqueeStep>& sequence,
                                                            CGFloat totalDuration) const {
  std::vector<float> keyTimes;
  std::vector<CAValue> values;
  std::vector<std::shared_ptr<CAMediaTimingFunction>> timings;
  CGFloat scrolled = 0;
  auto isScroll = [&](size_t i) { return i < sequence.size() && std::holds_alternative<ScrollStep>(sequence[i]); };
  // Finds each step's moment on the time line of the scroll steps. A fade step is dropped when it
  // opens the sequence or when its neighbour on the side it counts from is not a scroll step,
  // since it then has no time to refer to.
  for (size_t i = 0; i < sequence.size(); ++i) {
    CGFloat step = timeStep(sequence[i]);
    CGFloat moment;
    if (isScroll(i)) {
      scrolled += step;
      moment = scrolled;
    } else if (i == 0) {
      continue;
    } else if (step >= 0) {
      if (!isScroll(i - 1)) continue;
      moment = scrolled + step;
    } else {
      if (!isScroll(i + 1)) continue;
      moment = scrolled + timeStep(sequence[i + 1]) + step;
    }
    keyTimes.push_back(totalDuration > 0 ? float(moment / totalDuration) : 0.f);
    EdgeFade fades = edgeFades(sequence[i]);
    // Only alpha matters in a mask: clear lets the text fade out at that edge, black keeps it
    // fully visible.
    CGColor a = fades.contains(EdgeFade::leadingEdge()) ? kClear : kBlack;
    CGColor b = fades.contains(EdgeFade::trailingEdge()) ? kClear : kBlack;
    // The four colours belong to the four gradient stops, from left to right. The leading edge is
    // the left one for a text that moves left and the right one otherwise, so the ends are
    // swapped.
    values.push_back(isLeftMoving() ? std::vector<CGColor>{a, kBlack, kBlack, b}
                                    : std::vector<CGColor>{b, kBlack, kBlack, a});
    if (values.size() > 1) timings.push_back(timingFunction(timingFunction(sequence[i])));
  }
  auto animation = CAKeyframeAnimation::make("colors");
  animation->setValues(std::move(values));
  animation->setKeyTimes(std::move(keyTimes));
  animation->setTimingFunctions(std::move(timings));
  return {animation, std::max(totalDuration, scrolled)};
}

void MarqueeLabel::setUpEdgeFadeMask(CGFloat length, bool animated) {
  auto mask = maskLayer();
  if (mask) mask->removeAllAnimations();
  // No fade needs no mask, and the running cycle's gradient goes with it.
  if (length <= 0) {
    layer()->setMask(nullptr);
    return;
  }
  CATransaction::begin();
  // The mask's layer properties would otherwise animate implicitly, and its edges would lag behind
  // a resize.
  CATransaction::setDisableActions(true);
  bool made = false;
  if (!mask) {
    mask = CAGradientLayer::make();
    mask->setShouldRasterize(true);
    mask->setRasterizationScale(UIScreen::main().scale());
    mask->setStartPoint({0, 0.5});
    mask->setEndPoint({1, 0.5});
    made = true;
  }
  CGRect b = layer()->bounds();
  // For a length of 10 and a width of 200 the inner stops are 0.05 and 0.95, so each fade covers
  // 10 points.
  CGFloat width = bounds().size.width;
  // At width 0 the stops are left alone; they are made again once the bounds change.
  if ((made || mask->bounds() != b) && width > 0)
    mask->setLocations({0.f, float(length / width), float(1 - length / width), 1.f});
  mask->setBounds(b);
  mask->setPosition({bounds().midX(), bounds().midY()});
  layer()->setMask(mask);

  // At home only the side where the text runs on is faded: the right one, or the left one for the
  // two reverse types. A text that fits keeps all four stops black.
  CGColor v = needsScrolling() ? kClear : kBlack;
  bool reverse = type_ == MarqueeType::rightLeft || type_ == MarqueeType::continuousReverse;
  std::vector<CGColor> resting =
      reverse ? std::vector<CGColor>{v, kBlack, kBlack, kBlack} : std::vector<CGColor>{kBlack, kBlack, kBlack, v};
  if (!animated) {
    mask->setColors(resting);
    CATransaction::commit();
    return;
  }
  CATransaction::commit();
  auto fade = std::make_shared<GradientSetupAnimation>();
  fade->setKeyPath("colors");
  if (!mask->colors().empty()) fade->setFromValue(mask->colors());
  fade->setToValue(resting);
  // The end colours are held by the animation, not yet by the mask. They stay on screen until
  // animationDidStop or runScrollCycle copies them to the mask and removes the animation.
  fade->setFillMode(CAMediaTimingFillMode::forwards);
  fade->setRemovedOnCompletion(false);
  fade->setDelegate(animationDelegate());
  fade->setDuration(0.25);
  mask->addAnimation(fade, "setupFade");
}

// Plays one cycle. The first call comes from relayoutAndScroll, later ones from the block stored
// here, with the same animations. The label may have left its window between two cycles, so
// readiness is tested again.
void MarqueeLabel::runScrollCycle(const std::shared_ptr<CAKeyframeAnimation>& position,
                                  const std::optional<FadeAnimation>& fade, CGFloat interval) {
  if (!sublabel_ || !readyForScroll()) return;
  scrollCycleWillBegin();
  CATransaction::begin();
  // Neither keyframe animation has a duration of its own; taking both from the transaction keeps
  // movement and fades in step.
  CATransaction::setAnimationDuration(interval);
  std::optional<FadeAnimation> carried;
  auto mask = maskLayer();
  if (fadeLength_ > 0 && mask) {
    // A set-up fade may still be running. Its target colours go to the mask before it is removed,
    // or the mask would jump back to the colours it had before.
    if (auto setup = std::dynamic_pointer_cast<CABasicAnimation>(mask->animation("setupFade")))
      if (auto colors = std::get_if<std::vector<CGColor>>(&setup->toValue())) mask->setColors(*colors);
    mask->removeAnimation("setupFade");
    if (fade) {
      mask->addAnimation(fade->first, "gradient");
      carried = fade;
    }
  }
  // The label owns this block, so the block holds the label weakly; a strong reference would keep
  // both alive for good. The fade is carried only if there was a mask to put it on.
  scrollCompletionBlock_ = [weak = weakSelf(this), position, interval, carried](bool finished) {
    auto self = weak.lock();
    if (!self) return;
    self->scrollCycleDidEnd(finished);
    // scrollCycleDidEnd runs first, so a hold it sets already counts here. A lost window, an
    // animation still under the position key, an interrupted end, a cleared block, a text that now
    // fits, tap mode and a hold each end the chain of cycles.
    if (!self->window() || self->sublabel_->layer()->animation("position") || !finished ||
        !self->scrollCompletionBlock_ || !self->needsScrolling() || self->tapToScroll_ || self->holdScrolling_)
      return;
    self->runScrollCycle(position, carried, interval);
  };
  position->setValue(true, MLAnimationCompletion);
  position->setDelegate(animationDelegate());
  if (type_ == MarqueeType::left || type_ == MarqueeType::right) {
    // The text waits at the far end until the next cycle puts it back home.
    position->setRemovedOnCompletion(false);
    position->setFillMode(CAMediaTimingFillMode::forwards);
  }
  sublabel_->layer()->addAnimation(position, "position");
  CATransaction::commit();
}

void MarqueeLabel::animationDidStop(const std::shared_ptr<CAAnimation>& animation, bool finished) {
  // The gradient animation of a cycle has no delegate, so a stop comes either from this set-up
  // fade or from the position animation. For the fade, the mask takes over the final colours
  // before the animation that showed them is removed.
  if (auto setup = std::dynamic_pointer_cast<GradientSetupAnimation>(animation)) {
    auto mask = maskLayer();
    if (!mask) return;
    if (auto colors = std::get_if<std::vector<CGColor>>(&setup->toValue())) mask->setColors(*colors);
    mask->removeAnimation("setupFade");
    return;
  }
  // A copy: the block may start the next cycle, which replaces the member while it runs.
  if (auto block = scrollCompletionBlock_) block(finished);
}

// ---- Starting and stopping ----

bool MarqueeLabel::ownedBy(const Notification& notification) const {
  auto controller = notification.value<std::shared_ptr<UIViewController>>("controller");
  // A missing or null controller matches no label. Without this test it would equal the null owner
  // of every label that stands under no controller.
  if (!controller || !*controller) return false;
  return owningViewController() == *controller;
}

void MarqueeLabel::restartForViewController(const Notification& notification) {
  if (!ownedBy(notification)) return;
  shutdownLabel();
  if (needsScrolling() && !tapToScroll_ && !holdScrolling_) relayoutAndScroll(false);
}

void MarqueeLabel::labelizeForController(const Notification& notification) {
  if (ownedBy(notification)) setLabelize(true);
}

void MarqueeLabel::animateForController(const Notification& notification) {
  if (ownedBy(notification)) setLabelize(false);
}

void MarqueeLabel::startScrollingIfNeeded() {
  // A text already on its way is left alone, since a relayout would send it back home.
  if (needsScrolling() && !isOffHome()) relayoutAndScroll(false);
}

void MarqueeLabel::restartLabel() {
  shutdownLabel();
  if (needsScrolling() && !tapToScroll_ && !holdScrolling_) relayoutAndScroll(false);
}

// Forgets the geometry along with the animations. The null frame is no usable home, so
// relayoutAndScroll has to set it again before the text can scroll.
void MarqueeLabel::resetScrollState() {
  removeCycleAnimations();
  homeLabelFrame_ = CGRect::null();
  awayOffset_ = 0;
}

// Without its animation the sublabel shows at its home frame again, and the mask takes its resting
// colours at once. The geometry is kept, and nothing starts until another call asks for it.
void MarqueeLabel::shutdownLabel() {
  if (!sublabel_) return;
  removeCycleAnimations();
  setUpEdgeFadeMask(fadeLength_, /*animated=*/false);
}

void MarqueeLabel::pauseScrolling() {
  if (isScrollPaused() || !isOffHome()) return;
  auto pause = [](CALayer& layer) {
    // The layer's current time has to be read before its speed becomes 0; stored as the offset, it
    // freezes the picture at that moment. The mask is stopped in the same way so that the fades
    // stay with the text.
    double t = layer.convertTime(CACurrentMediaTime(), nullptr);
    layer.setSpeed(0);
    layer.setTimeOffset(t);
  };
  pause(*sublabel_->layer());
  if (auto mask = layer()->mask()) pause(*mask);
}

void MarqueeLabel::resumeScrolling() {
  if (!isScrollPaused()) return;
  auto resume = [](CALayer& layer) {
    // Begin time is cleared before the conversion so that an earlier pause doesn't count twice. If
    // the layer stopped at 12 and the clock now gives 20, the new begin time is 8 and the layer
    // goes on from 12.
    double paused = layer.timeOffset();
    layer.setSpeed(1);
    layer.setTimeOffset(0);
    layer.setBeginTime(0);
    layer.setBeginTime(layer.convertTime(CACurrentMediaTime(), nullptr) - paused);
  };
  resume(*sublabel_->layer());
  if (auto mask = layer()->mask()) resume(*mask);
}

void MarqueeLabel::labelWasTapped(UITapGestureRecognizer& /*recognizer*/) {
  // The tap starts a cycle even under a hold, but not while the text is away from home.
  if (needsScrolling() && !isOffHome()) relayoutAndScroll(/*force=*/true);
}

// ---- Label properties ----

void MarqueeLabel::setText(std::optional<std::string> text) {
  // Before the sublabel exists the text goes to the UILabel part alone. Afterwards the sublabel is
  // what shows and is measured, so it comes first, and the UILabel part receives the same text at
  // the end.
  if (!sublabel_) return UILabel::setText(std::move(text));
  if (text == sublabel_->text()) return;
  sublabel_->setText(std::move(text));
  relayoutAndScroll(false);
  UILabel::setText(sublabel_->text());
}

void MarqueeLabel::setAttributedText(std::optional<NSAttributedString> text) {
  if (!sublabel_) return UILabel::setAttributedText(std::move(text));
  if (text == sublabel_->attributedText()) return;
  sublabel_->setAttributedText(std::move(text));
  relayoutAndScroll(false);
  UILabel::setAttributedText(sublabel_->attributedText());
}

void MarqueeLabel::setFont(const UIFont& font) {
  if (!sublabel_) return UILabel::setFont(font);
  if (font == sublabel_->font()) return;
  sublabel_->setFont(font);
  UILabel::setFont(font);
  // A new font changes the text's width, and with it the need to scroll and the distance.
  relayoutAndScroll(false);
}

void MarqueeLabel::setTextColor(std::optional<UIColor> color) {
  // Colours and the other display settings below go to both labels but leave the width alone, so
  // the running cycle continues.
  if (sublabel_) sublabel_->setTextColor(color);
  UILabel::setTextColor(color);
}

void MarqueeLabel::setBackgroundColor(std::optional<UIColor> color) {
  if (sublabel_) sublabel_->setBackgroundColor(color);
  UILabel::setBackgroundColor(color);
}

void MarqueeLabel::setShadowColor(std::optional<UIColor> color) {
  if (sublabel_) sublabel_->setShadowColor(color);
  UILabel::setShadowColor(color);
}

void MarqueeLabel::setHighlightedTextColor(std::optional<UIColor> color) {
  if (sublabel_) sublabel_->setHighlightedTextColor(color);
  UILabel::setHighlightedTextColor(color);
}

void MarqueeLabel::setShadowOffset(CGSize offset) {
  if (sublabel_) sublabel_->setShadowOffset(offset);
  UILabel::setShadowOffset(offset);
}

void MarqueeLabel::setHighlighted(bool highlighted) {
  if (sublabel_) sublabel_->setHighlighted(highlighted);
  UILabel::setHighlighted(highlighted);
}

void MarqueeLabel::setEnabled(bool enabled) {
  if (sublabel_) sublabel_->setEnabled(enabled);
  UILabel::setEnabled(enabled);
}

void MarqueeLabel::setBaselineAdjustment(UIBaselineAdjustment adjustment) {
  if (sublabel_) sublabel_->setBaselineAdjustment(adjustment);
  UILabel::setBaselineAdjustment(adjustment);
}

void MarqueeLabel::setContentMode(UIViewContentMode mode) {
  if (sublabel_) sublabel_->setContentMode(mode);
  UILabel::setContentMode(mode);
}

// These three ignore their argument. Wrapping or shrinking would make a long text fit, and nothing
// would be left to scroll.
void MarqueeLabel::setNumberOfLines(int /*lines*/) { UILabel::setNumberOfLines(1); }
void MarqueeLabel::setAdjustsFontSizeToFitWidth(bool /*adjusts*/) { UILabel::setAdjustsFontSizeToFitWidth(false); }
void MarqueeLabel::setMinimumScaleFactor(CGFloat /*factor*/) { UILabel::setMinimumScaleFactor(0); }

void MarqueeLabel::tintColorDidChange() {
  UILabel::tintColorDidChange();
  if (sublabel_) sublabel_->tintColorDidChange();
}

CGSize MarqueeLabel::intrinsicContentSize() const {
  if (!sublabel_) return UILabel::intrinsicContentSize();
  CGSize size = sublabel_->intrinsicContentSize();
  // The buffer is included so that a label at its natural size just fits: text 200 and buffer 10
  // give 210, which needsScrolling does not count as too wide.
  return {size.width + leadingBuffer_, size.height};
}

CGSize MarqueeLabel::sizeThatFits(CGSize size) const {
  if (!sublabel_) return UILabel::sizeThatFits(size);
  CGSize fits = sublabel_->sizeThatFits(size);
  return {fits.width + leadingBuffer_, fits.height};
}

// Fills only the background, in the colour for the current traits. The UILabel part holds the text
// too, and drawing it here would show a still copy behind the moving sublabel.
void MarqueeLabel::draw(const CGRect& /*rect*/) {
  auto color = backgroundColor();
  auto ctx = UIGraphicsGetCurrentContext();
  if (!color || !ctx) return;
  ctx->setFillColor(color->resolvedColor(traitCollection()).cgColor());
  ctx->fill(bounds());
}
