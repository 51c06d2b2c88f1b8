/*
 * Implements the layer tree, its geometry and time conversions, drawing on demand, and the life of
 * attached animations. An added animation is copied into an entry, and a run loop deadline set for
 * its end leads through checkAnimations() to stopAnimation(), which reports to the delegate and
 * the transaction. Changes to a layer's timing move the deadlines of its whole subtree, because
 * local time is worked out through the chain of superlayers. Animated values don't touch the layer
 * itself: presentationNow() clones it and lets the animations write into the clone through key
 * paths.
 */
#include "platform/quartzcore/CALayer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/quartzcore/CATransaction.h"
#include "platform/quartzcore/CGContext.h"

#include <algorithm>
#include <cmath>
#include <limits>

// One attached animation with its reporting state. Held by shared_ptr, so that a pending start
// callback can watch it weakly and stopAnimation() can go on using it after erasing it from the
// list.
struct CALayer::AnimationEntry {
  std::string key;
  bool anonymous = false;
  std::shared_ptr<CAAnimation> animation;
  bool started = false;
  bool finished = false;
  // Reset once the stop is handed over for delivery, so the record hears of this animation's end a
  // single time.
  std::shared_ptr<CATransaction::Record> transaction;
  // 0 means that no end check is scheduled.
  RunLoop::DeadlineID deadline = 0;
};

namespace {

struct Decomposed {
  double sx = 1, sy = 1, angle = 0, tx = 0, ty = 0;
};

// Splits the 2D part of a matrix into scale, rotation and translation, so that one of them can
// change alone. With m11=0, m12=2, m21=-1, m22=0 it gives sx=2, sy=1 and an angle of pi/2, from
// which compose() rebuilds the same four cells.
Decomposed decompose(const CATransform3D& m) {
  Decomposed d;
  d.sx = std::hypot(m.m11, m.m12);
  d.sy = std::hypot(m.m21, m.m22);
  d.angle = std::atan2(m.m12, m.m11);
  d.tx = m.m41;
  d.ty = m.m42;
  return d;
}

// Starts from `base`, so cells outside the 2D part, such as m33, keep their values.
CATransform3D compose(const Decomposed& d, const CATransform3D& base) {
  CATransform3D m = base;
  double c = std::cos(d.angle), s = std::sin(d.angle);
  m.m11 = d.sx * c;
  m.m12 = d.sx * s;
  m.m21 = -d.sy * s;
  m.m22 = d.sy * c;
  m.m41 = d.tx;
  m.m42 = d.ty;
  return m;
}

CAValue colorValue(const std::optional<CGColor>& c) {
  if (c) return *c;
  return std::monostate{};
}

// A value that holds no colour becomes "no colour", which makes colorValue() and this function a
// round trip for unset colours too.
std::optional<CGColor> colorFrom(const CAValue& v) {
  if (auto c = std::get_if<CGColor>(&v)) return *c;
  return std::nullopt;
}

}  // namespace

// The shared_from_this base is built fresh, so the copy gets its own ownership. Sublayers,
// animations, the render cache and the needs-display and needs-layout flags stay at their
// defaults. The weak superlayer is copied because localTimeNow() and convertPoint() on the copy
// walk up through it. A new field must be added here by hand, or presentations will show its
// default.
CALayer::CALayer(const CALayer& o)
    : std::enable_shared_from_this<CALayer>(),
      bounds_(o.bounds_),
      position_(o.position_),
      anchorPoint_(o.anchorPoint_),
      zPosition_(o.zPosition_),
      transform_(o.transform_),
      sublayerTransform_(o.sublayerTransform_),
      backgroundColor_(o.backgroundColor_),
      cornerRadius_(o.cornerRadius_),
      masksToBounds_(o.masksToBounds_),
      borderWidth_(o.borderWidth_),
      borderColor_(o.borderColor_),
      shadowColor_(o.shadowColor_),
      shadowOffset_(o.shadowOffset_),
      shadowRadius_(o.shadowRadius_),
      shadowOpacity_(o.shadowOpacity_),
      shadowPath_(o.shadowPath_),
      opacity_(o.opacity_),
      hidden_(o.hidden_),
      shouldRasterize_(o.shouldRasterize_),
      rasterizationScale_(o.rasterizationScale_),
      contents_(o.contents_),
      contentsScale_(o.contentsScale_),
      contentsGravity_(o.contentsGravity_),
      opaque_(o.opaque_),
      name_(o.name_),
      mask_(o.mask_),
      superlayer_(o.superlayer_),
      delegate_(o.delegate_),
      displayed_(o.displayed_),
      speed_(o.speed_),
      timeOffset_(o.timeOffset_),
      beginTime_(o.beginTime_) {}

