/*
 * Runs a screen's life: the view loads on first request, appearance callbacks pass down a tree of
 * child controllers, and other screens are presented or dismissed in a window. present and dismiss
 * check their preconditions and set flags at once, then queue runPresentation or runDismissal on
 * the main queue; the finish step of those settles the flags and sends the did-callbacks, directly
 * or after the animation time. transitionPending_ covers that whole stretch and turns overlapping
 * calls away. A presenter owns what it presents, while presenting_ and parent_ are weak, so these
 * links form no ownership cycle. The free functions at the end tie a root controller to a window.
 */
#include "platform/uikit/UIViewController.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/OSLog.h"
#include "platform/uikit/NSCoder.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIViewState.h"

#include <algorithm>
#include <cstdlib>

namespace {
// setRootViewController and rootViewController must agree on this key and on the stored type,
// because any_cast matches the exact shared_ptr type.
constexpr const char* kRootKey = "UIWindow.rootViewController";

const OSLog& presentationLog() {
  static const OSLog log("UIKit", "presentation");
  return log;
}

void refuse(const std::string& message) { presentationLog().write(OSLogType::error, message); }

// As on the phone, no touch reaches a view from a present or dismiss call until its transition is
// over: the completion, queued once it is, carries the block and lets it go when it has run, or
// when a transition that never runs drops it.
std::function<void()> ignoringTouchesUntilDone(std::function<void()> completion) {
  // The result is non-empty even for an empty completion, so runPresentation still queues it and
  // the block ends in a later task, after the did-callbacks.
  return [block = UIViewState::current().ignoreTouches(), completion = std::move(completion)] {
    if (completion) completion();
  };
}
void record(const std::string& message) { presentationLog().write(OSLogType::info, message); }

std::string describe(const UIViewController* vc) { return vc ? "<" + vc->className() + ">" : "<nothing>"; }
}  // namespace

UIViewController::~UIViewController() = default;

// Attributes go in before init(), so init() can read or replace them. makeWithCoder does not call
// init() itself; an override that skips this method has to do so.
bool UIViewController::initWithCoder(NSCoder& coder) {
  coder.applyAttributes(UINibObject(selfController()));
  init();
  return true;
}

// ---- View ----

std::shared_ptr<UIView> UIViewController::view() {
  UIView::checkMainThread("UIViewController.view");
  if (!view_ && !loadingView_) {
    // If loadView asks for view() while it runs, the flag makes that call return the current,
    // possibly null, view instead of recursing.
    loadingView_ = true;
    loadView();
    if (!view_) setView(UIView::make(UIWindow::screenBounds()));
    // Cleared before viewDidLoad, which can use view() freely because view_ is set by then. After
    // setView(nullptr), the next view() call loads again.
    loadingView_ = false;
    viewDidLoad();
  }
  return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
  UIView::checkMainThread("UIViewController.setView");
  if (view_ == view) return;
  auto& st = UIViewState::current();
  if (view_) {
    // The table is keyed by raw address: a leftover entry would make a later view at the same
    // address resolve to this controller.
    st.viewOwners.erase(view_.get());
    view_->setLayoutObserver({});
  }
  view_ = std::move(view);
  if (!view_) return;
  st.viewOwners[view_.get()] = weak_from_this();
  view_->setLayoutObserver(std::static_pointer_cast<UIViewLayoutObserver>(selfController()));
}

void UIViewController::loadView() {
  if (!nibName_) return;
  auto nib = UINib::make(*nibName_);
  if (!nib) {
    refuse("Could not load the interface file \"" + *nibName_ + "\" for " + describe(this));
    return;
  }
  auto objects = nib->instantiate(shared_from_this());
  // Instantiating with this controller as owner may already have set the view. Only when it has
  // not does the first returned UIView become the view.
  if (view_) return;
  for (auto& o : objects)
    if (auto v = std::dynamic_pointer_cast<UIView>(o)) {
      setView(v);
      return;
    }
}

void UIViewController::setTitle(std::optional<std::string> title) {
  UIView::checkMainThread("UIViewController.setTitle");
  title_ = std::move(title);
  // An item made later copies title_ in navigationItem(), so the title arrives whichever of the
  // two comes first.
  if (navigationItem_) navigationItem_->setTitle(title_);
}

