#pragma once

#include "KORVANE_PELLIX/activation/ActivationPinPad.h"

class CustomUIView;
class UIBarButtonItem;

/// The second entry of the device PIN during an activation, over `ActivateCreatePin`. A matching
/// entry goes on to the step that ends the activation: without the recovery code the device send
/// with the PIN; with it the recovery-code screens (built with them). A mismatch empties these
/// boxes and says so; the first entry stays. Back returns to an empty creation screen.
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
  /// Empties the boxes and shows "result.pin.not.match".
  void showMismatch();
  void clicked_back(UIBarButtonItem& sender);
  void click_delete(UIButton& sender);

 protected:
  std::string promptKey() const override { return "prompt.pin.new.confirm"; }
  std::shared_ptr<UIView> keypadArea() const override;
  void pinEntered() override { verifyPin(); }
};