CALayer::~CALayer() {
  // Deadlines left behind find the layer gone and do nothing; cancelling is only tidier.
  if (!Environment::hasCurrent()) return;
  for (auto& e : animations_)
    if (e->deadline) RunLoop::main().cancel(e->deadline);
}

void CALayer::checkMainThread(const char* what) { Thread::checkMainThread(what); }

void CALayer::setBounds(const CGRect& b) {
  checkMainThread("CALayer.setBounds");
  // Only a new size asks for layout; moving the bounds origin, as scrolling does, leaves the
  // sublayers' own positions valid.
  if (b.size != bounds_.size) needsLayout_ = true;
  bounds_ = b;
}

void CALayer::setPosition(CGPoint p) {
  checkMainThread("CALayer.setPosition");
  position_ = p;
}

void CALayer::setAnchorPoint(CGPoint p) {
  checkMainThread("CALayer.setAnchorPoint");
  anchorPoint_ = p;
}

// Places the bounds so that the anchor point sits at zero, applies the transform around it, then
// moves it to the position. Bounds of 100x50 with anchor (0.5, 0.5) and position (200, 100) start
// as (-50, -25, 100, 50) and end as (150, 75, 100, 50).
CGRect CALayer::frame() const {
  CGRect local{-anchorPoint_.x * bounds_.size.width, -anchorPoint_.y * bounds_.size.height, bounds_.size.width,
               bounds_.size.height};
  if (!CATransform3DIsIdentity(transform_)) local = local.applying(affineTransform());
  return local.offsetBy(position_.x, position_.y);
}

void CALayer::setFrame(const CGRect& f) {
  checkMainThread("CALayer.setFrame");
  // Negative widths or heights are turned positive first, so the anchor arithmetic below works
  // from the true minimum corner.
  CGRect r = f.standardized();
  // Goes through the virtual setters, so subclass overrides see the change, and keeps the bounds
  // origin.
  setBounds({bounds_.origin, r.size});
  setPosition({r.origin.x + anchorPoint_.x * r.size.width, r.origin.y + anchorPoint_.y * r.size.height});
}

void CALayer::setBackgroundColor(std::optional<CGColor> c) {
  checkMainThread("CALayer.setBackgroundColor");
  backgroundColor_ = c;
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) { insertSublayer(layer, sublayers_.size()); }

void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer, size_t index) {
  checkMainThread("CALayer.insertSublayer");
  // Null and self are ignored; a layer in its own list would own itself and send the recursive
  // walks round forever.
  if (!layer || layer.get() == this) return;
  if (layer->superlayer().get() == this) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
    size_t old = size_t(it - sublayers_.begin());
    sublayers_.erase(it);
    // The index was counted with the layer still in the list. Moving A to index 2 in [A, B, C]
    // leaves [B, C] after the erase, so the index becomes 1 and the result is [B, A, C], with A
    // still just before C.
    if (index > old) --index;
  } else {
    layer->removeFromSuperlayer();
  }
  // An index past the end appends; this also covers a list that shrank above.
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + std::ptrdiff_t(index), layer);
  layer->superlayer_ = weak_from_this();
  needsLayout_ = true;
}

void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer, const std::shared_ptr<CALayer>& sibling,
                             bool isAbove) {
  checkMainThread("CALayer.insertSublayer");
  auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
  // An unknown sibling is no error: the layer goes on top.
  if (it == sublayers_.end()) return addSublayer(layer);
  size_t index = size_t(it - sublayers_.begin()) + (isAbove ? 1 : 0);
  insertSublayer(layer, index);
}

void CALayer::removeFromSuperlayer() {
  checkMainThread("CALayer.removeFromSuperlayer");
  auto parent = superlayer();
  if (!parent) return;
  // The parent's list may hold the last owning reference, and the erase would then destroy this
  // layer before superlayer_ is reset.
  auto keep = shared_from_this();
  auto& list = parent->sublayers_;
  list.erase(std::remove(list.begin(), list.end(), keep), list.end());
  superlayer_.reset();
  parent->needsLayout_ = true;
}

