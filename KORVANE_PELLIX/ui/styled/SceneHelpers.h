#pragma once

#include <memory>

class UINavigationItem;
class UIViewController;
class UIWindow;

/// The key window of the first foreground-active window scene of the application; nothing when
/// that scene has no key window (no other scene is tried) or no scene is active. Unlike
/// `currentKeyWindow()` there is no fallback.
std::shared_ptr<UIWindow> keyWindowOfActiveScene();

/// The screen on top of `keyWindowOfActiveScene()`'s root: through a tab bar controller's
/// selection and presented controllers, but not into navigation controllers (one on top is the
/// result). Nothing without a window or root, or when a tab bar controller on the way has
/// nothing selected.
std::shared_ptr<UIViewController> topViewController();

/// Puts the registration "cancel" button at the right of `self`, replacing any right item: a tap
/// asks to leave the registration flow (`backToRootActionWithSender`).
void addCancelToRootButton(const std::shared_ptr<UINavigationItem>& self);

/// Whether the keyboard shows, for targets of the keyboard notifications.
class KeyboardStateListener {
 public:
  bool isVisible = false;
  void didShow() { isVisible = true; }
  void didHide() { isVisible = false; }
};

/// The scene's launch status, one per process: set once the first opening of the scene is
/// handled.
class SceneStatus {
 public:
  static SceneStatus& shared();
  bool didFinishLauch = false;
};
