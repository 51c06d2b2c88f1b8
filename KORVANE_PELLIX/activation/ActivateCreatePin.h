#pragma once

#include "KORVANE_PELLIX/activation/ActivationPinPad.h"
#include "platform/foundation/JSON.h"

class CustomUIView;
class UIBarButtonItem;

/// The first entry of the device PIN during an activation, opened by the activation client once
/// the service accepted the code. Six digits open the confirmation over it; it keeps its digits.
/// Back returns to the password step: the password-login screen dismisses what it presented.
class ActivateCreatePin : public ActivationPinPad {
 public:
  using ActivationPinPad::ActivationPinPad;

  std::weak_ptr<CustomUIView> viewMain;
  /// The accepted initialize reply of a first activation; not read here.
  JSON activateData = JSON::object();

  /// Opens `ActivateConfirmPin` with the entered PIN and the values handed along.
  void presentConfirmation();
  void clicked_back(UIBarButtonItem& sender);
  void click_del(UIButton& sender);

 protected:
  std::string promptKey() const override { return "prompt.pin.new.create"; }
  std::shared_ptr<UIView> keypadArea() const override;
  void pinEntered() override { presentConfirmation(); }
};