void CALayer::replaceSublayer(const std::shared_ptr<CALayer>& old, const std::shared_ptr<CALayer>& with) {
  checkMainThread("CALayer.replaceSublayer");
  auto it = std::find(sublayers_.begin(), sublayers_.end(), old);
  if (it == sublayers_.end()) return;
  size_t index = size_t(it - sublayers_.begin());
  // The index is taken before the removal, so the new layer lands in the old one's slot. A null
  // replacement just removes the old layer, since insertSublayer() ignores it.
  old->removeFromSuperlayer();
  insertSublayer(with, index);
}

void CALayer::setSublayers(std::vector<std::shared_ptr<CALayer>> layers) {
  checkMainThread("CALayer.setSublayers");
  // Works on a copy, because removeFromSuperlayer() erases from sublayers_ while the loop runs.
  auto old = sublayers_;
  for (auto& l : old) l->removeFromSuperlayer();
  for (auto& l : layers) addSublayer(l);
}

CGPoint CALayer::convertPoint(CGPoint p, const CALayer* to) const {
  // Up to the root from here, then down from the root to `to`.
  auto toParent = [](const CALayer& l, CGPoint q) {
    // Makes the point relative to the anchor, as the transform turns around it. With bounds origin
    // (0, 20), size 100x100, a centred anchor, position (50, 50) and no transform, the point (0,
    // 20) becomes (-50, -50) here and (0, 0) in the parent.
    CGPoint rel{q.x - l.bounds_.origin.x - l.anchorPoint_.x * l.bounds_.size.width,
                q.y - l.bounds_.origin.y - l.anchorPoint_.y * l.bounds_.size.height};
    rel = applying(rel, l.affineTransform());
    return CGPoint{rel.x + l.position_.x, rel.y + l.position_.y};
  };
  auto fromParent = [](const CALayer& l, CGPoint q) {
    CGPoint rel{q.x - l.position_.x, q.y - l.position_.y};
    rel = applying(rel, l.affineTransform().inverted());
    return CGPoint{rel.x + l.bounds_.origin.x + l.anchorPoint_.x * l.bounds_.size.width,
                   rel.y + l.bounds_.origin.y + l.anchorPoint_.y * l.bounds_.size.height};
  };
  // Stops at the layer without a superlayer, whose own position and transform are left out: root
  // coordinates are the coordinates inside the root. Meeting `to` on the way up ends the work
  // early.
  for (const CALayer* l = this; l->superlayer(); l = l->superlayer().get()) {
    if (l == to) return p;
    p = toParent(*l, p);
  }
  if (!to) return p;
  // Collected from `to` upwards and applied in reverse, since the way down must start next to the
  // root.
  std::vector<const CALayer*> chain;
  for (const CALayer* l = to; l->superlayer(); l = l->superlayer().get()) chain.push_back(l);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = fromParent(**it, p);
  return p;
}

// Converts the four corners and returns the box around them, since a rotated rectangle no longer
// lines up with the axes. A 20x10 rectangle turned by 90 degrees comes back as 10x20.
CGRect CALayer::convertRect(const CGRect& r, const CALayer* to) const {
  CGRect s = r.standardized();
  CGPoint a = convertPoint({s.minX(), s.minY()}, to), b = convertPoint({s.maxX(), s.minY()}, to);
  CGPoint c = convertPoint({s.minX(), s.maxY()}, to), d = convertPoint({s.maxX(), s.maxY()}, to);
  CGFloat x0 = std::min({a.x, b.x, c.x, d.x}), x1 = std::max({a.x, b.x, c.x, d.x});
  CGFloat y0 = std::min({a.y, b.y, c.y, d.y}), y1 = std::max({a.y, b.y, c.y, d.y});
  return {x0, y0, x1 - x0, y1 - y0};
}

void CALayer::displayIfNeeded() {
  // Set even when there is nothing to redraw, because presentation() returns null until the layer
  // counts as displayed.
  displayed_ = true;
  if (!needsDisplay_) return;
  // Cleared before drawing, so a setNeedsDisplay() made while drawing stays set for the next pass.
  needsDisplay_ = false;
  display();
}

