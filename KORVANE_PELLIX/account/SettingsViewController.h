#pragma once

#include "platform/uikit/UIViewController.h"

/// The settings screen, made with its plain initialiser; the sign-off screens present a new one
/// over full screen with cross-dissolve.
/// FIXME: the lock types, the sign-off switch, the change of PIN, password and language, logout.
class SettingsViewController : public UIViewController {
 public:
  using UIViewController::UIViewController;
};
