#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/PlaceholderScreen.h"

#include <cstdint>
#include <optional>
#include <string>

/// Resets a forgotten passphrase of the credential `credentialID`, made with its plain
/// initialiser; its presenter calls `requestResetCode()` once it is shown.
/// FIXME: the reset request, the code entry, the new passphrase and the resend countdown.
class ResetPassPhraseStep2 : public PlaceholderScreen {
 public:
  using PlaceholderScreen::PlaceholderScreen;

  std::optional<int64_t> credentialID;

  /// Asks the service for the reset code, unless a resend countdown runs. Nothing in this form.
  void requestResetCode() {}

 protected:
  std::string titleKey() const override { return "prompt.passphrase.forgot"; }
};
