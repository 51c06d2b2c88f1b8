#pragma once

#include "platform/uikit/UIViewController.h"

/// The settings screen, made with its plain initialiser; the sign-off screens present a new one
/// over full screen with cross-dissolve.
/// FIXME: the lock types, the sign-off switch, the change of PIN, password and language, logout.
class SettingsViewController : public UIViewController {
 public:
  using UIViewController::UIViewController;

  /// Rebuilds the screen when biometrics can no longer be evaluated and the biometric lock is
  /// offered; the bearer check calls it when it closes over this screen. Main thread.
  /// FIXME: nothing to rebuild until the lock types are on the screen.
  virtual void reloadIfBiometricsUnavailable() {}

  /// After a successful face check started from this screen: chooses the face lock.
  /// FIXME: checking its button and storing "checkLocked" come with the lock types.
  virtual void selectIdentityLock() {}
};
