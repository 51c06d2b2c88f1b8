#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/PlaceholderScreen.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <optional>
#include <string>

/// The phone step of a new identity's verification, made with no arguments; its presenters set
/// `phoneNumber`, `currentPhone` and `purpose` before presenting it.
/// FIXME: the phone entry and its one-time code.
class PhoneOTPController : public PlaceholderScreen {
 public:
  using PlaceholderScreen::PlaceholderScreen;

  std::string phoneNumber;
  std::string currentPhone;
  std::optional<Purpose> purpose;

 protected:
  std::string titleKey() const override { return "text.method.biometric.phone"; }
  std::vector<std::string> detailLines() const override { return {phoneNumber}; }
};
