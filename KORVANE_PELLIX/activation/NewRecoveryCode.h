#pragma once

#include "KORVANE_PELLIX/activation/RecoveryCodeEntry.h"

#include <optional>
#include <string>

class ContinueButton;
class CustomUIView;
class UIImageView;
class UILabel;
class UILabelPadding_Center;

/// The last screen of a first activation with the recovery code switched on, over the PIN
/// confirmation: it proposes a fresh random code (a new one at every choice of form, the same
/// form included) that the owner may replace by digits of their own, and completes the activation
/// with the device's key wrapped under it. Continue keeps the code on the phone; send-and-continue
/// also sends it to the service. Laid out from the interface file named after the class.
class NewRecoveryCode : public RecoveryCodeEntry {
 public:
  using RecoveryCodeEntry::RecoveryCodeEntry;

  // Set by the presenter.
  std::string activationToken;
  /// The confirmed device PIN.
  std::optional<std::string> pincode;
  bool ssoEnable = false;

  std::weak_ptr<ContinueButton> btn_continue;
  std::weak_ptr<ContinueButton> send_continue;
  std::weak_ptr<UIImageView> logo;
  std::weak_ptr<UILabel> lbl1;
  std::weak_ptr<UILabel> three_label;
  std::weak_ptr<CustomUIView> viewMain;

  void viewDidLoad() override;

  void clicked_continue(UIButton& sender);
  void clicked_sendAndContinue(UIButton& sender);
  void clicked_back(UIBarButtonItem& sender);

  void setupView();
  /// A fresh code of the chosen form in the field, both buttons enabled.
  void generateRecoveryCode();
  /// The activation sent with the field's code as shown; nothing without a code.
  void completeActivation(bool sendRecoveryCode);
  /// "ssoEnable" stored once the activation is accepted (the client keeps the PIN).
  void storeActivationSettings(bool success);
  void goBack();

 protected:
  void lengthChosen() override { generateRecoveryCode(); }
  void setActionButtonsEnabled(bool enabled) override;
};
