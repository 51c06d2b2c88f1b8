#pragma once

#include <memory>

class UIViewController;
class UIWindow;

/// The first of the application's windows that is the key window; nothing when there is none.
std::shared_ptr<UIWindow> currentKeyWindow();

/// The key window of the application's foreground-active window scene, else the first shown window
/// at the normal level (0), else nothing. The window drop-down lists show in.
std::shared_ptr<UIWindow> activeWindow();

/// The root controller of `currentKeyWindow()`; nothing without a key window or a root.
std::shared_ptr<UIViewController> keyWindowRootViewController();

/// The controller on screen at or below `from`: descends, as often as it can, through a
/// navigation controller's visible controller, a tab bar controller's selected controller and
/// every presented controller. Nothing for nothing.
std::shared_ptr<UIViewController> topmostViewController(std::shared_ptr<UIViewController> from);
