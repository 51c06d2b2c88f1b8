/*
 * Creates windows for a scene and links the two weakly in both directions: the scene lists its
 * windows, and each window carries its scene as an associated object. Neither link keeps the other
 * side alive, so the caller must hold the returned window.
 */
#include "platform/uikit/UIScene.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewState.h"

namespace {
constexpr const char* kSceneKey = "UIWindow.windowScene";
}

std::shared_ptr<UIWindow> UIWindowScene::makeWindow() {
  auto window = UIView::make<UIWindow>(UIScreen::main().bounds());
  window->setAssociatedObject(
      kSceneKey, std::weak_ptr<UIWindowScene>(std::static_pointer_cast<UIWindowScene>(shared_from_this())));
  // The window passes what nobody handles to the application.
  UIViewState::current().viewOwners[window.get()] = UIApplication::shared();
  windows_.push_back(window);
  return window;
}

std::vector<std::shared_ptr<UIWindow>> UIWindowScene::windows() const {
  std::vector<std::shared_ptr<UIWindow>> out;
  for (auto& w : windows_)
    if (auto s = w.lock()) out.push_back(s);
  return out;
}

std::shared_ptr<UIWindowScene> windowScene(const UIWindow& window) {
  auto any = window.associatedObject(kSceneKey);
  // The pointer form of any_cast gives null on an absent or differently typed value, so such a
  // window yields nothing instead of throwing.
  if (auto* w = std::any_cast<std::weak_ptr<UIWindowScene>>(&any)) return w->lock();
  return nullptr;
}
