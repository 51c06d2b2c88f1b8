#pragma once

#include "platform/uikit/UIViewController.h"

#include <string>

/// The login screen, made with its default initialiser.
/// FIXME: the password and refresh-token login itself.
class userLoginViewController : public UIViewController {
 public:
  using UIViewController::UIViewController;

  /// The pending-operation key the login resumes, or the operation that led to the login.
  std::string loginFrom;
};
