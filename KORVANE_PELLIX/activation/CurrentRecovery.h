#pragma once

#include "KORVANE_PELLIX/activation/RecoveryCodeEntry.h"
#include "KORVANE_PELLIX/crypto/VexaAuthData.h"

#include <optional>
#include <string>

class ContinueButton;
class UIImageView;
class UILabel;

/// The last screen of an activation on a changed device, over the PIN confirmation: the owner
/// types the recovery code chosen on the earlier phone, in its form; it unwraps the key the
/// service kept, which then answers the activation. A wrong code keeps the text for correcting.
/// Accepted, the outcome "ChangeDevice" leads home. Laid out from the interface file named after
/// the class.
class CurrentRecovery : public RecoveryCodeEntry {
 public:
  using RecoveryCodeEntry::RecoveryCodeEntry;

  // Set by the presenter.
  std::string activationToken;
  /// The confirmed device PIN.
  std::optional<std::string> createPin;
  bool ssoEnable = false;
  // Kept, not read: the activation client holds the challenge.
  std::optional<bool> isRecovery;
  bool changeDevice = false;
  std::optional<VexaAuthData> authData;

  std::weak_ptr<ContinueButton> btn_sendRequest;
  std::weak_ptr<UILabel> lbl1;
  std::weak_ptr<UIImageView> img_logo;

  void viewDidLoad() override;

  void clicked_sendRequest(UIButton& sender);
  void clicked_back(UIBarButtonItem& sender);

  void setupView();
  /// The field emptied for the chosen form, send disabled.
  void applyRecoveryLength();
  /// The recovery sent with `code` exactly as typed.
  void sendRecoveryRequest(const std::string& code);
  /// Accepted: "ssoEnable" stored (the client keeps the PIN) and the outcome shown. Any thread.
  void finishRecovery(bool success);
  void showChangeDeviceResult();
  void goBack();

 protected:
  void lengthChosen() override { applyRecoveryLength(); }
  void setActionButtonsEnabled(bool enabled) override;
};
