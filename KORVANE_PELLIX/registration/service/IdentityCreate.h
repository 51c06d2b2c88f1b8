#pragma once

#include "KORVANE_PELLIX/registration/service/IdentitySession.h"

#include <memory>
#include <optional>
#include <string>

/// The identity-verification session of a person the identity service does not know yet, on
/// the chip road: finds or creates the person's verification subject from the phone number,
/// sends and checks the phone code and then the e-mail code, reads the chip for that subject and
/// hands subject and token to the face check. Every accepted verification gives an identity
/// token; the last one is the registration's evidence. One per process; nothing is persisted.
///
/// Called on main. The framework answers on its own queue, where the fields are written and the
/// completions run (the resend's on main); what the owner sees is shown on main. The fields sit
/// behind the session's one lock and are read and written whole through their accessors.
class IdentityCreate : public IdentitySession {
 public:
  IdentityCreate();
  static std::shared_ptr<IdentityCreate> shared();

  std::optional<std::string> contactPhone() const;
  void setContactPhone(std::optional<std::string> phone);
  std::optional<std::string> contactEmail() const;
  void setContactEmail(std::optional<std::string> email);
  /// This session created the subject: the phone process is opened with CREATE, else AUTHORIZE.
  bool isCreatePhone() const;
  void setIsCreatePhone(bool created);
  std::string updateEmail() const;
  void setUpdateEmail(std::string email);
  std::string updatePhone() const;
  void setUpdatePhone(std::string phone);

  /// Looks the number (as `phoneToMsisdn` gives it) up at the identity service. Unknown: a new
  /// subject and a phone code with CREATE; known without a personal number: its subject and a
  /// code with AUTHORIZE; known with one: the "already registered" alert on the top screen and
  /// false. True once a phone code went out.
  void checkPhoneExist(const std::string& phone, Completion<bool> completion);
  /// Opens the phone process (the framework sends the code): true when open. Without a subject
  /// only an ERROR line, and no answer.
  void sendPhoneOTP(Completion<bool> completion);
  /// Sends the code again, answering on main: true when sent. A process that can no longer send
  /// is replaced by a new one (a new code; when that fails, its own message and no answer).
  /// Without a subject or a process an ERROR line and false.
  void resendPhoneOtp(Completion<bool> completion);
  /// True once the code is accepted (the token is kept, the flow learns the phone). A refused
  /// code only shows its message: no answer. Nothing at all before a code was sent.
  void verifyPhoneOtp(const std::string& otp, Completion<bool> completion);
  /// True once the e-mail code is accepted; false with its message. Nothing at all before an
  /// e-mail code was sent.
  void verifiEmail(const std::string& otp, Completion<bool> completion);
  /// Reads the chip for the subject: its data, or nothing after a failure (shown). The flow's
  /// `isAvailabelNFC` is true again once the read is over, whatever its outcome. Without a
  /// subject only an ERROR line, and no answer.
  void scanNFC(Completion<std::optional<NFCInfo>> completion);
  /// Presents the face check (method KYC, this session's token or "") over the top screen.
  /// Nothing without a subject or a screen. Main thread.
  void presentFaceMatch();
  /// Back to a fresh session; the counter keeps its value.
  void reset();

 private:
  void keepEmailUnderLock(const std::string& email) override;

  // Behind the session's lock.
  std::optional<std::string> contactPhone_;
  std::optional<std::string> contactEmail_;
  bool isCreatePhone_ = false;
  std::string updateEmail_;
  std::string updatePhone_;
};
