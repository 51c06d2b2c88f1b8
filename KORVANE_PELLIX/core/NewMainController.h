#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>

/// The start screen of a device that is not activated, made with its default initialiser.
/// FIXME: the start screen's content (language table, registration and activation entries).
class NewMainController : public UIViewController {
 public:
  using UIViewController::UIViewController;
};

/// On the main queue, even when called there: presents a new `NewMainController` (over full
/// screen, cross-dissolve, unanimated) from `from`; once it is shown, `message` as a toast on its
/// view and `from`'s spinner hidden. Nothing when `from` is gone by then. Any thread.
void presentNewMainController(const std::shared_ptr<UIViewController>& from, std::string message);
