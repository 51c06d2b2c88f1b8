// The session paths: the password login and the token renewal ("/login"), the pre-login and
// single sign-on ("/preLogin", "/loginSSO") and the revocation of an access token ("/revoke").

#include "service/Config.h"
#include "service/Database.h"
#include "service/DeviceCrypto.h"
#include "service/SigV4.h"
#include "service/StandInServer.h"
#include "service/TokenLedger.h"
#include "service/routes/Owners.h"
#include "service/routes/Routes.h"

namespace standin {
namespace {

/// How long a pre-login state may wait for its sign-on.
constexpr double kStateLifetime = 120;

const std::vector<Field> kDeviceLoginSchema = {{"requestID", JSONType::string},
                                               {"rememberMe", JSONType::string},
                                               {"lang", JSONType::string},
                                               {"clientUUID", JSONType::string},
                                               {"clientInfo", JSONType::object}};

/// The password login of the device (Basic "DEVICE_UUID:" form), or the renewal of the access
/// token with a refresh token, which never rotates the refresh token.
Reply login(Call& call, StandIn& standIn) {
  if (call.tokenForm == TokenForm::bearer) {
    auto owner = findOwner(standIn, call.token->owner);
    if (!owner) return failure(3209, "The token is not valid");
    if (auto problem = clientProblem(call, *owner)) return *problem;
    return success(
        JSON{{"accessToken", standIn.tokenLedger().issueToken(call.token->owner, call.token->device, "session",
                                                              standIn.config().accessTokenLifetime)}});
  }
  if (call.basicPrefix != "DEVICE_UUID") return failure(9402, "a device login names its device", {}, 403);
  auto owner = ownerOfDevice(standIn, call.basicId);
  if (!owner) return failure(3000, "The password is not correct");
  if (auto refused = checkOwnerPassword(standIn, *owner, call.basicPassword)) return *refused;
  if (auto problem = clientProblem(call, *owner)) return *problem;
  return deviceLoginReply(standIn, *owner, call.basicId);
}

/// Whether single sign-on applies to the user, and a state for one sign-on of that user: single
/// use, for two minutes. A state is given for any name, so that the answer does not tell which
/// names are accounts.
Reply preLogin(Call& call, StandIn& standIn) {
  const std::string user = call.body["user"];
  auto owner = findOwner(standIn, user);
  std::string state = newToken();
  standIn.database().execute("INSERT INTO sso_states (hash, username, expires, used) VALUES (?, ?, ?, 0)",
                             {sha256Hex(state), user, call.now + kStateLifetime});
  return success(JSON{{"ssoEnabled", owner && owner->sso}, {"state", state}});
}

/// Spends the state; true when it was fresh, unused and given for `username`.
bool takeState(StandIn& standIn, const std::string& state, const std::string& username, double now) {
  Database& db = standIn.database();
  std::lock_guard lock(db.mutex());
  const std::string hash = sha256Hex(state);
  auto rows = db.query("SELECT username, expires, used FROM sso_states WHERE hash = ?", {hash});
  if (rows.empty()) return false;
  db.execute("UPDATE sso_states SET used = 1 WHERE hash = ?", {hash});
  return integerOf(rows[0][2]).value_or(1) == 0 && realOf(rows[0][1]).value_or(0) > now &&
         textOf(rows[0][0]).value_or("") == username;
}

/// Single sign-on with a pre-login state: of the device with its owner's password ("DEVICE_UUID:"
/// form, answered as "/login"), or of the second login during activation ("USERNAME:" form,
/// answered as "/activate/login").
Reply loginSSO(Call& call, StandIn& standIn) {
  const bool device = call.basicPrefix == "DEVICE_UUID";
  if (!device && call.basicPrefix != "USERNAME") return failure(9402, "unknown login form", {}, 403);
  auto owner = device ? ownerOfDevice(standIn, call.basicId) : findOwner(standIn, call.basicId);
  const std::string state = call.body["state"];
  if (!takeState(standIn, state, owner ? owner->username : call.basicId, call.now))
    return failure(3247, "The sign-on state is not valid; sign on again");
  if (!owner) return failure(3000, "The password is not correct");
  if (auto refused = checkOwnerPassword(standIn, *owner, call.basicPassword)) return *refused;
  if (!device) return activationLoginReply(standIn, *owner);
  if (auto problem = clientProblem(call, *owner)) return *problem;
  return deviceLoginReply(standIn, *owner, call.basicId);
}

/// Revokes the access token the body names, one of the caller's own; the refresh token stays.
Reply revoke(Call& call, StandIn& standIn) {
  if (call.body["tokenType"] != "0") return failure(9400, "only access tokens (tokenType 0) are revoked", {}, 400);
  const std::string token = call.body["token"];
  auto named = standIn.tokenLedger().lookupToken(token);
  if (!named || named->scope != "session" || named->owner != call.token->owner)
    return failure(9400, "the token is not one of the caller's access tokens", {}, 400);
  standIn.tokenLedger().revokeToken(token);
  return success();
}

}  // namespace

void addSessionRoutes(StandIn& standIn) {
  prepareOwnerTables(standIn);
  standIn.database().execute(
      "CREATE TABLE IF NOT EXISTS sso_states (hash TEXT PRIMARY KEY, username TEXT, expires REAL, used INTEGER)");

  standIn.addRoute("/login", Route{TokenForm::basic,
                                   "",
                                   Presence::optional,
                                   kDeviceLoginSchema,
                                   login,
                                   {TokenOption{TokenForm::bearer, "refresh"}}});

  standIn.addRoute("/preLogin", Route{TokenForm::none,
                                      "",
                                      Presence::absent,
                                      {{"requestID", JSONType::string},
                                       {"lang", JSONType::string},
                                       {"user", JSONType::string},
                                       {"ssoInfo", JSONType::boolean}},
                                      preLogin});

  standIn.addRoute("/loginSSO", Route{TokenForm::basic,
                                      "",
                                      Presence::optional,
                                      {{"requestID", JSONType::string},
                                       {"lang", JSONType::string},
                                       {"state", JSONType::string},
                                       {"rememberMe", JSONType::string, false},
                                       {"clientUUID", JSONType::string, false},
                                       {"clientInfo", JSONType::object, false}},
                                      loginSSO});

  standIn.addRoute("/revoke", Route{TokenForm::bearer,
                                    "session",
                                    Presence::optional,
                                    {{"requestID", JSONType::string},
                                     {"lang", JSONType::string},
                                     {"tokenType", JSONType::string},
                                     {"token", JSONType::string}},
                                    revoke});
}

}  // namespace standin
