#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/PlaceholderScreen.h"

#include <cstdint>
#include <optional>
#include <string>

/// Changes the passphrase of the credential `credentialID`, made with its plain initialiser.
/// FIXME: the old and new passphrase fields and the request.
class ChangePassphrase : public PlaceholderScreen {
 public:
  using PlaceholderScreen::PlaceholderScreen;

  std::optional<int64_t> credentialID;

 protected:
  std::string titleKey() const override { return "prompt.passphrase.change"; }
};
