#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/PlaceholderScreen.h"

#include <cstdint>
#include <optional>
#include <string>

/// The first step of changing the e-mail address bound to the credential `credentialID`, made
/// with its plain initialiser; `newEmail` starts as the address the credential has now.
/// FIXME: the address field, the request and the code steps.
class EmailStep1 : public PlaceholderScreen {
 public:
  using PlaceholderScreen::PlaceholderScreen;

  std::optional<int64_t> credentialID;
  std::string newEmail;

 protected:
  std::string titleKey() const override { return "prompt.change.email"; }
};
