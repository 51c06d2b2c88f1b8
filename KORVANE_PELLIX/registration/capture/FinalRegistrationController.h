#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/PlaceholderScreen.h"

#include <string>

/// The final registration form of the photo road, made with no arguments; the portrait step sets
/// whether an owner already has the proposed user name and that name before presenting it.
/// FIXME: the form, its rows, the signature and the finalisation.
class FinalRegistrationController : public PlaceholderScreen {
 public:
  using PlaceholderScreen::PlaceholderScreen;

  bool alreadyExistUser = true;
  std::string username;

 protected:
  std::string titleKey() const override { return "text.register.info.step5"; }
  std::vector<std::string> detailLines() const override { return {username}; }
};
