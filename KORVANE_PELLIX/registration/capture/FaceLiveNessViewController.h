#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/PlaceholderScreen.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <optional>

/// The choice of the verification method after the chip data review, made with no arguments;
/// `result` is the chip data reviewed.
/// FIXME: the method choice and its roads.
class FaceLiveNessViewController : public PlaceholderScreen {
 public:
  using PlaceholderScreen::PlaceholderScreen;

  std::optional<NFCInfo> result;

 protected:
  std::string titleKey() const override { return "text.method.biometric.verify_identity"; }
  std::vector<std::string> detailLines() const override {
    return {result ? result->full_name + " " + result->personal_number : std::string()};
  }
};
