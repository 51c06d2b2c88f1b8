#pragma once

#include "service/Values.h"

#include <string>

namespace standin {

class Database;

struct OwnerSeed {
  std::string username;
  std::string password;
  std::string deviceUUID;
  std::string clientUUID;
  bool ssoEnabled = false;
  JSON ownerInfo = JSON::object();
};

/// The owners (accounts) the service knows, their passwords kept as salted PBKDF2-HMAC-SHA256.
/// The login paths read them through routes/Owners.h.
class OwnerLedger {
 public:
  /// Makes the ledger's table when it is not there yet.
  explicit OwnerLedger(Database& db);
  OwnerLedger(const OwnerLedger&) = delete;
  OwnerLedger& operator=(const OwnerLedger&) = delete;

  /// The owner "REGISTERED", replacing one of the same user name.
  void seedOwner(const OwnerSeed& seed);
  /// "REGISTERED", "PENDING" (waiting for the operator's approval), "ACTIVE", "BLOCKED" or
  /// "DELETED" (the last two: 3213 for its tokens and its Basic logins).
  void setOwnerState(const std::string& username, const std::string& state);

 private:
  Database& db_;
};

}  // namespace standin
