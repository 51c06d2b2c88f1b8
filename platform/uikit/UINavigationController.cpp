/*
 * Shows the last of its child controllers under a navigation bar. Pushing, popping or replacing
 * changes the children at once, while `shown_` keeps naming the screen on display until a
 * transition posted to the main queue catches up. `runTransition()` swaps the views and sends the
 * will-calls; `finishTransition()` sends the did-calls and lets touches through again.
 * `layoutTop()` places bar, backdrop and screen, and brings the bar's items in line with the
 * children.
 */
#include "platform/uikit/UINavigationController.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIViewState.h"

namespace {
constexpr CGFloat kBarHeight = 44;
}

std::shared_ptr<UINavigationController> UINavigationController::make(std::shared_ptr<UIViewController> root) {
  auto nav = UIViewController::make<UINavigationController>();
  // No transition is needed for the root: `loadView()` takes whatever is on top as the shown
  // screen.
  if (root) nav->addChild(root);
  return nav;
}

std::shared_ptr<UINavigationBar> UINavigationController::navigationBar() {
  if (!bar_) {
    bar_ = UIView::make<UINavigationBar>(CGRect{0, 0, UIWindow::screenBounds().size.width, kBarHeight});
    bar_->applyAppearance();
    // The controller owns the bar, which holds this action, so a strong reference would form a
    // cycle.
    std::weak_ptr<UINavigationController> weak = std::static_pointer_cast<UINavigationController>(selfController());
    bar_->setBackAction([weak](UINavigationBar&) {
      if (auto self = weak.lock()) self->popViewController(true);
    });
  }
  return bar_;
}

void UINavigationController::syncBarItems() {
  std::vector<std::shared_ptr<UINavigationItem>> items;
  for (auto& c : children()) items.push_back(c->navigationItem());
  // `layoutTop()` comes here at every layout pass, and `setItems` rebuilds the bar's views and
  // asks for layout, so equal lists are left alone.
  if (items != navigationBar()->items()) navigationBar()->setItems(std::move(items));
}

