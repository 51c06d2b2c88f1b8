#pragma once

#include "platform/uikit/UIViewController.h"

#include <string>

/// The face-check lock screen that renews the token, made with its default initialiser.
/// FIXME: the face check itself.
class IdentityToken : public UIViewController {
 public:
  using UIViewController::UIViewController;

  /// The pending-operation key the screen resumes once the face check passes.
  std::string typeSercurity;
};

/// The face-check sign-off of one operation, without token renewal.
/// FIXME: the face check itself.
class IdentityNonToken : public UIViewController {
 public:
  using UIViewController::UIViewController;

  std::string typeSercurity;
};

/// On the main queue, even when called there: an `IdentityToken` (`withToken`) or an
/// `IdentityNonToken` with `typeSercurity`, over full screen with cross-dissolve, presented
/// unanimated from `self` after the push transition from the top. Nothing when `self` is gone
/// by then. Any thread.
void presentIdentityLock(UIViewController& self, std::string typeSercurity, bool withToken);
