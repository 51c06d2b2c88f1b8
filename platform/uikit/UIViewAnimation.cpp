/*
 * Turns property changes made inside an animation closure into layer animations. `runBlock` pushes
 * the call's settings on a stack in `UIViewState` and runs the closure at once; while it runs,
 * `recordAnimation` reads the top entry and adds an animation to the view's layer. The call's
 * completion sits in a group, which ends by its deadline with true, or earlier with false when one
 * of its animations stops unfinished.
 */
#include "platform/uikit/UIView.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/quartzcore/CATransaction.h"
#include "platform/uikit/UIViewState.h"

#include <limits>

/// One `animate` call: its completion runs once, after delay + duration, or at once (next turn)
/// with false when one of its animations is removed or replaced first.
struct UIViewAnimationGroup {
  std::function<void(bool)> completion;
  bool done = false;
  void finish(bool finished) {
    if (done) return;
    done = true;
    // Moved out first, so the group stops holding what the closure captured, even while the map or
    // a delegate keeps the group. Posting means the completion never runs inside the caller of
    // `finish`.
    auto block = std::move(completion);
    completion = nullptr;
    if (block) RunLoop::main().post([block, finished] { block(finished); });
  }
};

namespace {

class GroupDelegate : public CAAnimationDelegate {
 public:
  explicit GroupDelegate(std::shared_ptr<UIViewAnimationGroup> g) : group_(std::move(g)) {}
  void animationDidStop(const std::shared_ptr<CAAnimation>&, bool finished) override {
    // A finished stop is ignored because the group may have other animations; success is reported
    // by the deadline in `runBlock`.
    if (!finished) group_->finish(false);
  }

 private:
  std::shared_ptr<UIViewAnimationGroup> group_;
};

// The curve is a two-bit number in bits 16 and 17, not separate flags: 2 << 16 shifts back to 2,
// ease-out. With no curve bits set, the default gives ease-in-out.
std::shared_ptr<CAMediaTimingFunction> curveFor(unsigned options) {
  switch ((options >> 16) & 3) {
    case 1: return CAMediaTimingFunction::named(CAMediaTimingFunctionName::easeIn);
    case 2: return CAMediaTimingFunction::named(CAMediaTimingFunctionName::easeOut);
    case 3: return CAMediaTimingFunction::named(CAMediaTimingFunctionName::linear);
    default: return CAMediaTimingFunction::named(CAMediaTimingFunctionName::easeInEaseOut);
  }
}

// Groups live as long as one of their animations or their deadline needs them.
std::map<UIViewAnimationGroup*, std::shared_ptr<UIViewAnimationGroup>>& liveGroups() {
  struct Live {
    std::map<UIViewAnimationGroup*, std::shared_ptr<UIViewAnimationGroup>> map;
  };
  return Environment::current().shared<Live>([] { return std::make_shared<Live>(); })->map;
}

void runBlock(double duration, double delay, unsigned options, std::shared_ptr<CAMediaTimingFunction> timing,
              const std::function<void()>& animations, std::function<void(bool)> completion) {
  auto& st = UIViewState::current();
  auto group = std::make_shared<UIViewAnimationGroup>();
  group->completion = std::move(completion);
  // Must come before the closure runs: `recordAnimation` looks the group up here to attach its
  // delegate.
  liveGroups()[group.get()] = group;
  // A stack lets `animate` calls nest: changes in an inner closure use the inner settings, and the
  // outer ones apply again after the pop.
  st.animationBlocks.push_back({duration, delay, options, std::move(timing), group.get()});
  if (animations) animations();
  st.animationBlocks.pop_back();
  bool repeats = options & UIViewAnimationOptionRepeat;
  if (repeats) return;  // a repeating animation ends only when removed
  // Negative parts count as zero: delay -1 with duration 0.3 gives 0.3.
  double total = std::max(0.0, delay) + std::max(0.0, duration);
  std::weak_ptr<UIViewAnimationGroup> weak = group;
  auto end = [weak] {
    auto g = weak.lock();
    if (!g) return;
    // Does nothing if false was already reported, but the map entry still has to go.
    g->finish(true);
    liveGroups().erase(g.get());
  };
  // Even with no time to wait, the end is posted, so `animate` returns before its completion runs.
  if (total <= 0)
    RunLoop::main().post(end);
  else
    RunLoop::main().scheduleAt(CACurrentMediaTime() + total, end);
}

}  // namespace

void UIView::animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
                     std::function<void(bool)> completion) {
  runBlock(duration, delay, options, curveFor(options), animations, std::move(completion));
}

void UIView::animateWithSpring(double duration, double delay, CGFloat /*damping*/, CGFloat /*velocity*/,
                               unsigned options, const std::function<void()>& animations,
                               std::function<void(bool)> completion) {
  // The spring's overshoot is not drawn; its timing is an ease-in-out of the same duration.
  runBlock(duration, delay, options, curveFor(options), animations, std::move(completion));
}

void UIView::transition(const std::shared_ptr<UIView>& view, double duration, unsigned options,
                        const std::function<void()>& animations, std::function<void(bool)> completion) {
  if (view) {
    auto t = CATransition::make();
    t->setDuration(duration > 0 ? duration : 0.25);
    t->setTimingFunction(curveFor(options));
    view->layer()->addAnimation(t, std::string("transition"));
  }
  auto& st = UIViewState::current();
  // Stops changes in the closure from adding their own animations on top of the transition.
  // `runBlock` still runs the closure and times the completion.
  ++st.animationsDisabled;
  runBlock(duration, 0, options, curveFor(options), animations, std::move(completion));
  --st.animationsDisabled;
}

void UIView::performWithoutAnimation(const std::function<void()>& actions) {
  auto& st = UIViewState::current();
  // A counter rather than a flag: after a nested call it drops from 2 to 1, and animations stay
  // off until the outer call ends.
  ++st.animationsDisabled;
  if (actions) actions();
  --st.animationsDisabled;
}

bool UIView::areAnimationsEnabled() { return UIViewState::current().animationsDisabled == 0; }

void UIView::recordAnimation(const std::string& key, const CAValue& from, const CAValue& to) {
  auto& st = UIViewState::current();
  if (st.animationBlocks.empty() || st.animationsDisabled > 0) return;
  auto& block = st.animationBlocks.back();
  auto anim = CABasicAnimation::make(key);
  // Begin-from-current-state starts from what is on screen now, not the old model value.
  CAValue start = from;
  if ((block.options & UIViewAnimationOptionBeginFromCurrentState) && layer_) {
    auto shown = layer_->presentationNow();
    start = shown->valueForKeyPath(key);
    if (!hasValue(start)) start = from;
  }
  anim->setFromValue(start);
  anim->setToValue(to);
  // Keeps the length above zero: a duration of 0 becomes 0.0001.
  anim->setDuration(block.duration > 0 ? block.duration : 0.0001);
  anim->setTimingFunction(block.timing);
  if (block.delay > 0) {
    anim->setBeginTime(layer_->convertTime(CACurrentMediaTime() + block.delay, nullptr));
    // Shows the start value during the delay; otherwise the layer would show its stored value and
    // then jump back.
    anim->setFillMode(CAMediaTimingFillMode::backwards);
  }
  if (block.options & UIViewAnimationOptionRepeat) anim->setRepeatCount(std::numeric_limits<float>::infinity());
  if (block.options & UIViewAnimationOptionAutoreverse) anim->setAutoreverses(true);
  auto& groups = liveGroups();
  auto found = groups.find(block.group);
  if (found != groups.end()) anim->setDelegate(std::make_shared<GroupDelegate>(found->second));
  layer_->addAnimation(anim, key);
}
