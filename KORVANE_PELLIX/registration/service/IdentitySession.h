#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "KORVANE_PELLIX/registration/service/FieldLock.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

/// What the two identity-verification sessions of the chip road (`IdentityCreate`,
/// `IdentityUpdate`) hold alike: the subject, the phone and e-mail processes and their answers,
/// the identity token, the chip's data and the invalid-code counter, and how they tell the
/// owner of an error. The fields sit behind the session's one lock and are read and written
/// whole through their accessors.
class IdentitySession : public std::enable_shared_from_this<IdentitySession> {
 public:
  virtual ~IdentitySession() = default;

  std::optional<SubjectCreate> subjectCreate() const;
  void setSubjectCreate(std::optional<SubjectCreate> subject);
  std::optional<ProcessesCreate> phoneProcess() const;
  void setPhoneProcess(std::optional<ProcessesCreate> process);
  std::optional<ProcessesCreate> emailProcess() const;
  void setEmailProcess(std::optional<ProcessesCreate> process);
  /// The answer to the last accepted code of the channel.
  std::optional<PerformVerificationResponse> phonePerform() const;
  void setPhonePerform(std::optional<PerformVerificationResponse> answer);
  std::optional<PerformVerificationResponse> emailPerform() const;
  void setEmailPerform(std::optional<PerformVerificationResponse> answer);
  /// The identity token (JWT) of the last accepted verification; nothing before one.
  std::optional<std::string> jwt() const;
  void setJwt(std::optional<std::string> jwt);
  /// The identity the lookup found has a phone number.
  bool isExistPhone() const;
  void setIsExistPhone(bool exists);
  std::optional<NFCInfo> nfcInfo() const;
  void setNfcInfo(std::optional<NFCInfo> info);
  /// Code attempts left, shown in the invalid-code message (4 at first; the code screens set 5).
  int remainingCounter() const;
  void setRemainingCounter(int counter);

  /// Opens the e-mail process for `email` under the token: true when open. Nothing at all
  /// without a subject or a token.
  void sendEmailOTP(const std::string& email, Purpose purpose, Completion<bool> completion);

  /// The owner's message for `error` (see `identityErrorText`) on the top screen, then
  /// `completion`; all on the main queue.
  void showError(VERIKOError error, bool isPhone, std::function<void()> completion = {});
  /// Lowers the counter (not below 0), then gives the invalid-code text with it.
  std::string invalidOtpMessage();

 protected:
  /// `source` leads the session's log lines; `gone` is why a completion is let go when the
  /// session has gone before the framework answered.
  IdentitySession(std::string source, std::string gone) : source_(std::move(source)), gone_(std::move(gone)) {}
  /// The address of the e-mail process just opened; under `fields_`.
  virtual void keepEmailUnderLock(const std::string& email) = 0;
  /// Reads the chip for `subject`: its data (kept as `nfcInfo`), or nothing after a failure
  /// (shown). The flow's `isAvailabelNFC` is true again once the read is over, whatever its
  /// outcome.
  void readChip(const SubjectCreate& subject, Completion<std::optional<NFCInfo>> completion);
  /// Presents the face check (method KYC, with `token`) over the top screen. Nothing without a
  /// subject or a screen. Main thread.
  void presentFaceCheck(std::string token);
  /// Empties the fields above but the counter; under `fields_`, held by the caller.
  void clearSharedFields();

  const std::string source_;
  const std::string gone_;
  FieldLock fields_;  // guards every field below and the subclass's own
  std::optional<SubjectCreate> subjectCreate_;
  std::optional<ProcessesCreate> phoneProcess_;
  std::optional<ProcessesCreate> emailProcess_;
  std::optional<PerformVerificationResponse> phonePerform_;
  std::optional<PerformVerificationResponse> emailPerform_;
  std::optional<std::string> jwt_;
  bool isExistPhone_ = false;
  std::optional<NFCInfo> nfcInfo_;
  int remainingCounter_ = 4;
};

/// A completion shared by the framework's callbacks, which are copied.
template <class... Args>
std::shared_ptr<Completion<Args...>> holdCompletion(Completion<Args...> completion) {
  return std::make_shared<Completion<Args...>>(std::move(completion));
}
