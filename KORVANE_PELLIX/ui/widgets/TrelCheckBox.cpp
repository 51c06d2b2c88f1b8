/*
 * Draws a check box with up to three shape layers: the off box at the bottom, then the on box and
 * the check mark. Setters store a value and ask for layout, which rebuilds the layers from current
 * settings. A tap or an animated change flips the state, rebuilds the layers and then adds
 * animations to them, so the layers must exist first. When turning off, the on layers stay for the
 * animation to play on and are removed when its observed part finishes. Path geometry and
 * animation objects come from two managers made on first use.
 */
#include "KORVANE_PELLIX/ui/widgets/TrelCheckBox.h"

#include "KORVANE_PELLIX/ui/widgets/TrelAnimationManager.h"
#include "KORVANE_PELLIX/ui/widgets/TrelCheckBoxGroup.h"
#include "KORVANE_PELLIX/ui/widgets/TrelPathManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/quartzcore/CAMediaTimingFunction.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace {

// Passes animation callbacks on to the box. It holds the box weakly because the box owns this
// observer; a strong pointer would keep both alive forever.
class CheckBoxAnimationObserver : public CAAnimationDelegate {
 public:
  explicit CheckBoxAnimationObserver(std::weak_ptr<TrelCheckBox> box) : box_(std::move(box)) {}
  void animationDidStop(const std::shared_ptr<CAAnimation>& animation, bool finished) override {
    if (auto box = box_.lock()) box->animationDidStop(animation, finished);
  }

 private:
  std::weak_ptr<TrelCheckBox> box_;
};

std::shared_ptr<CAShapeLayer> makeRasterizedLayer() {
  auto layer = CAShapeLayer::make();
  layer->setShouldRasterize(true);
  // Twice the screen's scale, so 6 on a 3x screen; the cached bitmap then still has detail to
  // spare when a bounce enlarges the layer.
  layer->setRasterizationScale(2 * UIScreen::main().scale());
  return layer;
}

std::optional<CGColor> cgColor(const std::optional<UIColor>& color) {
  // An absent colour stays absent, and a shape layer without a fill or stroke colour leaves that
  // part undrawn.
  if (!color) return std::nullopt;
  return color->cgColor();
}

/// Adding to a layer that is not there does nothing; the layer keeps a copy under the key path.
void add(const std::shared_ptr<CAPropertyAnimation>& animation, const std::shared_ptr<CAShapeLayer>& layer) {
  // The key path is also the key, so a new animation of the same property replaces the one already
  // on the layer.
  if (layer) layer->addAnimation(animation, animation->keyPath());
}

std::shared_ptr<CAMediaTimingFunction> easeOut() {
  return CAMediaTimingFunction::named(CAMediaTimingFunctionName::easeOut);
}

/// The level line across the middle that the check grows from in `morphFromLine`.
std::shared_ptr<UIBezierPath> middleLine(CGFloat s) {
  // For a size of 24 the points are (6, 12), (12, 12) and (20, 12).
  auto line = UIBezierPath::make();
  line->move({s / 4, s / 2});
  line->addLine({s / 2, s / 2});
  line->addLine({s / 1.2, s / 2});
  return line;
}

/// The straight stroke between the mark's outer points, where `continuousFlatStroke` ends.
std::shared_ptr<UIBezierPath> straightMark(CGFloat s) {
  auto line = UIBezierPath::make();
  // For a size of 24 it runs from about (7.6, 12) up to (17.2, 8.8).
  line->move({s / 3.1578, s / 2});
  line->addLine({s / 1.3953, s / 2.7272});
  return line;
}

}  // namespace

void TrelCheckBox::initWithFrame(CGRect frame) {
  UIControl::initWithFrame(frame);
  applyInitialStyle();
}

void TrelCheckBox::applyInitialStyle() {
  setTintColor(enableTextColor());
  setBackgroundColor(UIColor::clear());
  auto tap = UIGestureRecognizer::make<UITapGestureRecognizer>();
  tap->addTarget(std::static_pointer_cast<TrelCheckBox>(selfView()), &TrelCheckBox::handleTapCheckBox);
  addGestureRecognizer(tap);
}