void UINavigationController::loadView() {
  setView(UIView::make(UIWindow::screenBounds()));
  view()->addSubview(navigationBar());
  shown_ = topViewController();
  layoutTop();
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const {
  return children().empty() ? nullptr : children().back();
}

std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const {
  if (auto p = presentedViewController()) return p;
  return topViewController();
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::appearanceChildren() const {
  // While a transition waits, the screen on display is still the old one, so it takes priority
  // over the top child.
  if (shown_) return {shown_};
  if (auto top = topViewController()) return {top};
  return {};
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool) {
  barHidden_ = hidden;
  navigationBar()->setHidden(hidden);
  if (isViewLoaded()) layoutTop();
}

void UINavigationController::layoutTop() {
  // Comes before the early return so that the bar's items follow the children even when no view is
  // loaded.
  syncBarItems();
  if (!isViewLoaded() || !shown_) return;
  auto v = viewIfLoaded();
  auto tv = shown_->view();
  CGRect b = v->bounds();
  // The bar sits below the status bar; its background reaches up behind it.
  CGFloat top = v->safeAreaInsets().top;
  auto bar = navigationBar();
  bar->setFrame({0, top, b.size.width, kBarHeight});
  if (!backdrop_) {
    backdrop_ = UIView::make();
    backdrop_->setUserInteractionEnabled(false);
  }
  backdrop_->setFrame({0, 0, b.size.width, top});
  backdrop_->setBackgroundColor(bar->backgroundColor());
  backdrop_->setHidden(barHidden_ || top <= 0);
  // From back to front the order is screen, backdrop, bar. The backdrop goes in first because the
  // screen is inserted below it; the superview checks avoid reinserting on later passes.
  if (backdrop_->superview() != v) v->insertSubviewBelow(backdrop_, bar);
  // A translucent bar (the phone's default) lies over its screen, which is safe below it; an
  // opaque one has the screen start under it.
  if (barHidden_ || bar->isTranslucent()) {
    tv->setFrame(b);
    tv->setSafeAreaInsets({barHidden_ ? 0 : kBarHeight, 0, 0, 0});
  } else {
    // With a top inset of 47 and a view 800 tall, the screen starts at 91 and is 709 tall.
    tv->setFrame({0, top + kBarHeight, b.size.width, b.size.height - top - kBarHeight});
    tv->setSafeAreaInsets({});
  }
  if (tv->superview() != v) v->insertSubviewBelow(tv, backdrop_);
}

void UINavigationController::viewDidLayoutSubviews() { layoutTop(); }

void UINavigationController::scheduleTransition(bool animated) {
  transitionAnimated_ = animated;
  // Touches wait until the new screen has appeared, so a second back tap cannot pop another.
  if (!touchBlock_) touchBlock_ = UIViewState::current().ignoreTouches();
  // Changes made before the posted block runs share one transition, which uses the latest
  // `animated` value. Two pops in a row go straight from the old top to the new one.
  if (transitionPosted_) return;
  transitionPosted_ = true;
  std::weak_ptr<UIViewController> weakSelf = selfController();
  DispatchQueue::main().async([weakSelf] {
    if (auto self = std::static_pointer_cast<UINavigationController>(weakSelf.lock())) self->runTransition();
  });
}

void UINavigationController::finishTransition() {
  // Moved out before the call, since a callback may start another transition and set or finish
  // `pendingEnd_` itself.
  auto end = std::move(pendingEnd_);
  pendingEnd_ = nullptr;
  if (end) end();
  // Touches stay blocked while another transition is posted or still has did-calls to send.
  if (!transitionPosted_ && !pendingEnd_) touchBlock_.reset();
}

void UINavigationController::runTransition() {
  // Cleared first so that a push made from an appearance callback below posts a new transition.
  transitionPosted_ = false;
  // One still under way ends first, so every will-call gets its did-call.
  if (pendingEnd_) {
    auto end = std::move(pendingEnd_);
    pendingEnd_ = nullptr;
    end();
  }
  auto from = shown_, to = topViewController();
  // A push undone before this ran leaves nothing to swap, but the touch block still has to go.
  if (from == to) return finishTransition();
  bool animated = transitionAnimated_;
  if (!isViewLoaded()) {
    shown_ = to;
    return finishTransition();
  }
  bool appeared = isAppeared();
  if (appeared && from) from->beginAppearanceTransition(false, animated);
  if (appeared && to) to->beginAppearanceTransition(true, animated);
  // Asks for the view only if loaded, so that a screen on its way out does not load one.
  if (from && from->viewIfLoaded()) {
    from->viewIfLoaded()->removeFromSuperview();
    from->viewIfLoaded()->setSafeAreaInsets({});
  }
  // Must precede `layoutTop()`, which places the view of `shown_`.
  shown_ = to;
  layoutTop();
  viewIfLoaded()->layoutIfNeeded();
  if (!appeared) return finishTransition();
  // Holds both controllers strongly, since a popped one is no longer a child and must live until
  // its did-call.
  pendingEnd_ = [from, to] {
    if (from) from->endAppearanceTransition();
    if (to) to->endAppearanceTransition();
  };
  if (!animated) return finishTransition();
  // A newer animated transition raises the number, so the timer of an earlier one cannot end it
  // too soon.
  uint64_t generation = ++transitionGeneration_;
  std::weak_ptr<UIViewController> weakSelf = selfController();
  DispatchQueue::main().asyncAfter(UIPresentationAnimationDuration, [weakSelf, generation] {
    auto self = std::static_pointer_cast<UINavigationController>(weakSelf.lock());
    if (self && self->transitionGeneration_ == generation) self->finishTransition();
  });
}

void UINavigationController::pushViewController(std::shared_ptr<UIViewController> controller, bool animated) {
  // A controller that already has a parent is ignored, so the same screen cannot be pushed twice.
  if (!controller || controller->parent()) return;
  addChild(controller);
  controller->didMoveToParent(selfController());
  scheduleTransition(animated);
}

std::shared_ptr<UIViewController> UINavigationController::popViewController(bool animated) {
  // The root cannot be popped.
  if (children().size() < 2) return nullptr;
  auto from = topViewController();
  from->willMoveToParent(nullptr);
  from->removeFromParent();
  scheduleTransition(animated);
  return from;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToRootViewController(bool animated) {
  std::vector<std::shared_ptr<UIViewController>> popped;
  if (children().size() < 2) return popped;
  while (children().size() > 1) {
    auto c = children().back();
    c->willMoveToParent(nullptr);
    c->removeFromParent();
    // Inserts at the front to return the screens bottom first: popping C, then B, then A gives A,
    // B, C.
    popped.insert(popped.begin(), c);
  }
  scheduleTransition(animated);
  return popped;
}

void UINavigationController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                                                bool animated) {
  while (!children().empty()) children().back()->removeFromParent();
  // The old top stays in `shown_` until the transition. If the new list ends with that same
  // controller, `runTransition()` finds no change and sends no appearance calls.
  for (auto& c : controllers) addChild(c);
  scheduleTransition(animated);
}
