#pragma once

#include "platform/uikit/UIViewController.h"

#include <string>

/// The biometric lock screen, made with its default initialiser.
/// FIXME: the biometric evaluation and the token renewal.
class TouchSercurity : public UIViewController {
 public:
  using UIViewController::UIViewController;

  /// The pending-operation key the screen resumes once unlocked.
  std::string typeSercurity;
};