void TrelCheckBox::setBounds(const CGRect& bounds) {
  // The base class goes first, because the height read for the path size must already be the new
  // one.
  UIControl::setBounds(bounds);
  // The layout engine sizes views through their bounds, never their frame: a box sized by
  // constraints would otherwise go on drawing at its old size.
  pathManager().size = frame().height();
}

void TrelCheckBox::layoutSubviews() {
  UIControl::layoutSubviews();
  rebuildLayers();
}

bool TrelCheckBox::pointInside(CGPoint point) const {
  if (UIControl::pointInside(point)) return true;
  CGRect b = bounds();
  if (b.width() < minimumTouchSize.width || b.height() < minimumTouchSize.height) {
    // Widens the touch area evenly on both sides. A 24 by 24 box with a minimum of 44 by 44 gets a
    // margin of 10 all round, so a touch at (-8, 12) still counts.
    CGFloat dx = (minimumTouchSize.width - b.width()) / 2, dy = (minimumTouchSize.height - b.height()) / 2;
    return CGRect{b.minX() - dx, b.minY() - dy, b.width() + 2 * dx, b.height() + 2 * dy}.contains(point);
  }
  return false;
}

TrelPathManager& TrelCheckBox::pathManager() {
  // Made from the stored settings on first use. After that the setters must write both the field
  // and the manager, or the paths would keep the old value.
  if (!pathManager_) {
    pathManager_ = std::make_shared<TrelPathManager>();
    pathManager_->lineWidth = lineWidth_;
    pathManager_->cornerRadius = cornerRadius_;
    pathManager_->boxType = boxType_;
    pathManager_->size = frame().height();
  }
  return *pathManager_;
}

TrelAnimationManager& TrelCheckBox::animationManager() {
  if (!animationManager_) animationManager_ = std::make_shared<TrelAnimationManager>(animationDuration_);
  return *animationManager_;
}

void TrelCheckBox::setBoxType(BoxType type) {
  boxType_ = type;
  pathManager().boxType = type;
  setNeedsLayout();
}

void TrelCheckBox::setLineWidth(CGFloat width) {
  lineWidth_ = width;
  pathManager().lineWidth = width;
  setNeedsLayout();
}

void TrelCheckBox::setCornerRadius(CGFloat radius) {
  cornerRadius_ = radius;
  pathManager().cornerRadius = radius;
  setNeedsLayout();
}

void TrelCheckBox::setAnimationDuration(double duration) {
  animationDuration_ = duration;
  // The duration lives in both places: the factories use the manager's copy, while the sequences
  // derive their partial times from the field. No layout is needed, as it is read when the next
  // animation starts.
  animationManager().animationDuration = duration;
}

void TrelCheckBox::setOnFillColor(std::optional<UIColor> color) {
  onFillColor_ = std::move(color);
  setNeedsLayout();
}

void TrelCheckBox::setOffFillColor(std::optional<UIColor> color) {
  offFillColor_ = std::move(color);
  setNeedsLayout();
}

void TrelCheckBox::setOnCheckColor(std::optional<UIColor> color) {
  onCheckColor_ = std::move(color);
  setNeedsLayout();
}

// Changes the state from code, without the didTap call or the value-changed action that a tap
// sends.
void TrelCheckBox::setOn(bool on, bool animated) {
  on_ = on;
  if (animated) {
    // Must come before the animation, since adding one to a layer that does not exist has no
    // effect.
    rebuildLayers();
    if (on)
      runOnAnimation();
    else
      runOffAnimation();
    return;
  }
  setNeedsLayout();
  // Without an animation no callback would come to remove the on layers, so they go now; turning
  // on leaves the drawing to the next layout.
  if (!on) removeOnLayers();
}