void CALayer::display() {
  auto d = delegate_.lock();
  if (d && d->displayLayer(*this)) return;
  // Otherwise the layer draws itself (or its delegate draws it) into a bitmap of its bounds.
  CGRect b = bounds_;
  if (b.isEmpty()) return;
  // Pixel sizes round up so a fractional edge isn't cut off: a width of 10.3 at scale 2 is 20.6
  // and gives 21 pixels.
  auto ctx = CGContext::makeBitmap(int(std::ceil(b.width() * contentsScale_)),
                                   int(std::ceil(b.height() * contentsScale_)), contentsScale_);
  // Drawing code uses bounds coordinates, so the bounds origin has to land on the bitmap's origin.
  ctx->translateBy(-b.origin.x, -b.origin.y);
  drawInContext(*ctx);
  // When nothing was drawn, contents set from elsewhere stay in place.
  if (!ctx->operations().empty()) contents_ = ctx->makeImage();
}

void CALayer::drawInContext(CGContext& ctx) {
  if (auto d = delegate_.lock()) d->drawLayer(*this, ctx);
}

void CALayer::layoutIfNeeded() {
  if (!needsLayout_) return;
  // Cleared first, so changes made during layout, such as inserting a sublayer, ask for another
  // pass.
  needsLayout_ = false;
  layoutSublayers();
}

void CALayer::layoutSublayers() {
  if (auto d = delegate_.lock()) d->layoutSublayersOfLayer(*this);
}

void CALayer::setSpeed(float s) {
  checkMainThread("CALayer.setSpeed");
  // Keep the layer's local time continuous, as pausing code expects of beginTime/timeOffset pairs.
  speed_ = s;
  rescheduleSubtree();
}

void CALayer::setTimeOffset(double t) {
  checkMainThread("CALayer.setTimeOffset");
  timeOffset_ = t;
  // The end deadlines are kept in media time, which this setting has just shifted.
  rescheduleSubtree();
}

void CALayer::setBeginTime(double t) {
  checkMainThread("CALayer.setBeginTime");
  beginTime_ = t;
  rescheduleSubtree();
}

// Applies the time settings from the root down to this layer. With beginTime 10, speed 2 and
// timeOffset 1, media time 13 becomes (13 - 10) * 2 + 1 = 7.
double CALayer::convertTime(double t, const CALayer* from) const {
  // Into media time from `from`, then down from the root to this layer.
  if (from) t = from->mediaTimeFor(t);
  std::vector<const CALayer*> chain;
  for (const CALayer* l = this; l; l = l->superlayer().get()) chain.push_back(l);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    t = (t - (*it)->beginTime_) * (*it)->speed_ + (*it)->timeOffset_;
  return t;
}

double CALayer::mediaTimeFor(double localTime) const {
  double t = localTime;
  for (const CALayer* l = this; l; l = l->superlayer().get()) {
    // A paused layer or ancestor stops local time, so no media time can be given; callers test for
    // infinity.
    if (l->speed_ == 0) return std::numeric_limits<double>::infinity();
    // Undoes one step of convertTime(), from this layer up to the root: local 7 in the example
    // there gives (7 - 1) / 2 + 10 = 13.
    t = (t - l->timeOffset_) / l->speed_ + l->beginTime_;
  }
  return t;
}

double CALayer::localTimeNow() const { return convertTime(CACurrentMediaTime(), nullptr); }

