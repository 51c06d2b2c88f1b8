/*
 * Keeps UI state shared across one environment and drives layout from it. schedulePass posts a
 * single runPass on the main run loop, which lays out and displays the windows. engineFor caches a
 * layout engine per view tree, and markChangedFrames compares its results with the live views,
 * marking those that need layout, which may in turn schedule another pass.
 */
#include "platform/uikit/UIViewState.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIView.h"

#include <cstdio>

UIViewState& UIViewState::current() {
  return *Environment::current().shared<UIViewState>([] { return std::make_shared<UIViewState>(); });
}

void UIViewState::schedulePass() {
  if (posted) return;
  // Counting from zero, the 256th request made while passDepth is above zero is still posted and
  // the 257th is dropped.
  if (passDepth > 0 && ++internalPasses > 256) {
    // Passes that only ever re-mark themselves: stop until something outside layout changes.
    if (!loopReported) {
      loopReported = true;
      std::fprintf(stderr, "layout feedback loop: passes keep invalidating each other\n");
    }
    return;
  }
  posted = true;
  RunLoop::main().post([] { UIViewState::current().runPass(); });
}

std::shared_ptr<void> UIViewState::ignoreTouches() {
  ++*touchBlocks;
  // A shared_ptr built on nullptr still runs its deleter, once, when the last copy goes. The token
  // itself tests false, so hold it but do not check it.
  return std::shared_ptr<void>(nullptr, [blocks = touchBlocks](void*) { --*blocks; });
}

void UIViewState::runPass() {
  // Cleared first so that changes made during this pass can post the next one.
  posted = false;
  for (auto& w : UIWindow::windows()) {
    w->layoutIfNeeded();
    w->displaySubtree();
  }
}

const LayoutEngine::Result& UIViewState::engineFor(UIView& root) {
  // Engines of trees that are gone, or that joined another tree, are let go now and then.
  if (engines.size() > 16) {
    for (auto it = engines.begin(); it != engines.end();) {
      auto r = it->second.root.lock();
      it = it->first != &root && (!r || r->superview()) ? engines.erase(it) : std::next(it);
    }
  }
  auto& cached = engines[&root];
  if (cached.root.lock().get() != &root) {
    // A new tree, or a reused address: never the frames of another.
    cached.engine.reset();
    cached.root = std::static_pointer_cast<UIView>(root.shared_from_this());
  }
  if (!cached.engine) {
    cached.engine = std::make_unique<LayoutEngine>(root);
    cached.generation = 0;
  }
  // One counter serves all the trees: after it moves, each tree is solved again when next asked
  // for, and until then the cached result is returned.
  if (cached.generation != engineGeneration) {
    cached.engine->update();
    cached.generation = engineGeneration;
  }
  return cached.engine->result();
}

void UIViewState::markChangedFrames(UIView& root) {
  bool any = false;
  std::function<bool(const UIView&)> usesConstraints = [&](const UIView& v) {
    // A framed view's own constraints count too: they may fight its mask, which is reported.
    if ((!v.translatesAutoresizingMaskIntoConstraints() && v.superview()) || !v.constraints().empty()) return true;
    for (auto& s : v.subviews())
      if (usesConstraints(*s)) return true;
    return false;
  };
  // Trees without constraints stop here and never build an engine.
  any = usesConstraints(root);
  if (!any) return;
  auto& result = engineFor(root);
  for (auto& [view, size] : result.contentSizes)
    if (auto* scroll = dynamic_cast<const UIScrollView*>(view); scroll && scroll->contentSize() != size) {
      auto* s = const_cast<UIScrollView*>(scroll);
      s->needsLayout_ = true;
      if (s->window()) schedulePass();
    }
  for (auto& [view, frame] : result.frames) {
    if (view->translatesAutoresizingMaskIntoConstraints()) continue;
    // Rebuilt from center, bounds and anchor point, leaving out any transform: center x 60, width
    // 100 and anchor 0.5 give an origin of 10.
    CGRect now{view->center().x - view->bounds().size.width * view->layer()->anchorPoint().x,
               view->center().y - view->bounds().size.height * view->layer()->anchorPoint().y,
               view->bounds().size.width, view->bounds().size.height};
    // The tolerance absorbs rounding, which could otherwise keep scheduling passes.
    if (std::abs(now.origin.x - frame.origin.x) > 1e-9 || std::abs(now.origin.y - frame.origin.y) > 1e-9 ||
        std::abs(now.size.width - frame.size.width) > 1e-9 || std::abs(now.size.height - frame.size.height) > 1e-9)
      if (auto s = view->superview()) {
        s->needsLayout_ = true;
        if (s->window()) schedulePass();
      }
  }
}

UIContentSizeCategory UIViewState::contentSize() const { return preferredContentSizeCategory(); }

std::shared_ptr<UIResponder> UIViewState::nextResponderFor(const UIView* view) const {
  auto it = viewOwners.find(view);
  // A controller that has died also gives nullptr, as the table holds it weakly.
  return it == viewOwners.end() ? nullptr : it->second.lock();
}
