#pragma once

#include "KORVANE_PELLIX/core/PlaceholderScreen.h"

/// The QR-code scanner of approval and sign-in requests, made with its plain initialiser.
/// FIXME: the camera, the reading of the code and the QR request.
class BarcodeScannerController : public PlaceholderScreen {
 public:
  using PlaceholderScreen::PlaceholderScreen;

 protected:
  std::string titleKey() const override { return "text.activated.home.button.qr"; }
};