void CALayer::addAnimation(const std::shared_ptr<CAAnimation>& anim, std::optional<std::string> key) {
  checkMainThread("CALayer.addAnimation");
  if (!anim) return;
  // The defaults below are written to the copy, so the caller's object keeps its zero duration and
  // begin time.
  auto copy = anim->copy();
  if (copy->duration() == 0) copy->setDuration(CATransaction::effectiveDuration());
  if (!copy->timingFunction() && CATransaction::animationTimingFunction())
    copy->setTimingFunction(CATransaction::animationTimingFunction());
  // 0 stands for "not set". The begin time is in this layer's local time, not in media time.
  if (copy->beginTime() == 0) copy->setBeginTime(localTimeNow());
  if (auto group = std::dynamic_pointer_cast<CAAnimationGroup>(copy))
    for (auto& child : group->animations())
      if (child && child->duration() == 0) child->setDuration(0.25);  // the platform's default

  auto entry = std::make_shared<AnimationEntry>();
  entry->animation = copy;
  if (key) {
    entry->key = *key;
    auto old =
        std::find_if(animations_.begin(), animations_.end(), [&](auto& e) { return !e->anonymous && e->key == *key; });
    // Stopped before the new entry joins the list, so the key lookup can't find the new one, and
    // the old stop is posted ahead of the new start.
    if (old != animations_.end()) stopAnimation(size_t(old - animations_.begin()), /*finished=*/false);
  } else {
    // Lookups by key and animationKeys() test this flag and skip the entry; it leaves by finishing
    // or through removeAllAnimations().
    entry->anonymous = true;
    entry->key = "\x01" + std::to_string(nextAnonymousKey_++);
  }
  entry->transaction = CATransaction::current();
  // Counts this animation as outstanding in the transaction; stopAnimation() later reports its end
  // to the same record.
  if (entry->transaction) ++entry->transaction->pending;
  animations_.push_back(entry);

  // The start is reported on main once the begin time is reached (at once for "now").
  std::weak_ptr<CALayer> weakLayer = weak_from_this();
  std::weak_ptr<AnimationEntry> weakEntry = entry;
  auto start = [weakLayer, weakEntry] {
    auto layer = weakLayer.lock();
    auto e = weakEntry.lock();
    // stopAnimation() sets both flags, so a start that arrives after the stop isn't reported
    // twice.
    if (!layer || !e || e->started || e->finished) return;
    e->started = true;
    if (auto d = e->animation->delegate()) d->animationDidStart(e->animation);
  };
  double startAt = mediaTimeFor(copy->beginTime());
  if (std::isfinite(startAt) && startAt > CACurrentMediaTime())
    RunLoop::main().scheduleAt(startAt, std::move(start));
  else
    RunLoop::main().post(std::move(start));
  scheduleCheck(copy);
}

// Sets or moves the deadline at which the animation ends. Called on adding and again whenever the
// timing of the layer or an ancestor changes.
void CALayer::scheduleCheck(const std::shared_ptr<CAAnimation>& anim) {
  auto it = std::find_if(animations_.begin(), animations_.end(), [&](auto& e) { return e->animation == anim; });
  if (it == animations_.end()) return;
  auto& entry = *it;
  // The old deadline is dropped before any early return, so a layer that has just been paused
  // keeps no outdated check.
  if (entry->deadline) {
    RunLoop::main().cancel(entry->deadline);
    entry->deadline = 0;
  }
  double active = anim->activeDuration();
  // Without a finite end there is nothing to wait for; such an animation stays until it is
  // removed.
  if (!std::isfinite(active) || anim->speed() <= 0 || entry->finished) return;
  // Active time runs at the animation's own speed: begin 5, active duration 2 and speed 2 end at
  // local time 6.
  double endLocal = anim->beginTime() + active / anim->speed();
  double endMedia = mediaTimeFor(endLocal);
  if (!std::isfinite(endMedia)) return;
  std::weak_ptr<CALayer> weakLayer = weak_from_this();
  // The deadline checks the layer's whole list, so animations ending together may be handled by
  // the first one to fire.
  entry->deadline = RunLoop::main().scheduleAt(endMedia, [weakLayer] {
    if (auto layer = weakLayer.lock()) layer->checkAnimations();
  });
}

void CALayer::checkAnimations() {
  double now = localTimeNow();
  // Gathered first, because stopAnimation() erases from animations_ and calls delegates, which may
  // add or remove animations.
  std::vector<std::shared_ptr<AnimationEntry>> ended;
  for (auto& e : animations_) {
    if (e->finished) continue;
    auto& a = *e->animation;
    double active = a.activeDuration();
    if (!std::isfinite(active) || a.speed() <= 0) continue;
    // The end time went from local to media time and back. The small margin keeps rounding from
    // making a deadline look early, which would leave the animation without a further check.
    if (now + 1e-9 >= a.beginTime() + active / a.speed()) ended.push_back(e);
  }
  for (auto& e : ended) {
    // Looked up again each time, as an earlier delegate call may have removed the entry or moved
    // its index.
    auto it = std::find(animations_.begin(), animations_.end(), e);
    if (it != animations_.end()) stopAnimation(size_t(it - animations_.begin()), /*finished=*/true);
  }
}

