#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/registration/service/FieldLock.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <functional>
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
class IdentityUpdate : public std::enable_shared_from_this<IdentityUpdate> {
 public:
  static std::shared_ptr<IdentityUpdate> shared();

  std::optional<SubjectCreate> subjectCreate() const;
  void setSubjectCreate(std::optional<SubjectCreate> subject);
  /// The identity token: the face check's, replaced by every accepted code; nothing before one.
  std::optional<std::string> jwt() const;
  void setJwt(std::optional<std::string> jwt);
  /// The identity the lookup found has a phone number (an e-mail address).
  bool isExistPhone() const;
  void setIsExistPhone(bool exists);
  bool isExistEmail() const;
  void setIsExistEmail(bool exists);
  std::optional<Purpose> phonePurpose() const;
  void setPhonePurpose(std::optional<Purpose> purpose);
  std::optional<std::string> newPhone() const;
  void setNewPhone(std::optional<std::string> phone);
  std::optional<std::string> newEmail() const;
  void setNewEmail(std::optional<std::string> email);
  std::optional<ProcessesCreate> phoneProcess() const;
  void setPhoneProcess(std::optional<ProcessesCreate> process);
  std::optional<ProcessesCreate> emailProcess() const;
  void setEmailProcess(std::optional<ProcessesCreate> process);
  /// The answer to the last accepted code of the channel; cleared when one is refused.
  std::optional<PerformVerificationResponse> phonePerform() const;
  void setPhonePerform(std::optional<PerformVerificationResponse> answer);
  std::optional<PerformVerificationResponse> emailPerform() const;
  void setEmailPerform(std::optional<PerformVerificationResponse> answer);
  std::optional<NFCInfo> nfcInfo() const;
  void setNfcInfo(std::optional<NFCInfo> info);
  /// The service already has an owner with this identification (the chip step records it).
  bool rsspCCCDIsExist() const;
  void setRsspCCCDIsExist(bool exists);
  /// Code attempts left, shown in the invalid-code message (4 at first; the code screens set 5).
  int remainingCounter() const;
  void setRemainingCounter(int counter);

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
  /// Opens the e-mail process under the token: true when open. Nothing at all without a subject
  /// or a token.
  void sendEmailOTP(const std::string& email, Purpose purpose, Completion<bool> completion);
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

  /// As `IdentityCreate::showError`, over this session's counter.
  void showError(VERIKOError error, bool isPhone, std::function<void()> completion = {});
  /// Lowers the counter (not below 0), then gives the invalid-code text with it.
  std::string invalidOtpMessage();

 private:
  FieldLock fields_;  // guards every field below
  std::optional<SubjectCreate> subjectCreate_;
  std::optional<std::string> jwt_;
  bool isExistPhone_ = false;
  bool isExistEmail_ = false;
  std::optional<Purpose> phonePurpose_;
  std::optional<std::string> newPhone_;
  std::optional<std::string> newEmail_;
  std::optional<ProcessesCreate> phoneProcess_;
  std::optional<ProcessesCreate> emailProcess_;
  std::optional<PerformVerificationResponse> phonePerform_;
  std::optional<PerformVerificationResponse> emailPerform_;
  std::optional<NFCInfo> nfcInfo_;
  bool rsspCCCDIsExist_ = false;
  int remainingCounter_ = 4;
};
