#pragma once

#include "platform/uikit/UIViewController.h"

#include <string>

/// The PIN lock screen, made with its default initialiser.
/// FIXME: the PIN pad, the lock-out and the token renewal.
class PinSercurity : public UIViewController {
 public:
  using UIViewController::UIViewController;

  /// The pending-operation key the screen resumes once unlocked.
  std::string typeSercurity;
};
