#pragma once

#include "KORVANE_PELLIX/activation/ActivationPinPad.h"

class CustomUIView;
class UIBarButtonItem;

/// The second entry of the device PIN during an activation, over `ActivateCreatePin`. A matching
/// entry goes on to the step that ends the activation: without the recovery code the device send
/// with the PIN; with it the recovery-code set-up (a first activation) or the entry of the
/// existing code (a change of device). A mismatch empties these boxes and says so; the first
/// entry stays. Back returns to an empty creation screen.
class ActivateConfirmPin : public ActivationPinPad {
 public:
  using ActivationPinPad::ActivationPinPad;

  std::weak_ptr<CustomUIView> viewArea;
  /// The first entry.
  std::string createPin;

  void viewDidAppear(bool animated) override;

  /// Compares the second entry with `createPin`.
  void verifyPin();
  /// The next step for the confirmed PIN, by `isRecovery` and `changeDevice`.
  void continueWithPin(const std::string& pin);
  /// The recovery-code set-up of a first activation, with the PIN read again from the boxes.
  void presentNewRecoveryCode();
  /// The entry of the existing recovery code on a changed device, with the challenge and the PIN.
  void presentCurrentRecovery();
  /// Empties the boxes and shows "result.pin.not.match".
  void showMismatch();
  void clicked_back(UIBarButtonItem& sender);
  void click_delete(UIButton& sender);

 protected:
  std::string promptKey() const override { return "prompt.pin.new.confirm"; }
  std::shared_ptr<UIView> keypadArea() const override;
  void pinEntered() override { verifyPin(); }
};
