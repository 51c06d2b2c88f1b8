#pragma once

#include "platform/uikit/UIViewController.h"

/// The local PIN sign-off of one operation.
/// FIXME: the PIN pad and the sign-off itself.
class SecurityNoneAPI : public UIViewController {
 public:
  using UIViewController::UIViewController;
};