std::shared_ptr<UINavigationItem> UIViewController::navigationItem() {
  if (!navigationItem_) {
    navigationItem_ = std::make_shared<UINavigationItem>();
    navigationItem_->setTitle(title_);
  }
  return navigationItem_;
}

void UIViewController::setOverrideUserInterfaceStyle(UIUserInterfaceStyle s) {
  overrideStyle_ = s;
  // Loads the view if needed, so setting a style can run viewDidLoad.
  view()->setOverrideUserInterfaceStyle(s);
}

std::shared_ptr<UIResponder> UIViewController::nextResponder() const {
  if (view_)
    if (auto s = view_->superview()) return s;
  return presentingViewController();
}

// ---- Appearance ----

void UIViewController::beginAppearanceTransition(bool appearing, bool animated) {
  // Repeating the current direction returns before the children are reached, so nobody gets a
  // second will-call. Reversing midway is allowed: appearing goes straight to disappearing, and
  // the did-appear is skipped.
  if (appearing) {
    if (appearance_ == Appearance::appeared || appearance_ == Appearance::appearing) return;
    // Loaded first so that viewDidLoad comes before viewWillAppear.
    view();
    appearance_ = Appearance::appearing;
    viewWillAppear(animated);
  } else {
    if (appearance_ == Appearance::disappeared || appearance_ == Appearance::disappearing) return;
    appearance_ = Appearance::disappearing;
    viewWillDisappear(animated);
  }
  // Kept for endAppearanceTransition, which has no animated argument but must hand the same value
  // to the did-call.
  appearanceAnimated_ = animated;
  // appearanceChildren returns a copy, so a callback may add or remove children without upsetting
  // the loop.
  for (auto& c : appearanceChildren()) c->beginAppearanceTransition(appearing, animated);
}

void UIViewController::endAppearanceTransition() {
  // Completes whichever half begin started. A child added between begin and end is still in its
  // settled state, so its own call returns without a did-call.
  if (appearance_ == Appearance::appearing) {
    appearance_ = Appearance::appeared;
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == Appearance::disappearing) {
    appearance_ = Appearance::disappeared;
    viewDidDisappear(appearanceAnimated_);
  } else {
    return;
  }
  for (auto& c : appearanceChildren()) c->endAppearanceTransition();
}

// ---- Containment ----

void UIViewController::addChild(const std::shared_ptr<UIViewController>& child) {
  UIView::checkMainThread("UIViewController.addChild");
  if (!child || child.get() == this) return;
  if (auto old = child->parent()) {
    if (old.get() == this) return;
    // Leaving the old parent sends didMoveToParent(nullptr) before willMoveToParent names the new
    // one.
    child->removeFromParent();
  }
  // During this call parent() is still empty. The did-call for the new parent is not sent here,
  // and the child's view is not added to any superview.
  child->willMoveToParent(selfController());
  children_.push_back(child);
  child->parent_ = selfController();
}

void UIViewController::removeFromParent() {
  UIView::checkMainThread("UIViewController.removeFromParent");
  auto p = parent();
  if (!p) return;
  // The parent's children_ may hold the last strong reference; without this one, the erase could
  // destroy the controller in the middle of the method.
  auto keep = selfController();
  std::erase_if(p->children_, [&](auto& c) { return c.get() == this; });
  parent_.reset();
  didMoveToParent(nullptr);
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
  // The search starts at the parent, so a navigation controller does not find itself.
  for (auto p = parent(); p; p = p->parent())
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(p)) return nav;
  return nullptr;
}

// ---- Presentation ----

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const {
  // present() stores the link on the outermost container, so a child climbs until it meets one.
  if (presented_) return presented_;
  auto p = parent();
  return p ? p->presentedViewController() : nullptr;
}

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const {
  if (auto p = presenting_.lock()) return p;
  auto p = parent();
  return p ? p->presentingViewController() : nullptr;
}