void TrelCheckBox::handleTapCheckBox(UITapGestureRecognizer&) {
  // In a group that must have a selection, a tap cannot switch off a box that is on.
  if (group && group->mustHaveSelection() && on_) return;
  auto keep = selfView();  // the delegate or a target may let the box go
  bool wasOn = on_;
  on_ = !on_;
  // With the state already off, this leaves the on layers in place, which the off animation still
  // needs.
  rebuildLayers();
  if (wasOn)
    runOffAnimation();
  else
    runOnAnimation();
  // The delegate hears first, then the control's targets; both see the new state with its
  // animation already started.
  if (auto d = delegate.lock()) d->didTap(*this);
  sendActions(UIControlEventValueChanged);
}

// Refreshes the on layers only while the box is on. It does not remove them when off, because a
// layout pass during the off animation would then cut it short.
void TrelCheckBox::rebuildLayers() {
  if (hideBox) {
    if (offBoxLayer_) offBoxLayer_->removeFromSuperlayer();
    offBoxLayer_.reset();
  } else {
    updateOffBoxLayer();
  }
  if (!hideBox && on_) updateOnBoxLayer();
  if (on_) updateCheckMarkLayer();
}

void TrelCheckBox::updateOffBoxLayer() {
  if (!offBoxLayer_) offBoxLayer_ = makeRasterizedLayer();
  offBoxLayer_->setFrame(bounds());
  offBoxLayer_->setPath(pathManager().boxPath()->cgPath());
  offBoxLayer_->setFillColor(cgColor(offFillColor_));
  offBoxLayer_->setStrokeColor(tintColor().cgColor());
  offBoxLayer_->setLineWidth(lineWidth_);
  // Inserted at the bottom, so that the on box and the mark cover it.
  layer()->insertSublayer(offBoxLayer_, 0);
}

void TrelCheckBox::updateOnBoxLayer() {
  if (!onBoxLayer_) onBoxLayer_ = makeRasterizedLayer();
  onBoxLayer_->setFrame(bounds());
  onBoxLayer_->setPath(pathManager().boxPath()->cgPath());
  onBoxLayer_->setFillColor(cgColor(onFillColor_));
  onBoxLayer_->setStrokeColor(cgColor(onTintColor));
  onBoxLayer_->setLineWidth(lineWidth_);
  // Adding a layer that is already a sublayer moves it to the top; the mark is updated after this
  // box and so ends above it.
  layer()->addSublayer(onBoxLayer_);
}

void TrelCheckBox::updateCheckMarkLayer() {
  if (!checkMarkLayer_) {
    checkMarkLayer_ = makeRasterizedLayer();
    // Caps and joins are set only at creation, so a later change of cap lasts as long as this
    // layer does.
    checkMarkLayer_->setLineCap(CGLineCap::round);
    checkMarkLayer_->setLineJoin(CGLineJoin::round);
  }
  checkMarkLayer_->setFrame(bounds());
  checkMarkLayer_->setPath(pathManager().checkMarkPath()->cgPath());
  checkMarkLayer_->setStrokeColor(cgColor(onCheckColor_));
  checkMarkLayer_->setLineWidth(lineWidth_);
  checkMarkLayer_->setFillColor(UIColor::clear().cgColor());
  layer()->addSublayer(checkMarkLayer_);
}

void TrelCheckBox::removeOnLayers() {
  if (onBoxLayer_) onBoxLayer_->removeFromSuperlayer();
  if (checkMarkLayer_) checkMarkLayer_->removeFromSuperlayer();
  // Dropping the layers also drops the animations that hold their end values, so the next turn-on
  // starts with fresh ones.
  onBoxLayer_.reset();
  checkMarkLayer_.reset();
}

void TrelCheckBox::animationDidStop(const std::shared_ptr<CAAnimation>&, bool finished) {
  auto keep = selfView();
  // An animation that was replaced or removed early reports finished as false, and a box switched
  // on again meanwhile has its state on; in both cases the layers must stay.
  if (finished && !on_) removeOnLayers();
  if (auto d = delegate.lock()) d->animationDidStopFor(*this);
}

std::shared_ptr<CAAnimationDelegate> TrelCheckBox::observer() {
  // One observer serves this box's animations, made on first use.
  if (!observer_) observer_ = std::make_shared<CheckBoxAnimationObserver>(weakSelf(this));
  return observer_;
}