// The common end for animations that ran out and those removed or replaced; `finished` tells them
// apart. Once it returns, an entry is still listed only if it finished and asked not to be removed
// on completion.
void CALayer::stopAnimation(size_t index, bool finished) {
  auto entry = animations_[index];
  if (entry->deadline) {
    RunLoop::main().cancel(entry->deadline);
    entry->deadline = 0;
  }
  bool wasFinished = entry->finished;
  entry->finished = true;
  if (!finished || entry->animation->isRemovedOnCompletion())
    animations_.erase(animations_.begin() + std::ptrdiff_t(index));
  if (wasFinished) return;  // a kept, finished animation removed later reports nothing more
  auto anim = entry->animation;
  auto txn = entry->transaction;
  entry->transaction.reset();
  bool started = entry->started;
  // Silences the pending start callback; `deliver` reports the start itself if it hadn't happened,
  // so the delegate gets start before stop.
  entry->started = true;
  auto deliver = [anim, txn, finished, started] {
    if (auto d = anim->delegate()) {
      if (!started) d->animationDidStart(anim);
      d->animationDidStop(anim, finished);
    }
    if (txn) txn->animationStopped();
  };
  // A removal is posted instead, so the delegate doesn't run inside the caller's removeAnimation()
  // or addAnimation().
  if (finished)
    deliver();  // already on main, at the deadline
  else
    RunLoop::main().post(std::move(deliver));
}

// Sublayers are included because their local time is computed through this layer's settings.
void CALayer::rescheduleSubtree() {
  for (auto& e : std::vector(animations_)) scheduleCheck(e->animation);
  for (auto& l : sublayers_) l->rescheduleSubtree();
}

std::shared_ptr<CAAnimation> CALayer::animation(const std::string& key) const {
  for (auto& e : animations_)
    if (!e->anonymous && e->key == key) return e->animation;
  return nullptr;
}

std::vector<std::string> CALayer::animationKeys() const {
  std::vector<std::string> keys;
  for (auto& e : animations_)
    if (!e->anonymous) keys.push_back(e->key);
  return keys;
}

void CALayer::removeAnimation(const std::string& key) {
  checkMainThread("CALayer.removeAnimation");
  for (size_t i = 0; i < animations_.size(); ++i)
    if (!animations_[i]->anonymous && animations_[i]->key == key) return stopAnimation(i, /*finished=*/false);
}

// Passing finished=false makes stopAnimation() erase the entry even if it asked to be kept, so the
// loop comes to an end.
void CALayer::removeAllAnimations() {
  checkMainThread("CALayer.removeAllAnimations");
  while (!animations_.empty()) stopAnimation(animations_.size() - 1, /*finished=*/false);
}

void CALayer::applyAnimations(CALayer& presentation) const {
  double now = localTimeNow();
  // Runs in the order of adding, so where two animations set the same value, the later one has the
  // last word. Kept, finished animations take part too.
  for (auto& e : animations_) e->animation->apply(presentation, *this, now);
}

std::shared_ptr<CALayer> CALayer::presentationNow() const {
  // clone() is virtual, so the copy has the subclass's type and fields; the animations are read
  // from this layer, not from the copy.
  auto copy = clone();
  copy->sublayers_.clear();
  copy->animations_.clear();
  applyAnimations(*copy);
  return copy;
}

std::shared_ptr<CALayer> CALayer::presentation() const {
  if (!displayed_) return nullptr;
  return presentationNow();
}

// Reads the stored values, without animations. Floats and the hidden flag come back as double, the
// one number type that `num` in setValueForKeyPath() accepts. An unknown path gives an empty
// value.
CAValue CALayer::valueForKeyPath(const std::string& k) const {
  if (k == "position") return position_;
  if (k == "position.x") return position_.x;
  if (k == "position.y") return position_.y;
  if (k == "bounds") return bounds_;
  if (k == "bounds.size") return bounds_.size;
  if (k == "bounds.size.width") return bounds_.size.width;
  if (k == "bounds.size.height") return bounds_.size.height;
  if (k == "bounds.origin") return bounds_.origin;
  if (k == "anchorPoint") return anchorPoint_;
  if (k == "opacity") return double(opacity_);
  if (k == "cornerRadius") return cornerRadius_;
  if (k == "borderWidth") return borderWidth_;
  if (k == "shadowOpacity") return double(shadowOpacity_);
  if (k == "shadowRadius") return shadowRadius_;
  if (k == "shadowOffset") return shadowOffset_;
  if (k == "zPosition") return zPosition_;
  if (k == "hidden") return hidden_ ? 1.0 : 0.0;
  if (k == "backgroundColor") return colorValue(backgroundColor_);
  if (k == "borderColor") return colorValue(borderColor_);
  if (k == "shadowColor") return colorValue(shadowColor_);
  if (k == "transform") return transform_;
  if (k == "sublayerTransform") return sublayerTransform_;
  // True only for paths that start with "transform."; the 10 below is the length of that prefix.
  if (k.rfind("transform.", 0) == 0) {
    auto d = decompose(transform_);
    auto sub = k.substr(10);
    // One number for two axes: scales of 2 and 4 read as 3.
    if (sub == "scale") return (d.sx + d.sy) / 2;
    if (sub == "scale.x") return d.sx;
    if (sub == "scale.y") return d.sy;
    if (sub == "scale.z") return transform_.m33;
    if (sub == "rotation" || sub == "rotation.z") return d.angle;
    if (sub == "translation.x") return d.tx;
    if (sub == "translation.y") return d.ty;
    if (sub == "translation") return CGSize{d.tx, d.ty};
  }
  return std::monostate{};
}