// Decides whether the presenter's view leaves the window and gets disappear callbacks.
// overFullScreen, popover and the default automatic style all return false, so under them the
// presenter stays appeared.
bool UIViewController::coversPresenter(UIModalPresentationStyle s) {
  // Sheets (and the automatic style, a sheet since iOS 13) leave the presenter showing behind.
  return s == UIModalPresentationStyle::fullScreen || s == UIModalPresentationStyle::currentContext;
}

void UIViewController::present(std::shared_ptr<UIViewController> controller, bool animated,
                               std::function<void()> completion) {
  UIView::checkMainThread("UIViewController.present");
  if (!controller) return;
  // A child presents through its outermost container.
  auto presenter = selfController();
  while (auto p = presenter->parent()) presenter = p;
  auto name = describe(controller.get());
  if (presenter->presented_) {
    refuse("Attempt to present " + name + " on " + describe(presenter.get()) + " which is already presenting " +
           describe(presenter->presented_.get()));
    return;
  }
  // Both ends of a transition carry this flag, so a controller still being presented cannot
  // present another until its own transition finishes.
  if (presenter->transitionPending_) {
    refuse("Attempt to present " + name + " on " + describe(presenter.get()) +
           " while a presentation or dismiss is in progress");
    return;
  }
  if (!presenter->view_ || !presenter->view_->window()) {
    refuse("Attempt to present " + name + " on " + describe(presenter.get()) +
           " whose view is not in the window hierarchy");
    return;
  }
  // presentingViewController also climbs through parents; the last test stops a controller, or a
  // child whose outermost container it is, from presenting it on itself.
  if (controller->presentingViewController() || controller->parent() || controller == presenter) {
    refuse("Application tried to present modally a view controller " + name + " that is already presented");
    return;
  }
  // Linked before anything is queued: presentedViewController answers right after the call, and a
  // second present in the same task is refused.
  presenter->presented_ = controller;
  controller->presenting_ = presenter;
  // Lets the late cleanup in runDismissal notice that this controller was presented again.
  controller->presentationSerial_++;
  presenter->transitionPending_ = true;
  controller->transitionPending_ = true;
  controller->beingPresented_ = true;
  // The queued task holds both controllers strongly, so neither can go away before it runs.
  DispatchQueue::main().async(
      [presenter, controller, animated, completion = ignoringTouchesUntilDone(std::move(completion))]() mutable {
        presenter->runPresentation(std::move(controller), animated, std::move(completion));
      });
}

void UIViewController::runPresentation(std::shared_ptr<UIViewController> vc, bool animated,
                                       std::function<void()> completion) {
  auto window = view_ ? view_->window() : nullptr;
  if (presented_ != vc || !window) {
    // The presenter left its window before the transition could run.
    if (presented_ == vc) presented_.reset();
    vc->presenting_.reset();
    // With the flags down, both controllers can take part in a new transition. The completion is
    // destroyed uncalled, which also lifts its touch block.
    transitionPending_ = vc->transitionPending_ = vc->beingPresented_ = false;
    refuse("Presentation of " + describe(vc.get()) + " abandoned: " + describe(this) + " left its window");
    return;
  }
  // Read here rather than in present(), so a style set later in the same task still counts. The
  // finish step reuses this answer even if the style changes during the animation.
  bool covers = coversPresenter(vc->presentationStyle_);
  record("present " + describe(vc.get()) + " on " + describe(this) + (animated ? " animated" : ""));
  // The presented screen takes the keyboard: an input editing under it gives up its status now
  // and gets it back once that screen is dismissed, as on the phone.
  if (auto first = std::dynamic_pointer_cast<UIView>(UIViewState::current().firstResponder.lock());
      first && first->window() == window) {
    vc->restoresFirstResponder_ = first;
    window->endEditing(true);
  }
  // Loading now puts a first viewDidLoad ahead of the presenter's viewWillDisappear.
  auto presentedView = vc->view();
  if (covers) beginAppearanceTransition(false, animated);
  vc->beginAppearanceTransition(true, animated);
  presentedView->setFrame(window->bounds());
  presentedView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  window->addSubview(presentedView);
  // Unanimated, finish runs in this same task, so without this viewDidAppear would come before the
  // first layout.
  presentedView->layoutIfNeeded();
  auto self = selfController();
  auto finish = [self, vc, covers, completion = std::move(completion)]() mutable {
    // The transition is over before the did-calls run, so they may present or dismiss; as on
    // the platform, the presented one still says it is being presented in its did-appear.
    self->transitionPending_ = vc->transitionPending_ = false;
    // The covered view leaves only now, so it stays visible behind the animation. presenterHidden_
    // tells runDismissal to put it back.
    if (covers) {
      if (self->view_) self->view_->removeFromSuperview();
      self->presenterHidden_ = true;
    }
    vc->endAppearanceTransition();
    vc->beingPresented_ = false;
    if (covers) self->endAppearanceTransition();
    if (completion) DispatchQueue::main().async(std::move(completion));
  };
  if (animated)
    DispatchQueue::main().asyncAfter(UIPresentationAnimationDuration, std::move(finish));
  else
    finish();
}

