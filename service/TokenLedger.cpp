/*
 * Issues, expires, revokes and looks up tokens in one table whose rows are found by the SHA-256 of
 * the token. The plain token exists only as issueToken's return value, so the other calls hash
 * what they are given. Expiry and revocation are separate: a revoked token vanishes from
 * lookupToken, an expired one does not.
 */
#include "service/TokenLedger.h"

#include "service/Database.h"
#include "service/DeviceCrypto.h"
#include "service/SigV4.h"

#include <utility>

namespace standin {

TokenLedger::TokenLedger(Database& db, Clock now) : db_(db), now_(std::move(now)) {
  db_.execute(
      "CREATE TABLE IF NOT EXISTS tokens (hash TEXT PRIMARY KEY, owner TEXT, device TEXT, scope TEXT,"
      " expires REAL, revoked INTEGER DEFAULT 0);");
}

std::string TokenLedger::issueToken(const std::string& owner, const std::string& device, const std::string& scope,
                                    double lifetime) {
  std::string token = newToken();
  // The lifetime is in seconds: issued at 1000 for 300, the token expires at 1300.
  db_.execute("INSERT INTO tokens (hash, owner, device, scope, expires) VALUES (?, ?, ?, ?, ?)",
              {sha256Hex(token), owner, device, scope, now_() + lifetime});
  return token;
}

void TokenLedger::revokeToken(const std::string& token) {
  db_.execute("UPDATE tokens SET revoked = 1 WHERE hash = ?", {sha256Hex(token)});
}

void TokenLedger::expireToken(const std::string& token) {
  db_.execute("UPDATE tokens SET expires = ? WHERE hash = ?", {now_(), sha256Hex(token)});
}

// The lock and the single clock reading make the count match the rows updated. A token expiring
// exactly now is no longer alive, so a repeat at the same instant returns 0.
size_t TokenLedger::expireTokens(const std::string& device, const std::string& scope) {
  std::lock_guard lock(db_.mutex());
  const double at = now_();
  auto alive = db_.query("SELECT hash FROM tokens WHERE device = ? AND scope = ? AND revoked = 0 AND expires > ?",
                         {device, scope, at});
  db_.execute("UPDATE tokens SET expires = ? WHERE device = ? AND scope = ? AND revoked = 0 AND expires > ?",
              {at, device, scope, at});
  return alive.size();
}

// Expiry is not tested; the caller compares `expires` with the clock.
std::optional<TokenInfo> TokenLedger::lookupToken(const std::string& token) const {
  auto rows =
      db_.query("SELECT owner, device, scope, expires FROM tokens WHERE hash = ? AND revoked = 0", {sha256Hex(token)});
  if (rows.empty()) return std::nullopt;
  return TokenInfo{textOf(rows[0][0]).value_or(""), textOf(rows[0][1]).value_or(""), textOf(rows[0][2]).value_or(""),
                   realOf(rows[0][3]).value_or(0)};
}

bool TokenLedger::isRevoked(const std::string& token, const std::string& scope) const {
  return !db_.query("SELECT 1 FROM tokens WHERE hash = ? AND scope = ? AND revoked = 1", {sha256Hex(token), scope})
              .empty();
}

}  // namespace standin
