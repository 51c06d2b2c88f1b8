#pragma once

#include "KORVANE_PELLIX/applock/PinKeypadScreen.h"

#include <optional>
#include <string>

/// The second step of changing the app PIN: the new PIN once more. A match stores it and shows
/// the outcome screen, which after 3 s closes itself, both steps and the PIN sign-off below them;
/// a mismatch asks again, without limit and without counting. Made with its plain initialiser.
/// Main thread.
class ConfirmChangePin : public PinKeypadScreen {
 public:
  using PinKeypadScreen::PinKeypadScreen;

  /// The new PIN of the first step.
  std::optional<std::string> createPinCurrent;

  void viewDidLoad() override;

  void checkConfirmation();
  /// Stores `pin` as the app PIN and presents the outcome. A keychain that refuses the write
  /// keeps the old PIN: the step stays with a fresh entry and "result.pin.change.failure".
  void saveNewPin(const std::string& pin);
  void showNotMatch();

 protected:
  void pinEntered() override { checkConfirmation(); }
  /// Back to the first step, with its circles and result line emptied.
  void goBack() override;
};
