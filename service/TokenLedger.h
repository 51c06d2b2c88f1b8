#pragma once

#include "service/TokenInfo.h"
#include "service/Values.h"

#include <cstddef>
#include <optional>
#include <string>

namespace standin {

class Database;

/// The tokens the stand-in issued, kept as SHA-256 hashes only, so the state file never holds a
/// usable token.
class TokenLedger {
 public:
  /// Makes the ledger's table when it is not there yet.
  TokenLedger(Database& db, Clock now);
  TokenLedger(const TokenLedger&) = delete;
  TokenLedger& operator=(const TokenLedger&) = delete;

  std::string issueToken(const std::string& owner, const std::string& device, const std::string& scope,
                         double lifetime);
  void revokeToken(const std::string& token);
  /// The token runs out now (3208 for an access token), as its lifetime would on the clock.
  void expireToken(const std::string& token);
  /// Every live token of `scope` issued to the service's device `device` runs out now: the tokens
  /// a real login issued, which the application keeps only in its encrypted store. How many.
  size_t expireTokens(const std::string& device, const std::string& scope);
  /// A token issued and not revoked, alive or not.
  std::optional<TokenInfo> lookupToken(const std::string& token) const;
  /// Whether `token` was issued for `scope` and then revoked.
  bool isRevoked(const std::string& token, const std::string& scope) const;

 private:
  Database& db_;
  Clock now_;
};

}  // namespace standin
