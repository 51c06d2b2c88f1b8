#pragma once

#include "platform/uikit/UIViewController.h"

#include <string>

/// The face sign-off of one operation, without token renewal, made with its plain initialiser.
/// FIXME: the face check and the routing of the signed-off operation.
class IdentityNonToken : public UIViewController {
 public:
  using UIViewController::UIViewController;

  /// The sign-off key of the operation the screen runs once the face check passed.
  std::string typeSercurity;
};
