#pragma once

#include "platform/vendor/veriko/VerikoTypes.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

/// The identity-verification session of a person the identity service already knows.
/// FIXME: the session's steps (chip, face, a new phone or e-mail); for now only what the chip
/// road's flow writes and reads: the subject its lookup found, whether that identity has a phone
/// and an e-mail address, the identity token, and the reset.
///
/// The framework's queue writes these while screens read them on main: each is read and written
/// whole, behind the session's mutex.
class IdentityUpdate {
 public:
  static std::shared_ptr<IdentityUpdate> shared();

  std::optional<SubjectCreate> subjectCreate() const;
  void setSubjectCreate(std::optional<SubjectCreate> subject);
  /// The identity the lookup found has a phone number (an e-mail address).
  bool isExistPhone() const;
  void setIsExistPhone(bool exists);
  bool isExistEmail() const;
  void setIsExistEmail(bool exists);
  /// The identity token: the face check's, replaced by every accepted code; nothing before one.
  std::optional<std::string> jwt() const;
  void setJwt(std::optional<std::string> jwt);

  /// Back to a fresh session, as when the owner leaves the chip road.
  void reset();

 private:
  mutable std::mutex mutex_;  // guards the fields below
  std::optional<SubjectCreate> subjectCreate_;
  bool isExistPhone_ = false;
  bool isExistEmail_ = false;
  std::optional<std::string> jwt_;
};
