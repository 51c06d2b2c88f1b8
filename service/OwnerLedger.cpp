/*
 * Writes the owners table through the shared Database: one row per user name, seeded whole and
 * later changed only in its state.
 */
#include "service/OwnerLedger.h"

#include "service/Database.h"
#include "service/DeviceCrypto.h"

namespace standin {

OwnerLedger::OwnerLedger(Database& db) : db_(db) {
  db_.execute(
      "CREATE TABLE IF NOT EXISTS owners (username TEXT PRIMARY KEY, password TEXT, device TEXT, client TEXT,"
      " sso INTEGER, info TEXT, state TEXT);");
}

void OwnerLedger::seedOwner(const OwnerSeed& seed) {
  // The password is hashed before it is bound, so the table never receives the plain text.
  // Replacing a row also resets its state to REGISTERED.
  db_.execute(
      "INSERT OR REPLACE INTO owners (username, password, device, client, sso, info, state) VALUES (?, ?, ?, ?, ?, ?, "
      "?)",
      {seed.username, hashPassword(seed.password), seed.deviceUUID, seed.clientUUID,
       static_cast<int64_t>(seed.ssoEnabled), seed.ownerInfo.dump(), std::string("REGISTERED")});
}

void OwnerLedger::setOwnerState(const std::string& username, const std::string& state) {
  db_.execute("UPDATE owners SET state = ? WHERE username = ?", {state, username});
}

}  // namespace standin
