/*
 * Looks owners up in the database, checks their password and client, and builds the replies of the
 * login paths. A check returns a reply to send as it is, or nothing when the login may go on; only
 * then is a login reply built, which issues the tokens. An Owner is a snapshot of its row, while
 * the password and the count of wrong ones are read anew at each check. The table of those counts
 * must exist before the first password check.
 */
#include "service/routes/Owners.h"

#include "service/Config.h"
#include "service/Database.h"
#include "service/DeviceCrypto.h"
#include "service/StandInServer.h"
#include "service/TokenLedger.h"
#include "service/routes/History.h"

namespace standin {
namespace {

// Reads the columns by position, in the order of kOwnerColumns, and takes the first row only. A
// null column becomes "", false or {}.
std::optional<Owner> ownerFrom(const std::vector<SQLRow>& rows) {
  if (rows.empty()) return std::nullopt;
  const SQLRow& row = rows[0];
  Owner owner;
  owner.username = textOf(row[0]).value_or("");
  owner.device = textOf(row[1]).value_or("");
  owner.client = textOf(row[2]).value_or("");
  owner.sso = integerOf(row[3]).value_or(0) != 0;
  // With exceptions off, text that does not parse gives a discarded value, which is no object, so
  // broken info ends as {} instead of throwing.
  JSON info = JSON::parse(textOf(row[4]).value_or("{}"), nullptr, /*allow_exceptions=*/false);
  owner.info = info.is_object() ? info : JSON::object();
  owner.state = textOf(row[5]).value_or("");
  return owner;
}

constexpr const char* kOwnerColumns = "SELECT username, device, client, sso, info, state FROM owners";

}  // namespace

// The primary key lets INSERT OR REPLACE in checkOwnerPassword overwrite an owner's count instead
// of adding a second row.
void prepareOwnerTables(StandIn& standIn) {
  standIn.database().execute(
      "CREATE TABLE IF NOT EXISTS password_failures (username TEXT PRIMARY KEY, count INTEGER NOT NULL)");
}

std::optional<Owner> findOwner(StandIn& standIn, const std::string& username) {
  return ownerFrom(standIn.database().query(std::string(kOwnerColumns) + " WHERE username = ?", {username}));
}

std::optional<Owner> ownerOfDevice(StandIn& standIn, const std::string& deviceUUID) {
  // Without this, "" would match an owner stored with an empty device.
  if (deviceUUID.empty()) return std::nullopt;
  Database& db = standIn.database();
  auto device = db.query("SELECT owner FROM devices WHERE uuid = ?", {deviceUUID});
  // A row in devices decides alone: when its owner is not found, the seeded device in owners is
  // not tried.
  if (!device.empty()) return findOwner(standIn, textOf(device[0][0]).value_or(""));
  return ownerFrom(db.query(std::string(kOwnerColumns) + " WHERE device = ?", {deviceUUID}));
}

std::optional<Reply> checkOwnerPassword(StandIn& standIn, const Owner& owner, const std::string& password) {
  Database& db = standIn.database();
  // Held from reading the count to writing it, so two wrong logins at once cannot both store the
  // same number.
  std::lock_guard lock(db.mutex());
  auto stored = db.query("SELECT password FROM owners WHERE username = ?", {owner.username});
  auto counted = db.query("SELECT count FROM password_failures WHERE username = ?", {owner.username});
  int64_t failures = counted.empty() ? 0 : integerOf(counted[0][0]).value_or(0);
  // Tested before the password, so a locked account's count is neither raised nor cleared here.
  if (failures >= kPasswordTries) return failure(3073, "The account is locked after too many wrong passwords");
  if (!stored.empty() && checkPassword(password, textOf(stored[0][0]).value_or(""))) {
    db.execute("DELETE FROM password_failures WHERE username = ?", {owner.username});
    return std::nullopt;
  }
  // An owner without a row also ends here and is counted. With 3 failures stored, this one makes 4
  // and the reply says 1 try remains; the next makes 5 and gets 3073, so "remainingCounter" is
  // never sent as 0.
  ++failures;
  db.execute("INSERT OR REPLACE INTO password_failures (username, count) VALUES (?, ?)", {owner.username, failures});
  if (failures >= kPasswordTries) return failure(3073, "The account is locked after too many wrong passwords");
  return failure(3000, "The password is not correct", JSON{{"remainingCounter", kPasswordTries - failures}});
}

std::optional<Reply> clientProblem(const Call& call, const Owner& owner) {
  auto client = call.body.find("clientUUID");
  auto info = call.body.find("clientInfo");
  if (client == call.body.end() || !client->is_string() || client->get<std::string>() != owner.client)
    return failure(9400, "clientUUID is not the device's", JSON::object(), 400);
  // The order matters: the type and contains tests must pass before "macAddr" is read, as reading
  // a missing key of a const object is undefined. A client shorter than 10 characters is compared
  // whole.
  if (info == call.body.end() || !info->is_object() || info->size() != 1 || !info->contains("macAddr") ||
      (*info)["macAddr"] != owner.client.substr(0, 10))
    return failure(9400, "clientInfo must hold only macAddr, the first 10 characters of clientUUID", JSON::object(),
                   400);
  return std::nullopt;
}

// The tokens are tied to the deviceUUID passed in, not to owner.device, which may differ.
Reply deviceLoginReply(StandIn& standIn, const Owner& owner, const std::string& deviceUUID) {
  const Config& config = standIn.config();
  addHistoryRecord(standIn, historyRecord(owner.username, "LOGIN", "Login"));
  return success(JSON{{"accessToken", standIn.tokenLedger().issueToken(owner.username, deviceUUID, "session",
                                                                       config.accessTokenLifetime)},
                      {"refreshToken", standIn.tokenLedger().issueToken(owner.username, deviceUUID, "refresh",
                                                                        config.refreshTokenLifetime)},
                      {"refreshExpiresIn", static_cast<int64_t>(config.refreshTokenLifetime)},
                      {"ownerInfo", owner.info}});
}

// Asks the devices table, because owner.device can be filled before anything is activated.
bool movesFromActiveDevice(StandIn& standIn, const Owner& owner) {
  return !standIn.database()
              .query("SELECT uuid FROM devices WHERE owner = ? AND state = 'ACTIVE'", {owner.username})
              .empty();
}

Reply activationLoginReply(StandIn& standIn, const Owner& owner) {
  Database& db = standIn.database();
  std::string device = owner.device;
  {
    std::lock_guard lock(db.mutex());
    if (device.empty()) {
      // Stored before the reply goes out, so that ownerOfDevice can find the owner by this
      // identifier while devices has no row for it yet.
      device = newUUID();
      db.execute("UPDATE owners SET device = ? WHERE username = ?", {device, owner.username});
    }
  }
  const bool changeDevice = movesFromActiveDevice(standIn, owner);
  const double lifetime = standIn.config().accessTokenLifetime;
  return success(JSON{{"accessToken", standIn.tokenLedger().issueToken(owner.username, device, "activation", lifetime)},
                      {"deviceUUID", device},
                      {"changeDevice", changeDevice}});
}

// Members are copied last, so one named "error" or "errorDescription" replaces the standard value.
Reply success(JSON members) {
  JSON body{{"error", 0}, {"errorDescription", "Successful"}};
  for (auto it = members.begin(); it != members.end(); ++it) body[it.key()] = it.value();
  return Reply{200, std::move(body)};
}

// The code in the body and the HTTP status are independent: a wrong password is 3000 with status
// 200, a wrong client 9400 with status 400.
Reply failure(int code, const std::string& description, JSON members, int status) {
  JSON body{{"error", code}, {"errorDescription", description}};
  for (auto it = members.begin(); it != members.end(); ++it) body[it.key()] = it.value();
  return Reply{status, std::move(body)};
}

}  // namespace standin