void UIViewController::dismiss(bool animated, std::function<void()> completion) {
  UIView::checkMainThread("UIViewController.dismiss");
  auto target = selfController();
  // The nearest link wins. If A presents B and B presents C, B.dismiss removes C alone, C.dismiss
  // does the same through B, and A.dismiss removes both. Once C is gone, B.dismiss goes to A and
  // removes B.
  if (!presented_) {
    if (auto p = presenting_.lock())
      target = p;
    else if (auto parent = this->parent())
      return parent->dismiss(animated, std::move(completion));
    else
      return;  // neither presenting nor presented: nothing happens, no completion
  }
  // The presented controller's flag counts too, since it may be in the middle of presenting or
  // dismissing something above itself.
  if (target->transitionPending_ || (target->presented_ && target->presented_->transitionPending_)) {
    refuse("Attempt to dismiss from " + describe(target.get()) + " while a presentation or dismiss is in progress");
    return;
  }
  target->transitionPending_ = true;
  DispatchQueue::main().async(
      [target, animated, completion = ignoringTouchesUntilDone(std::move(completion))]() mutable {
        target->runDismissal(animated, std::move(completion));
      });
}

void UIViewController::runDismissal(bool animated, std::function<void()> completion) {
  std::vector<std::shared_ptr<UIViewController>> stack;
  // Ordered from the directly presented controller at the front to the topmost at the back. These
  // strong references keep the chain alive once finish cuts the presented_ links.
  for (auto c = presented_; c; c = c->presented_) stack.push_back(c);
  // A controller just dismissed keeps its presenter link until the completion has run, so a
  // dismiss from it can arrive here with nothing left to remove. That completion is dropped.
  if (stack.empty()) {
    transitionPending_ = false;
    return;
  }
  std::vector<uint64_t> serials;
  for (auto& c : stack) serials.push_back(c->presentationSerial_);
  record("dismiss " + describe(stack.back().get()) + " to " + describe(this) + (animated ? " animated" : ""));
  // Levels covered by a full-screen one above are out of the window: the top one is in it.
  std::shared_ptr<UIWindow> window;
  for (auto it = stack.rbegin(); it != stack.rend() && !window; ++it)
    if ((*it)->view_) window = (*it)->view_->window();
  // The presenter's view must come back directly beneath the dismissed views. If A presents B full
  // screen and B shows C as a sheet, this is B's view; if C covers B, it is C's.
  std::shared_ptr<UIView> lowestShown;
  for (auto& c : stack)
    if (c->view_ && window && c->view_->superview() == window) {
      lowestShown = c->view_;
      break;
    }
  // Works from the top down. A level already hidden by a full-screen one above has disappeared
  // before, so begin returns early and it gets no second viewWillDisappear.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    (*it)->beingDismissed_ = true;
    (*it)->beginAppearanceTransition(false, animated);
  }
  bool reveal = presenterHidden_;
  // The view returns before the animation so that it shows behind the leaving screens. Its frame
  // is set anew because the window may have changed size meanwhile.
  if (reveal && view_ && window) {
    view_->setFrame(window->bounds());
    if (lowestShown)
      window->insertSubviewBelow(view_, lowestShown);
    else
      window->addSubview(view_);
    beginAppearanceTransition(true, animated);
    view_->layoutIfNeeded();
  }
  auto self = selfController();
  auto finish = [self, stack, serials, reveal, completion = std::move(completion)]() mutable {
    // Links and flags first: the did-calls below see the transition over.
    for (auto& c : stack) {
      c->presented_.reset();
      c->presenterHidden_ = false;
    }
    self->presented_.reset();
    self->transitionPending_ = false;
    if (reveal) self->presenterHidden_ = false;
    // Did-disappear goes from the top screen down, and the presenter's did-appear follows last.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      if ((*it)->view_) (*it)->view_->removeFromSuperview();
      (*it)->endAppearanceTransition();
      (*it)->beingDismissed_ = false;
    }
    if (reveal) self->endAppearanceTransition();
    // Only the lowest screen's saved input matters, as inputs saved by higher levels belonged to
    // screens that are now gone. Focus is left alone if a did-call above already gave it to
    // something else.
    if (auto editing = std::dynamic_pointer_cast<UIView>(stack.front()->restoresFirstResponder_.lock());
        editing && editing->window() && !UIViewState::current().firstResponder.lock())
      editing->becomeFirstResponder();
    stack.front()->restoresFirstResponder_.reset();
    // The dismissed keep their presenter link through the completion, then lose it (unless
    // presented again meanwhile).
    DispatchQueue::main().async([self, stack, serials, completion = std::move(completion)] {
      // The completion can still read presentingViewController. If it presents the same controller
      // again, the serial goes from 1 to 2, say, no longer matches the saved 1, and the new link
      // survives.
      if (completion) completion();
      for (size_t i = 0; i < stack.size(); ++i)
        if (stack[i]->presentationSerial_ == serials[i] && !stack[i]->transitionPending_) stack[i]->presenting_.reset();
    });
  };
  if (animated)
    DispatchQueue::main().asyncAfter(UIPresentationAnimationDuration, std::move(finish));
  else
    finish();
}

