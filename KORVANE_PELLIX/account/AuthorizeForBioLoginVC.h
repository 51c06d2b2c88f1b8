#pragma once

#include "platform/uikit/UIViewController.h"

/// The password screen, made with its default initialiser.
/// FIXME: the password entry, the biometric-login set-up and the account deletion.
class AuthorizeForBioLoginVC : public UIViewController {
 public:
  using UIViewController::UIViewController;

  /// With true the screen asks for the password and deletes the owner's account.
  bool isDeleteAccount = false;
};
