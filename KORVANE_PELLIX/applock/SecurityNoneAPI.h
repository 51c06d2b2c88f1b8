#pragma once

#include "platform/uikit/UIViewController.h"

#include <string>

/// The local PIN sign-off of one operation.
/// FIXME: the PIN pad and the sign-off itself.
class SecurityNoneAPI : public UIViewController {
 public:
  using UIViewController::UIViewController;

  /// The sign-off purpose or pending-operation key the screen confirms.
  std::string typeSercurity;
};
