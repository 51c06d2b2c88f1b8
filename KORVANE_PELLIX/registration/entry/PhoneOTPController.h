#pragma once

#include "KORVANE_PELLIX/registration/entry/ContactCodeStep.h"

#include <memory>
#include <string>

class UILabel;

/// The chip road's phone step: a mobile number (digits only, at most 11, sent as "84" and its last
/// nine) gets a six-digit code from the session `Navexv2.isExistCard` picks, and the accepted code
/// hands on to the e-mail step from this screen's presenter. ADJUST offers to keep the number on
/// record without a code. Made with no arguments; presenters set `phoneNumber`, `currentPhone` and
/// `purpose`. The code is never logged.
class PhoneOTPController : public ContactCodeStep {
 public:
  using ContactCodeStep::ContactCodeStep;

  void loadView() override;
  void viewDidLoad() override;

  std::weak_ptr<UILabel> lblCountryCode;
  std::weak_ptr<UIView> verticalSeparator;

  std::string phoneNumber;
  bool isSentOTP = false;
  std::string currentPhone;
  std::string previousPhone;

  void tapSendOTP(UIButton& sender);
  void tapContinue(UIButton& sender);
  void verify();

  bool textFieldShouldChangeCharacters(UITextField& textField, NSRange range, const std::string& replacement) override;

 protected:
  void startCountdown() override;
  void didEndEditing(UITextField& field) override;

 private:
  /// Dismisses this screen, then the e-mail step from its presenter; `verifiedKnown`: the path of a
  /// code accepted for a known identity.
  void handOnToEmail(bool verifiedKnown);
};
