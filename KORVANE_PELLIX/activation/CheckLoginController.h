#pragma once

#include "KORVANE_PELLIX/core/PlaceholderScreen.h"

/// The user-name screen at the start of an activation, laid out from the interface file
/// "CheckLoginView".
/// FIXME: the user name, the pre-login and the second login screen.
class CheckLoginController : public PlaceholderScreen {
 public:
  using PlaceholderScreen::PlaceholderScreen;

 protected:
  std::string titleKey() const override { return "nav.activate.account"; }
};