// ---- Windows ----

void setRootViewController(UIWindow& window, std::shared_ptr<UIViewController> controller) {
  auto old = rootViewController(window);
  if (old == controller) return;
  if (old) {
    // Both calls do nothing for a controller that never appeared, but its view is still removed.
    old->beginAppearanceTransition(false, false);
    if (auto v = old->viewIfLoaded()) v->removeFromSuperview();
    old->endAppearanceTransition();
  }
  window.setAssociatedObject(kRootKey, controller);
  if (!controller) return;
  auto v = controller->view();
  v->setFrame(window.bounds());
  v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  // Index 0 puts the root view behind whatever the window already shows, such as presented
  // screens.
  window.insertSubview(v, 0);
  auto weakWindow = std::weak_ptr<UIWindow>(std::static_pointer_cast<UIWindow>(window.shared_from_this()));
  std::weak_ptr<UIViewController> weakController = controller;
  DispatchQueue::main().async([weakWindow, weakController] {
    auto w = weakWindow.lock();
    auto c = weakController.lock();
    // Conditions are checked again because the task runs later. Setting A, B, then A in one task
    // queues three: the first shows A, B's finds another root, and the last finds A already
    // appeared.
    if (!w || !c || rootViewController(*w) != c || w->isHidden() || c->isAppeared()) return;
    auto shown = UIWindow::windows();
    if (std::find(shown.begin(), shown.end(), w) == shown.end()) return;
    c->beginAppearanceTransition(true, false);
    // Laid out between the two calls so that viewDidAppear sees final frames.
    c->view()->layoutIfNeeded();
    c->endAppearanceTransition();
  });
}

std::shared_ptr<UIViewController> rootViewController(const UIWindow& window) {
  auto any = window.associatedObject(kRootKey);
  // The pointer form of any_cast gives null for an empty value, so a window with no root yet
  // returns nullptr instead of throwing.
  if (auto* c = std::any_cast<std::shared_ptr<UIViewController>>(&any)) return *c;
  return nullptr;
}

// Matches only a view passed to setView, not its subviews.
std::shared_ptr<UIViewController> viewControllerOwning(const UIView& view) {
  return std::dynamic_pointer_cast<UIViewController>(UIViewState::current().nextResponderFor(&view));
}
