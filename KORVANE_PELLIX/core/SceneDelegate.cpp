/*
 * Finds the scene delegate through the application, giving null when its type is another one.
 */
#include "KORVANE_PELLIX/core/SceneDelegate.h"

#include "platform/uikit/UIApplication.h"

std::shared_ptr<SceneDelegate> SceneDelegate::current() {
  const auto& scenes = UIApplication::shared()->connectedScenes();
  if (scenes.empty()) return nullptr;
  return std::dynamic_pointer_cast<SceneDelegate>(scenes.front()->delegate());
}
