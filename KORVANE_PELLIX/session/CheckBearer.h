#pragma once

#include "platform/uikit/UIViewController.h"

/// The bearer check presented over the current screen on each return to the foreground.
/// FIXME: the check itself (the pushed request, the pending list, the re-authentication by lock
/// type); the login paths only need to find it on top and dismiss it.
class CheckBearer : public UIViewController {
 public:
  using UIViewController::UIViewController;
};
