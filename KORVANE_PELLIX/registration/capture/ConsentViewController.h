#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/PlaceholderScreen.h"

/// The consent to the terms at the start of a registration, made with no arguments.
/// FIXME: the terms, the consent and the registration's next steps.
class ConsentViewController : public PlaceholderScreen {
 public:
  using PlaceholderScreen::PlaceholderScreen;

 protected:
  std::string titleKey() const override { return "button.title.registration"; }
};
