// The activation paths: the password login of the second login screen ("/activate/login"), the
// activation code sent to the owner ("/activate/retrieveActivationCode"), its check with the
// challenge of the device's key ("/activate/initialize") and the device send that registers the
// key ("/activate/sendDevice"), on its three roads: without recovery code, a first activation
// that leaves the key wrapped under the owner's recovery code, and the change of device that
// answers with the unwrapped earlier key.

#include "service/routes/Activation.h"

#include "service/CodeLedger.h"
#include "service/Config.h"
#include "service/Database.h"
#include "service/DeviceCrypto.h"
#include "service/DeviceLedger.h"
#include "service/SigV4.h"
#include "service/StandInServer.h"
#include "service/TokenLedger.h"
#include "service/routes/Approvals.h"
#include "service/routes/Owners.h"
#include "service/routes/Routes.h"

#include <cmath>

namespace standin {
namespace {

// The stand-in's own codes where the service's list names none.
constexpr int kWrongCode = 3204;
constexpr int kResendTooEarly = 3911;
constexpr int kCodeGone = 3912;  // expired, or none was sent
constexpr int kOtherDevice = 3913;
constexpr int kBadSignature = 3914;
constexpr int kRoadNotServed = 3915;

constexpr double kActivationTokenLifetime = 600;

// The wrapped key of a first activation, kept with the owner's device as the phone sent it: the
// stand-in never holds the code that opens it.
void prepareRecoveryTables(StandIn& standIn) {
  standIn.database().execute(
      "CREATE TABLE IF NOT EXISTS recovery_keys (owner TEXT PRIMARY KEY, device TEXT, client TEXT, key TEXT,"
      " blob TEXT, code_sent INTEGER)");
}

struct RecoveryKey {
  std::string device;  // the service's identifier of the device that registered the key
  std::string client;  // the vendor identifier of that device
  std::string key;     // its KAK public key, Base64
  std::string blob;
};

std::optional<RecoveryKey> recoveryKey(StandIn& standIn, const std::string& owner) {
  auto rows = standIn.database().query("SELECT device, client, key, blob FROM recovery_keys WHERE owner = ?", {owner});
  if (rows.empty()) return std::nullopt;
  return RecoveryKey{textOf(rows[0][0]).value_or(""), textOf(rows[0][1]).value_or(""), textOf(rows[0][2]).value_or(""),
                     textOf(rows[0][3]).value_or("")};
}

JSON setting(StandIn& standIn, const std::string& name) {
  auto rows = standIn.database().query("SELECT value FROM activation_settings WHERE name = ?", {name});
  if (rows.empty()) return nullptr;
  JSON value = JSON::parse(textOf(rows[0][0]).value_or("null"), nullptr, /*allow_exceptions=*/false);
  return value.is_discarded() ? JSON(nullptr) : value;
}

void setSetting(StandIn& standIn, const std::string& name, const JSON& value) {
  standIn.database().execute("INSERT OR REPLACE INTO activation_settings (name, value) VALUES (?, ?)",
                             {name, value.dump()});
}

std::optional<Reply> badRequestID(const Call& call, bool leadingBlank) {
  auto found = call.body.find("requestID");
  const std::string text = found != call.body.end() && found->is_string() ? found->get<std::string>() : "";
  const bool blank = !text.empty() && text[0] == ' ';
  const bool right = leadingBlank ? text.size() > 1 && blank && text[1] != ' ' : !text.empty() && !blank;
  if (right) return std::nullopt;
  return failure(9400,
                 leadingBlank ? "requestID is the request identifier after one blank"
                              : "requestID is the request identifier without a blank",
                 {}, 400);
}

/// The token the caller signed with, as the route's bearer check accepted it.
std::string presentedToken(const Call& call) {
  auto found = call.headers.find("x-amz-security-token");
  if (found == call.headers.end()) return {};
  constexpr std::string_view scheme = "Bearer ";
  return found->second.rfind(scheme, 0) == 0 ? found->second.substr(scheme.size()) : std::string();
}

/// What the challenge of an activation token is filed under: never the token itself.
std::string challengeSubject(const std::string& activationToken) { return "activation:" + sha256Hex(activationToken); }

ChallengeForm activationChallengeForm(StandIn& standIn) {
  JSON stored = setting(standIn, "challengeForm");
  ChallengeForm form;
  if (!stored.is_object()) return form;
  form.hashOID = stringOr(stored, "hashOID", form.hashOID);
  form.pss = boolOr(stored, "pss", false);
  return form;
}

/// The wrapped key a change of device takes over: the owner's active device left one, and the
/// caller is another phone (or a test forces the change). Nothing otherwise.
std::optional<RecoveryKey> changeOfDevice(StandIn& standIn, const Call& call, const Owner& owner) {
  auto kept = recoveryKey(standIn, owner.username);
  if (!kept) return std::nullopt;
  auto active =
      standIn.database().query("SELECT uuid FROM devices WHERE uuid = ? AND state = 'ACTIVE'", {kept->device});
  if (active.empty()) return std::nullopt;
  if (kept->client != call.vendorID || setting(standIn, "forceChangeDevice") == JSON(true)) return kept;
  return std::nullopt;
}

/// The owner's password login for the activation of a device: an access token of the scope
/// "activation", or 3202 while the account waits for the operator's approval.
Reply activationLogin(Call& call, StandIn& standIn) {
  if (call.basicPrefix != "USERNAME") return failure(9402, "an activation login names its user", {}, 403);
  auto owner = findOwner(standIn, call.basicId);
  if (!owner) return failure(3000, "The user name or password is not correct");
  if (auto refused = checkOwnerPassword(standIn, *owner, call.basicPassword)) return *refused;
  if (owner->state == "PENDING") return failure(3202, "The account is waiting for approval");
  Reply reply = activationLoginReply(standIn, *owner);
  reply.body["changeDevice"] = changeOfDevice(standIn, call, *owner).has_value();
  return reply;
}

/// A fresh activation code to the owner's outbox, in the format of the kind's rule, and the
/// device this activation is for. While the last code's resend delay runs, none is sent.
Reply retrieveActivationCode(Call& call, StandIn& standIn) {
  if (auto refused = badRequestID(call, /*leadingBlank=*/false)) return *refused;
  auto owner = findOwner(standIn, call.token->owner);
  if (!owner) return failure(3209, "The token names no owner");
  const CodeRule rule = standIn.codeLedger().codeRule(kActivationCodeKind);
  double wait = 0;
  if (!standIn.codeLedger().issueCode(owner->username, kActivationCodeKind, rule, &wait))
    return failure(kResendTooEarly, "An activation code was sent a moment ago",
                   JSON{{"remainingTime", static_cast<int64_t>(std::ceil(wait))}});
  JSON members{{"deviceUUID", call.token->device},
               {"changeDevice", changeOfDevice(standIn, call, *owner).has_value()},
               {"responseID", newUUID()}};
  const JSON format = codeFormatMembers(rule);
  for (auto it = format.begin(); it != format.end(); ++it) members[it.key()] = it.value();
  return success(std::move(members));
}

/// The typed code checked; accepted, a single-use activation token for the device send and the
/// challenge it must answer with the key it registers.
Reply initialize(Call& call, StandIn& standIn) {
  if (auto refused = badRequestID(call, /*leadingBlank=*/true)) return *refused;
  if (stringOr(call.body, "deviceUUID") != call.token->device)
    return failure(kOtherDevice, "The device is not the one of this activation");
  const std::string owner = call.token->owner;
  CodeVerdict verdict =
      standIn.codeLedger().checkCode(owner, kActivationCodeKind, stringOr(call.body, "activationCode"));
  switch (verdict.result) {
    case CodeCheck::ok: break;
    case CodeCheck::wrong:
    case CodeCheck::exhausted:
      return failure(kWrongCode, "The activation code is not correct", JSON{{"remainingCounter", verdict.remaining}});
    case CodeCheck::expired:
    case CodeCheck::none: return failure(kCodeGone, "The activation code is no longer valid");
  }
  const std::string token =
      standIn.tokenLedger().issueToken(owner, call.token->device, "sendDevice", kActivationTokenLifetime);
  JSON authData = issueChallenge(standIn, "authData", challengeSubject(token), activationChallengeForm(standIn));
  JSON members{{"activationToken", token}, {"authData", std::move(authData)}};
  auto found = findOwner(standIn, owner);
  if (auto kept = found ? changeOfDevice(standIn, call, *found) : std::nullopt)
    members["kakPrivateEncrypted"] = kept->blob;
  return success(std::move(members));
}

/// What an accepted device send of `owner` answers, the device registered with `kakPublicKey`.
Reply acceptedDevice(StandIn& standIn, Call& call, const Owner& owner, const std::string& kakPublicKey) {
  const std::string token = presentedToken(call);
  auto issued = standIn.deviceLedger().seedActivatedDevice(
      DeviceSeed{owner.username, call.token->device, call.vendorID, kakPublicKey, stringOr(call.body, "firebaseID")});
  if (!issued) return failure(kBadSignature, "The key-authentication key cannot be read");
  spendChallenges(standIn, challengeSubject(token));
  standIn.tokenLedger().revokeToken(token);
  JSON simInfos = setting(standIn, "pkiSimInfos:" + owner.username);
  return success(JSON{{"accessToken", issued->accessToken},
                      {"refreshToken", issued->refreshToken},
                      {"refreshExpiresIn", static_cast<int64_t>(standIn.config().refreshTokenLifetime)},
                      {"otpEncrypted", issued->otpEncrypted},
                      {"ownerInfo", owner.info},
                      {"pkiSimInfos", simInfos.is_array() ? simInfos : JSON::array()}});
}

bool answersChallenge(StandIn& standIn, const Call& call, const std::string& kakPublicKey) {
  PublicKey key = parsePublicKey(std::string_view(kakPublicKey));
  return key && checkChallenge(standIn, "authData", challengeSubject(presentedToken(call)), key,
                               stringOr(call.body, "authSignature"));
}

/// The phone the account moves from stops being the owner's device: its sessions and refresh
/// token now answer 3212. When both phones carry the same service identifier, the old phone's
/// tokens move to a row of its own first, so the new registration does not take them over.
void retireDevice(StandIn& standIn, const RecoveryKey& old, const std::string& newDevice) {
  if (old.device != newDevice) return standIn.deviceLedger().setDeviceState(old.device, "REPLACED");
  Database& db = standIn.database();
  std::lock_guard lock(db.mutex());
  const std::string retired = newUUID();
  db.execute(
      "INSERT INTO devices (uuid, owner, client, key, otp, firebase, state, seq)"
      " SELECT ?, owner, client, key, otp, firebase, 'REPLACED', seq FROM devices WHERE uuid = ?",
      {retired, old.device});
  db.execute("UPDATE tokens SET device = ? WHERE device = ? AND scope IN ('session', 'refresh')",
             {retired, old.device});
}

/// The device send. The road is told by the key fields: the PIN road sends a public key alone,
/// the first activation with a recovery code also the key wrapped under the code, and the change
/// of device no key at all: it answers with the key the owner's earlier device registered.
Reply sendDevice(Call& call, StandIn& standIn) {
  if (auto refused = badRequestID(call, /*leadingBlank=*/false)) return *refused;
  // Never kept, never passed on: only whether the owner chose to send it.
  const bool codeSent = call.body.contains("recoveryCode");
  call.body.erase("recoveryCode");
  const std::string clientUUID = stringOr(call.body, "clientUUID");
  if (clientUUID.empty() || clientUUID != call.vendorID)
    return failure(9400, "clientUUID is not the vendor identifier of requestID", {}, 400);
  auto owner = findOwner(standIn, call.token->owner);
  if (!owner) return failure(3209, "The token names no owner");
  const bool hasPublic = call.body.contains("kakPublicKey");
  const bool hasWrapped = call.body.contains("kakPrivateEncrypted");

  if (!hasPublic && !hasWrapped) {
    if (codeSent) return failure(9400, "recoveryCode belongs to the first activation only", {}, 400);
    auto kept = changeOfDevice(standIn, call, *owner);
    if (!kept) return failure(kRoadNotServed, "The account has no device to move from");
    if (!answersChallenge(standIn, call, kept->key)) return failure(kBadSignature, "The signature does not verify");
    retireDevice(standIn, *kept, call.token->device);
    Reply reply = acceptedDevice(standIn, call, *owner, kept->key);
    if (reply.body.value("error", -1) == 0)
      standIn.database().execute("UPDATE recovery_keys SET device = ?, client = ? WHERE owner = ?",
                                 {call.token->device, clientUUID, owner->username});
    return reply;
  }
  if (!hasPublic) return failure(9400, "kakPrivateEncrypted comes with kakPublicKey", {}, 400);
  if (codeSent && !hasWrapped) return failure(9400, "recoveryCode belongs to the first activation only", {}, 400);
  const std::string kakPublicKey = stringOr(call.body, "kakPublicKey");
  if (!answersChallenge(standIn, call, kakPublicKey)) return failure(kBadSignature, "The signature does not verify");
  Reply reply = acceptedDevice(standIn, call, *owner, kakPublicKey);
  if (reply.body.value("error", -1) != 0) return reply;
  if (hasWrapped)
    standIn.database().execute(
        "INSERT OR REPLACE INTO recovery_keys (owner, device, client, key, blob, code_sent) VALUES (?, ?, ?, ?, ?, ?)",
        {owner->username, call.token->device, clientUUID, kakPublicKey, stringOr(call.body, "kakPrivateEncrypted"),
         static_cast<int64_t>(codeSent)});
  else  // a later activation without recovery code leaves nothing to recover with
    standIn.database().execute("DELETE FROM recovery_keys WHERE owner = ?", {owner->username});
  return reply;
}

}  // namespace

void setActivationChallengeForm(StandIn& standIn, const ChallengeForm& form) {
  setSetting(standIn, "challengeForm", JSON{{"hashOID", form.hashOID}, {"pss", form.pss}});
}

void setPkiSimInfos(StandIn& standIn, const std::string& owner, const JSON& infos) {
  setSetting(standIn, "pkiSimInfos:" + owner, infos);
}

bool holdsWrappedKey(StandIn& standIn, const std::string& owner) {
  auto kept = recoveryKey(standIn, owner);
  return kept && !kept->blob.empty();
}

std::optional<bool> recoveryCodeWasSent(StandIn& standIn, const std::string& owner) {
  auto rows = standIn.database().query("SELECT code_sent FROM recovery_keys WHERE owner = ?", {owner});
  if (rows.empty()) return std::nullopt;
  return integerOf(rows[0][0]).value_or(0) != 0;
}

void setChangeDeviceForced(StandIn& standIn, bool forced) { setSetting(standIn, "forceChangeDevice", forced); }

void addActivationRoutes(StandIn& standIn) {
  prepareOwnerTables(standIn);
  prepareRecoveryTables(standIn);
  prepareChallengeTables(standIn);
  standIn.database().execute("CREATE TABLE IF NOT EXISTS activation_settings (name TEXT PRIMARY KEY, value TEXT)");
  standIn.codeLedger().setCodeRule(kActivationCodeKind, CodeRule{"XXX-XXX", 300, 5, 60});
  const std::vector<Field> plain{{"requestID", JSONType::string}, {"lang", JSONType::string}};
  standIn.addRoute("/activate/login", Route{TokenForm::basic, "", Presence::optional, plain, activationLogin});
  standIn.addRoute("/activate/retrieveActivationCode",
                   Route{TokenForm::bearer, "activation", Presence::optional, plain, retrieveActivationCode});
  standIn.addRoute("/activate/initialize", Route{TokenForm::bearer,
                                                 "activation",
                                                 Presence::optional,
                                                 {{"requestID", JSONType::string},
                                                  {"deviceUUID", JSONType::string},
                                                  {"activationCode", JSONType::string},
                                                  {"lang", JSONType::string}},
                                                 initialize});
  standIn.addRoute("/activate/sendDevice", Route{TokenForm::bearer,
                                                 "sendDevice",
                                                 Presence::optional,
                                                 {{"requestID", JSONType::string},
                                                  {"osType", JSONType::string},
                                                  {"osVersion", JSONType::string},
                                                  {"model", JSONType::string},
                                                  {"dorvVersion", JSONType::string},
                                                  {"firebaseID", JSONType::string, false},
                                                  {"clientUUID", JSONType::string},
                                                  {"kakPublicKey", JSONType::string, false},
                                                  {"kakPrivateEncrypted", JSONType::string, false},
                                                  {"authSignature", JSONType::string},
                                                  {"recoveryCode", JSONType::string, false},
                                                  {"lang", JSONType::string},
                                                  {"rememberMe", JSONType::string}},
                                                 sendDevice});
}

}  // namespace standin
