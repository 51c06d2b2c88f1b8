#pragma once

#include "platform/uikit/UIViewController.h"

#include <string>

/// The face lock screen: a face check of the owner that renews the session, made with its plain
/// initialiser.
/// FIXME: the face check and the token renewal.
class IdentityToken : public UIViewController {
 public:
  using UIViewController::UIViewController;

  /// The pending-operation key the screen resumes once the face check passed.
  std::string typeSercurity;
};