void TrelCheckBox::runOnAnimation() {
  const double d = animationDuration_;
  // The rebuild has already drawn the on state, so nothing is left to do.
  if (d == 0) return;
  auto& am = animationManager();
  auto& pm = pathManager();
  const CGFloat s = pm.size;
  const auto& box = onBoxLayer_;
  const auto& check = checkMarkLayer_;
  switch (onAnimationType) {
    case AnimationType::stroke: {
      auto a = am.strokeAnimationReverse(false);
      add(a, box);
      // The layer copied the animation when it was added, so only the copy for the mark carries
      // the delegate and the callback comes once, not twice.
      a->setDelegate(observer());
      add(a, check);
      break;
    }
    case AnimationType::growBox: {
      add(am.fillAnimationWithBounces(1, 0.18, false), box);
      auto o = am.opacityAnimationReverse(false);
      o->setDelegate(observer());
      add(o, check);
      break;
    }
    case AnimationType::growCheck: {
      // One bounce peaks at 1.2 for a square box and at 1.35 otherwise, before settling at 1.
      auto f = am.fillAnimationWithBounces(1, boxType_ == BoxType::square ? 0.2 : 0.35, false);
      f->setDelegate(observer());
      add(f, check);
      auto o = am.opacityAnimationReverse(false);
      // The box fades in faster than the mark grows: a duration of 0.7 gives 0.5.
      o->setDuration(d / 1.4);
      add(o, box);
      break;
    }
    case AnimationType::morphFromLine: {
      auto m = am.morphAnimationFrom(middleLine(s), pm.checkMarkPath());
      auto o = am.opacityAnimationReverse(false);
      m->setDelegate(observer());
      o->setDuration(d / 5);
      // The box and mark become opaque in the first fifth, while the line keeps morphing into the
      // mark for the full duration.
      add(o, box);
      add(m, check);
      add(o, check);
      break;
    }
    case AnimationType::continuousStroke:
    case AnimationType::continuousFlatStroke: {
      const bool flat = onAnimationType == AnimationType::continuousFlatStroke;
      auto mark = flat ? pm.flatCheckMarkPath() : pm.longCheckMarkPath();
      // The layer takes the long or flat mark reversed, so the stroke grows from that path's far
      // end. Once fully stroked, both directions look alike and the morph can start from the
      // unreversed path.
      if (check) check->setPath(mark->reversing()->cgPath());
      auto target = flat ? straightMark(s) : pm.checkMarkPath();
      auto a = am.strokeAnimationReverse(false);
      auto b = am.strokeAnimationReverse(false);
      auto m = am.morphAnimationFrom(mark, target);
      // Three stages share the duration as a half, a third and a sixth. For 0.6 seconds the box is
      // stroked from 0 to 0.3, the mark from 0.3 to 0.5, and the morph runs from 0.5 to 0.6.
      a->setDuration(d * 0.5);
      add(a, box);
      const double now = CACurrentMediaTime();
      b->setDuration(d / 3);
      b->setTimingFunction(easeOut());
      // Applies the start value of 0 before the begin time; otherwise the whole mark would be
      // visible while the box is still being drawn.
      b->setFillMode(CAMediaTimingFillMode::backwards);
      b->setBeginTime(now + a->duration());
      add(b, check);
      m->setDuration(d / 6);
      m->setTimingFunction(easeOut());
      m->setBeginTime(now + a->duration() + b->duration());
      // Morphs are normally removed at their end, which would here bring back the long or flat
      // path set on the layer above.
      m->setRemovedOnCompletion(false);
      m->setFillMode(CAMediaTimingFillMode::forwards);
      // The morph ends last, so the observer is told when the whole sequence is over.
      m->setDelegate(observer());
      add(m, check);
      break;
    }
    case AnimationType::fade:
    default: {
      auto o = am.opacityAnimationReverse(false);
      add(o, box);
      o->setDelegate(observer());
      add(o, check);
      break;
    }
  }
}

