/*
 * Shows one child's view at a time, filling the controller's own. The selection is an index into
 * children(); a change of it remembers the old screen, stores the new index and hands the old
 * screen to showSelected(), which swaps the views and, while on screen, runs the appearance
 * transitions around the swap.
 */
#include "platform/uikit/UITabBarController.h"

void UITabBarController::loadView() {
  setView(UIView::make(UIWindow::screenBounds()));
  showSelected(nullptr);
}

std::shared_ptr<UIViewController> UITabBarController::selectedViewController() const {
  if (selected_ < 0 || selected_ >= long(children().size())) return nullptr;
  return children()[size_t(selected_)];
}

std::vector<std::shared_ptr<UIViewController>> UITabBarController::appearanceChildren() const {
  if (auto s = selectedViewController()) return {s};
  return {};
}

void UITabBarController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers) {
  // Held before the children go, as the index could not find it afterwards.
  auto from = selectedViewController();
  while (!children().empty()) children().back()->removeFromParent();
  for (auto& c : controllers) addChild(c);
  selected_ = controllers.empty() ? -1 : 0;
  showSelected(from);
}

void UITabBarController::setSelectedViewController(const std::shared_ptr<UIViewController>& c) {
  for (size_t i = 0; i < children().size(); ++i)
    if (children()[i] == c) return setSelectedIndex(long(i));
}

void UITabBarController::setSelectedIndex(long i) {
  if (i < 0 || i >= long(children().size()) || i == selected_) return;
  auto from = selectedViewController();
  selected_ = i;
  showSelected(from);
}

void UITabBarController::showSelected(const std::shared_ptr<UIViewController>& from) {
  auto to = selectedViewController();
  auto v = viewIfLoaded();
  // Until the view loads just the index changes; loadView() then shows the selected screen.
  if (!v) return;
  bool shown = isAppeared();
  // When a new list starts with the screen already shown, that screen is not sent away.
  if (from && from != to) {
    if (shown) from->beginAppearanceTransition(false, false);
    if (auto fv = from->viewIfLoaded()) fv->removeFromSuperview();
    if (shown) from->endAppearanceTransition();
  }
  if (to) {
    if (shown) to->beginAppearanceTransition(true, false);
    to->view()->setFrame(v->bounds());
    v->addSubview(to->view());
    if (shown) to->endAppearanceTransition();
  }
}