// Writes the fields directly, without the setters' thread check or layout request, as suits
// filling a presentation copy. Unknown paths are ignored.
void CALayer::setValueForKeyPath(const CAValue& v, const std::string& k) {
  // Converts to the field's own type, such as float for opacity; a value that isn't a double
  // leaves the field as it was.
  auto num = [&](auto& field) {
    if (auto d = std::get_if<double>(&v)) field = static_cast<std::remove_reference_t<decltype(field)>>(*d);
  };
  if (k == "position") {
    if (auto p = std::get_if<CGPoint>(&v)) position_ = *p;
    return;
  }
  if (k == "position.x") return num(position_.x);
  if (k == "position.y") return num(position_.y);
  if (k == "bounds") {
    if (auto r = std::get_if<CGRect>(&v)) bounds_ = *r;
    return;
  }
  if (k == "bounds.size") {
    if (auto s = std::get_if<CGSize>(&v)) bounds_.size = *s;
    return;
  }
  if (k == "bounds.size.width") return num(bounds_.size.width);
  if (k == "bounds.size.height") return num(bounds_.size.height);
  if (k == "bounds.origin") {
    if (auto p = std::get_if<CGPoint>(&v)) bounds_.origin = *p;
    return;
  }
  if (k == "anchorPoint") {
    if (auto p = std::get_if<CGPoint>(&v)) anchorPoint_ = *p;
    return;
  }
  if (k == "opacity") return num(opacity_);
  if (k == "cornerRadius") return num(cornerRadius_);
  if (k == "borderWidth") return num(borderWidth_);
  if (k == "shadowOpacity") return num(shadowOpacity_);
  if (k == "shadowRadius") return num(shadowRadius_);
  if (k == "shadowOffset") {
    if (auto s = std::get_if<CGSize>(&v)) shadowOffset_ = *s;
    return;
  }
  if (k == "zPosition") return num(zPosition_);
  if (k == "hidden") {
    hidden_ = asDouble(v) != 0;
    return;
  }
  if (k == "backgroundColor") {
    // Unlike the numeric paths, a value without a colour clears the field here, so an animation
    // can pass through "no colour".
    backgroundColor_ = colorFrom(v);
    return;
  }
  if (k == "borderColor") {
    borderColor_ = colorFrom(v);
    return;
  }
  if (k == "shadowColor") {
    shadowColor_ = colorFrom(v);
    return;
  }
  if (k == "transform") {
    if (auto t = std::get_if<CATransform3D>(&v)) transform_ = *t;
    return;
  }
  if (k == "sublayerTransform") {
    if (auto t = std::get_if<CATransform3D>(&v)) sublayerTransform_ = *t;
    return;
  }
  if (k.rfind("transform.", 0) == 0) {
    // Takes the matrix apart, changes one part and puts it together again, so setting the rotation
    // keeps scale and translation.
    auto d = decompose(transform_);
    auto sub = k.substr(10);
    double x = asDouble(v, 0);
    if (sub == "scale")
      d.sx = d.sy = x;
    else if (sub == "scale.x")
      d.sx = x;
    else if (sub == "scale.y")
      d.sy = x;
    else if (sub == "rotation" || sub == "rotation.z")
      d.angle = x;
    else if (sub == "translation.x")
      d.tx = x;
    else if (sub == "translation.y")
      d.ty = x;
    else if (sub == "translation") {
      if (auto s = std::get_if<CGSize>(&v)) {
        d.tx = s->width;
        d.ty = s->height;
      }
    } else if (sub == "scale.z") {
      // m33 isn't among the decomposed parts, so it is written straight to the matrix and the
      // rebuild is skipped.
      transform_.m33 = x;
      return;
    } else
      return;
    transform_ = compose(d, transform_);
  }
}