void TrelCheckBox::runOffAnimation() {
  const double d = animationDuration_;
  if (d == 0) {
    // No animation means no callback, so the layers are removed directly.
    removeOnLayers();
    return;
  }
  auto& am = animationManager();
  auto& pm = pathManager();
  const CGFloat s = pm.size;
  const auto& box = onBoxLayer_;
  const auto& check = checkMarkLayer_;
  switch (offAnimationType) {
    case AnimationType::stroke: {
      auto a = am.strokeAnimationReverse(true);
      add(a, box);
      a->setDelegate(observer());
      add(a, check);
      break;
    }
    case AnimationType::growBox: {
      // The scale runs 1, 1.18, 0.0001, so the box swells briefly before it shrinks away.
      auto f = am.fillAnimationWithBounces(1, 0.18, true);
      f->setDuration(d);
      f->setDelegate(observer());
      add(f, box);
      add(am.opacityAnimationReverse(true), check);
      break;
    }
    case AnimationType::growCheck: {
      auto f = am.fillAnimationWithBounces(1, boxType_ == BoxType::square ? 0.2 : 0.35, true);
      // The mark shrinks away slightly before the observed fade of the box ends: 0.55 seconds
      // become 0.5.
      f->setDuration(d / 1.1);
      add(f, check);
      auto o = am.opacityAnimationReverse(true);
      o->setDelegate(observer());
      add(o, box);
      break;
    }
    case AnimationType::morphFromLine: {
      auto m = am.morphAnimationFrom(pm.checkMarkPath(), middleLine(s));
      auto o = am.opacityAnimationReverse(true);
      m->setDelegate(observer());
      o->setDuration(d);
      add(o, box);
      add(m, check);
      // The fade holds the mark at opacity 0 once the morph is removed, so the full mark does not
      // flash back.
      add(o, check);
      break;
    }
    case AnimationType::continuousStroke: runContinuousOff(/*flat=*/false); break;
    case AnimationType::continuousFlatStroke: runContinuousOff(/*flat=*/true); break;
    case AnimationType::fade:
    default: {
      auto o = am.opacityAnimationReverse(true);
      add(o, box);
      o->setDelegate(observer());
      add(o, check);
      break;
    }
  }
}

// The turn-on run backwards: the mark morphs back to its long (or flat) form, is stroked back,
// then the box is stroked back; the box's stroke-back is observed and ends last.
void TrelCheckBox::runContinuousOff(bool flat) {
  const double d = animationDuration_;
  auto& am = animationManager();
  auto& pm = pathManager();
  const auto& check = checkMarkLayer_;
  auto mark = flat ? pm.flatCheckMarkPath() : pm.longCheckMarkPath();
  // The flat style's turn-on leaves the mark as the straight stroke.
  auto shown = flat ? straightMark(pm.size) : pm.checkMarkPath();
  // While the morph runs it hides this change of path; when it is removed, the layer's own path is
  // the long or flat mark that the next stage strokes back.
  if (check) check->setPath(mark->reversing()->cgPath());
  auto m = am.morphAnimationFrom(shown, mark);
  auto b = am.strokeAnimationReverse(true);
  m->setDuration(d / 6);
  add(m, check);
  const double now = CACurrentMediaTime();
  // For a duration of 0.6 the morph takes 0 to 0.1, the mark's stroke-back 0.1 to 0.3 and the
  // box's 0.3 to 0.6.
  b->setBeginTime(now + m->duration());
  b->setDuration(d / 3);
  add(b, check);
  // Round caps would leave a dot where the stroked-back mark ends: butt caps once it is gone.
  DispatchQueue::main().asyncAfter(m->duration() + b->duration(), [weak = weakSelf(this)] {
    // The delayed block holds the box weakly, so it does not prolong its life, and the mark's
    // layer may already have been removed.
    auto self = weak.lock();
    if (self && self->checkMarkLayer_) self->checkMarkLayer_->setLineCap(CGLineCap::butt);
  });
  auto c = am.strokeAnimationReverse(true);
  // Until this time the box stays fully stroked, because the forwards fill mode has no effect
  // before an animation begins.
  c->setBeginTime(now + m->duration() + b->duration());
  c->setDuration(d * 0.5);
  c->setDelegate(observer());
  add(c, onBoxLayer_);
}
