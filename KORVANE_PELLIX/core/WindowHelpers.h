#pragma once

#include <memory>

class UIViewController;
class UIWindow;

/// The first of the application's windows that is the key window; nothing when there is none.
std::shared_ptr<UIWindow> currentKeyWindow();

/// The root controller of `currentKeyWindow()`; nothing without a key window or a root.
std::shared_ptr<UIViewController> keyWindowRootViewController();

/// The controller on screen at or below `from`: descends, as often as it can, through a
/// navigation controller's visible controller, a tab bar controller's selected controller and
/// every presented controller. Nothing for nothing.
std::shared_ptr<UIViewController> topmostViewController(std::shared_ptr<UIViewController> from);
