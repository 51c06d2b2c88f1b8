#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

/// The identity-verification session of a person the identity service does not know yet.
/// FIXME: the session's steps (phone and e-mail codes, chip, face); for now only what the chip
/// road's flow reads: the identity token the last verification gave, and the reset.
///
/// The framework's queue writes the token while screens read it on main: read and written whole,
/// behind the session's mutex.
class IdentityCreate {
 public:
  static std::shared_ptr<IdentityCreate> shared();

  /// The identity token (JWT) of the last successful verification; nothing before one.
  std::optional<std::string> jwt() const;
  void setJwt(std::optional<std::string> jwt);

  /// Back to a fresh session, as when the owner leaves the chip road.
  void reset();

 private:
  mutable std::mutex mutex_;  // guards the fields below
  std::optional<std::string> jwt_;
};
