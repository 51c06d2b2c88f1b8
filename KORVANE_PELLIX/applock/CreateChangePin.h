#pragma once

#include "KORVANE_PELLIX/applock/PinKeypadScreen.h"

#include <string>

/// The first step of changing the app PIN, over the PIN sign-off that took the current PIN
/// (which stays below): the new PIN, which must differ from the current one. Neither step counts
/// towards the lock-out. Made with its plain initialiser. Main thread.
class CreateChangePin : public PinKeypadScreen {
 public:
  using PinKeypadScreen::PinKeypadScreen;

  void viewDidLoad() override;

  /// The current PIN again: "result.pin.not.different" and a fresh entry; another PIN goes on to
  /// the confirmation. Nothing without a stored PIN.
  void checkNewPin();
  void showNotDifferent();
  /// `ConfirmChangePin` with `newPin`, after the push from the right; once it shows, this step's
  /// circles are emptied.
  void presentConfirmation(const std::string& newPin);

 protected:
  void pinEntered() override { checkNewPin(); }
  /// Leaves the whole change: this step, then the PIN sign-off below it. Nothing is stored.
  void goBack() override;
};
