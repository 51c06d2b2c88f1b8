#pragma once

#include "platform/uikit/UIViewController.h"

#include <string>

/// The biometric sign-off of one operation, made with its plain initialiser.
/// FIXME: the biometric evaluation and the sign-off itself.
class TouchConfirm : public UIViewController {
 public:
  using UIViewController::UIViewController;

  /// The sign-off purpose the screen confirms.
  std::string typeSercurity;
};
