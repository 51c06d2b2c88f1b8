#pragma once

#include "KORVANE_PELLIX/registration/entry/ContactCodeStep.h"
#include "platform/foundation/Data.h"

#include <memory>
#include <optional>
#include <string>

/// The chip road's e-mail step: an address gets a six-digit code from the session
/// `Navexv2.isExistCard` picks. A new identity then goes to the chip instructions, a known one to
/// the confirmation form, each from this screen's presenter. ADJUST offers to keep the address on
/// record without a code (a known identity is then checked for an owner named after its phone).
/// AMEND remembers the address on record and the one typed before it. Made with no arguments.
class EmailOTPController : public ContactCodeStep {
 public:
  using ContactCodeStep::ContactCodeStep;

  void loadView() override;
  void viewDidLoad() override;

  std::string email;
  std::string currentEmail;
  std::string previousEmail;

  void tapSendOTP(UIButton& sender);
  void tapContinue(UIButton& sender);
  void textDidChangedWithTextField(UITextField& textField);
  void continueHandle();
  void verifyOTP();
  void handleEmailVerification(bool success, const std::string& address);
  void handleNewIdentityVerification(bool success, const std::string& address);
  void acceptVerifiedEmail(const std::string& address);
  /// On main, the spinner already hidden by the check.
  void handleUsernameCheck(std::optional<Data> body);

  bool textFieldShouldChangeCharacters(UITextField& textField, NSRange range, const std::string& replacement) override;

 protected:
  void didEndEditing(UITextField& field) override;

 private:
  void validateEmail(const std::string& text);
  void applyEnteredEmail(const std::string& text);
  /// Dismisses this screen, then presents what `next` makes from its presenter.
  void closeThenPresent(std::function<std::shared_ptr<UIViewController>()> next);
};
