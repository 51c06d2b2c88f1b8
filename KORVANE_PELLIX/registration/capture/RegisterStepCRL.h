#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/PlaceholderScreen.h"

/// The first screen of the photo road, made with no arguments; it shows the title the document
/// choice stored in `RegistrationHelper`.
/// FIXME: the steps of the photo road and its continue.
class RegisterStepCRL : public PlaceholderScreen {
 public:
  using PlaceholderScreen::PlaceholderScreen;

 protected:
  std::string titleKey() const override { return "text.register.info.title"; }
  std::vector<std::string> detailLines() const override;
};
