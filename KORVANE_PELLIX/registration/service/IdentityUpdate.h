#pragma once

#include "KORVANE_PELLIX/registration/service/IdentitySession.h"

#include <memory>
#include <optional>
#include <string>

/// The identity-verification session of a person the identity service already knows, on the
/// chip road: the chip flow's lookup hands it the subject; the chip is read, the face check
/// writes its token here, and a new phone number or e-mail address is verified under that
/// token, each accepted code replacing it. One per process; nothing is persisted.
///
/// Called on main. The framework answers on its own queue, where the fields are written and the
/// completions run (the resend's on main, but for a failed reopening); every toast is shown on
/// main. The fields sit behind the session's one lock and are read and written whole through
/// their accessors.
class IdentityUpdate : public IdentitySession {
 public:
  IdentityUpdate();
  static std::shared_ptr<IdentityUpdate> shared();

  // The identity token is the face check's, replaced by every accepted code; a refused code
  // clears its channel's answer.
  /// The identity the lookup found has an e-mail address.
  bool isExistEmail() const;
  void setIsExistEmail(bool exists);
  std::optional<Purpose> phonePurpose() const;
  void setPhonePurpose(std::optional<Purpose> purpose);
  std::optional<std::string> newPhone() const;
  void setNewPhone(std::optional<std::string> phone);
  std::optional<std::string> newEmail() const;
  void setNewEmail(std::optional<std::string> email);
  /// The service already has an owner with this identification (the chip step records it).
  bool rsspCCCDIsExist() const;
  void setRsspCCCDIsExist(bool exists);

  /// Opens the phone process for `phone` (MSISDN form) under the face check's token: true when
  /// open (the code is sent). Nothing at all without a subject or a token.
  void startPhoneVerification(const std::string& phone, Purpose purpose, Completion<bool> completion);
  /// Sends the phone code again: the code-sent toast and true, on main. A process that can no
  /// longer send is opened again for `newPhone` under `phonePurpose` (false at once without the
  /// number, nothing without the purpose); any other error toasts its own description and gives
  /// false. Nothing at all without a token, a subject or a process.
  void resendPhoneOtp(Completion<bool> completion);
  /// Checks the phone code (never logged): true once accepted (the token is kept, the flow
  /// learns the phone); a refusal clears `phonePerform`, shows its message and gives false.
  /// Without a subject or a process an ERROR line and no answer.
  void verifi(const std::string& phone, const std::string& otp, Completion<bool> completion);
  /// Checks the e-mail code: true once accepted; a refusal clears `emailPerform`, shows its
  /// message and gives false. Without a subject or a process an ERROR line and false.
  void verifiEmail(const std::string& email, const std::string& otp, Completion<bool> completion);
  /// Reads the chip for the subject: its data, or nothing. The flow's `isAvailabelNFC` is false
  /// while the read runs and true again once it is over, whatever its outcome. Without a subject
  /// an ERROR line and nothing.
  void scanNFC(Completion<std::optional<NFCInfo>> completion);
  /// Presents the face check (method KYC, no token of its own) over the top screen. Nothing
  /// without a subject or a screen. Main thread.
  void presentFaceMatch();
  /// Back to a fresh session; the counter keeps its value.
  void reset();

 private:
  void keepEmailUnderLock(const std::string& email) override;

  // Behind the session's lock.
  bool isExistEmail_ = false;
  std::optional<Purpose> phonePurpose_;
  std::optional<std::string> newPhone_;
  std::optional<std::string> newEmail_;
  bool rsspCCCDIsExist_ = false;
};
