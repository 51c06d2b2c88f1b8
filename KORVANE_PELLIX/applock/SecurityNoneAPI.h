#pragma once

#include "KORVANE_PELLIX/applock/PinKeypadScreen.h"

#include <string>

/// The PIN sign-off of one protected operation: the owner enters the app PIN, and only a right
/// PIN outside a lock runs the operation named by `typeSercurity` (`SignOffOperations.h`), as a
/// rule through the screen that presented this one. It judges the PIN with the shared lock-out
/// (`PinLockout`) and never talks to the service. Created with its plain initialiser; the
/// presenter sets `typeSercurity` (and `typeNotifi`) and presents it over full screen. Main
/// thread.
///
/// The check starts when the sixth digit is in. A refused entry empties the circles at once and is
/// counted on the next turn; during a lock the right PIN is refused, emptied and counted as a
/// wrong one is, so the screen tells a guesser nothing, and only an entry typed after the lock
/// has ended can be accepted. The operation runs at most once per screen.
class SecurityNoneAPI : public PinKeypadScreen {
 public:
  using PinKeypadScreen::PinKeypadScreen;

  /// The sign-off purpose of the operation.
  std::string typeSercurity;
  /// With "notifi_confirm": the type of the signing request.
  std::string typeNotifi;

  /// Hides a spinner left running, then the keypad with the texts of the purpose: "change_pin"
  /// asks for the current PIN under the change-PIN title.
  void viewDidLoad() override;

  void back_clicked(UIBarButtonItem& sender);

  /// Judges a complete entry against the stored PIN; nothing without one.
  void checkEnteredPin();
  /// After a right PIN outside a lock, whose judgement reset the lock-out.
  void pinMatched();
  /// After a refused entry.
  void pinFailed();
  /// The operation of the purpose, once; an unknown purpose runs nothing and the screen stays.
  void runSignedOffOperation();

 protected:
  void pinEntered() override { checkEnteredPin(); }

 private:
  bool operationRun_ = false;
};
