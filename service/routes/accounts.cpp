// The owner's account paths under "/owners/": the change of the login password by a logged-in
// owner and its reset with a code sent to the owner; whether a user name or an identity document
// already has an owner ("/owners/checkExist"), and the owner registration of the chip road with
// the identity service's evidence ("/owners/registration"); the deletion of the owner behind the
// login password ("/owners/delete").

#include "service/CodeLedger.h"
#include "service/Database.h"
#include "service/DeviceCrypto.h"
#include "service/StandInServer.h"
#include "service/routes/Approvals.h"
#include "service/routes/Evidence.h"
#include "service/routes/History.h"
#include "service/routes/Owners.h"
#include "service/routes/Registrations.h"
#include "service/routes/Routes.h"

#include <cmath>

namespace standin {
namespace {

constexpr char kResetKind[] = "resetPassword";
/// The stand-in's own code for a reset asked for a user name it does not know.
constexpr int kUnknownUser = 3001;
/// A code was sent moments ago: another waits for the resend delay.
constexpr int kResendTooSoon = 3029;
/// The reset is refused: its request is unknown or spent, or its code expired or used up.
constexpr int kResetRefused = 3028;
/// A wrong code; tries remain.
constexpr int kWrongCode = 1004;

void setPassword(StandIn& standIn, const std::string& username, const std::string& password) {
  Database& db = standIn.database();
  db.execute("UPDATE owners SET password = ? WHERE username = ?", {hashPassword(password), username});
  // Every device signs in again with the new password: the renewals of the old one end (3210).
  db.execute("UPDATE tokens SET revoked = 1 WHERE owner = ? AND scope = 'refresh' AND revoked = 0", {username});
}

Reply changePassword(Call& call, StandIn& standIn) {
  auto owner = findOwner(standIn, call.token->owner);
  if (!owner) return failure(3209, "The token names no owner");
  if (auto refused = checkOwnerPassword(standIn, *owner, call.body["oldPassword"])) return *refused;
  setPassword(standIn, owner->username, call.body["newPassword"]);
  addHistoryRecord(standIn, historyRecord(owner->username, "CHANGE_PASSWORD", "Change password"));
  return success();
}

/// The owner goes ("DELETED": its tokens are refused with 3213, its user name is free again),
/// once the password, when one is sent, is the owner's.
Reply deleteOwner(Call& call, StandIn& standIn) {
  auto owner = findOwner(standIn, call.token->owner);
  if (!owner) return failure(3209, "The token names no owner");
  if (stringOr(call.body, "clientUUID") != owner->client)
    return failure(9400, "clientUUID is not the owner's device", {}, 400);
  if (call.body.contains("password"))
    if (auto refused = checkOwnerPassword(standIn, *owner, call.body["password"])) return *refused;
  standIn.setOwnerState(owner->username, "DELETED");
  return success();
}

/// The separator of a code format: its first character that is not a digit's place.
std::string separatorOf(const std::string& format) {
  for (char c : format)
    if (c != 'X') return std::string(1, c);
  return {};
}

Reply requestReset(Call& call, StandIn& standIn) {
  const std::string user = call.body["user"];
  auto owner = findOwner(standIn, user);
  if (!owner) return failure(kUnknownUser, "The user name is not known");
  const CodeRule rule = standIn.codeRule(kResetKind);
  double wait = 0;
  if (!standIn.issueCode(owner->username, kResetKind, rule, &wait))
    return failure(kResendTooSoon, "A code was sent a moment ago",
                   JSON{{"nextOtpDelay", static_cast<int64_t>(std::ceil(wait))}});
  const std::string responseID = newUUID();
  standIn.database().execute("INSERT OR REPLACE INTO password_resets (response_id, username, used) VALUES (?, ?, 0)",
                             {responseID, owner->username});
  const std::string separator = separatorOf(rule.format);
  return success(JSON{{"responseID", responseID},
                      {"otpFormat", rule.format},
                      {"hasSeparator", !separator.empty()},
                      {"separatorChar", separator},
                      {"nextOtpDelay", static_cast<int64_t>(rule.resendDelay)},
                      {"tempLockoutDuration", 0}});
}

Reply confirmReset(Call& call, StandIn& standIn) {
  const std::string user = call.body["user"];
  const std::string requestID = call.body["requestID"];
  if (!call.body.contains("authorizeCode") || !call.body["authorizeCode"].is_string() ||
      !call.body.contains("newPassword") || !call.body["newPassword"].is_string())
    return failure(9400, "a confirmation carries authorizeCode and newPassword", {}, 400);
  Database& db = standIn.database();
  auto rows = db.query("SELECT username FROM password_resets WHERE response_id = ? AND used = 0", {requestID});
  if (rows.empty() || textOf(rows[0][0]).value_or("") != user)
    return failure(kResetRefused, "The password reset request is not valid");
  // The code as the owner read it, separators included.
  const CodeVerdict verdict = standIn.checkCode(user, kResetKind, call.body["authorizeCode"], /*strict=*/true);
  if (verdict.result == CodeCheck::wrong && verdict.remaining > 0)
    return failure(kWrongCode, "The code is not correct", JSON{{"remainingCounter", verdict.remaining}});
  if (verdict.result != CodeCheck::ok) return failure(kResetRefused, "The code can no longer be used");
  db.execute("UPDATE password_resets SET used = 1 WHERE response_id = ?", {requestID});
  setPassword(standIn, user, call.body["newPassword"]);
  addHistoryRecord(standIn, historyRecord(user, "FORGOT_PASSWORD", "Reset password"));
  return success();
}

Reply resetPassword(Call& call, StandIn& standIn) {
  const std::string type = call.body["requestType"];
  if (type == "request") return requestReset(call, standIn);
  if (type == "confirm") return confirmReset(call, standIn);
  return failure(9400, "requestType is \"request\" or \"confirm\"", {}, 400);
}

/// Whether an owner who is not "DELETED" has the user name, or the document (its type when one
/// is given, and its number).
bool ownerExists(StandIn& standIn, const JSON& body) {
  const bool byName = body.contains("username");
  const bool byDocument = body.contains("identification");
  const std::string username = stringOr(body, "username");
  const std::string type = stringOr(body, "identificationType");
  const std::string identification = stringOr(body, "identification");
  for (const auto& row : standIn.database().query("SELECT username, info, state FROM owners")) {
    if (textOf(row[2]).value_or("") == "DELETED") continue;
    if (byName && textOf(row[0]).value_or("") == username) return true;
    if (!byDocument) continue;
    JSON info = JSON::parse(textOf(row[1]).value_or("{}"), nullptr, /*allow_exceptions=*/false);
    if (!info.is_object() || stringOr(info, "identification") != identification) continue;
    if (type.empty() || stringOr(info, "identificationType") == type) return true;
  }
  return false;
}

Reply checkExist(Call& call, StandIn& standIn) { return success(JSON{{"exist", ownerExists(standIn, call.body)}}); }

/// The service's name of the document type a chip-road token names.
std::string identificationTypeOf(const std::string& documentType) {
  if (documentType == "CITIZEN_CARD") return "CITIZENCARD";
  if (documentType == "PASSPORT") return "PASSPORT";
  if (documentType == "IDENTITY_CARD") return "IDENTITYCARD";
  return "";
}

/// The owner the identity service's evidence proves: the document, phone and address come from
/// the token, never from the body.
Reply registration(Call& call, StandIn& standIn) {
  JSON claims;
  if (auto refused = evidenceRefusal(standIn, call.body, &claims)) return *refused;
  if (stringOr(claims, "document_number").empty())
    return failure(approvalCode::wrongEvidence, "The evidence proves no identity document");
  if (!isPNGPicture(stringOr(call.body, "handSignature")))
    return failure(9400, "handSignature is not a PNG picture", {}, 400);
  return registerNewOwner(
      standIn, RegisteredOwner{stringOr(call.body, "username"), identificationTypeOf(stringOr(claims, "document_type")),
                               stringOr(claims, "document_number"), stringOr(claims, "full_name"),
                               stringOr(claims, "phone_number"), stringOr(claims, "email")});
}

}  // namespace

void addAccountRoutes(StandIn& standIn) {
  standIn.database().execute(
      "CREATE TABLE IF NOT EXISTS password_resets (response_id TEXT PRIMARY KEY, username TEXT NOT NULL, "
      "used INTEGER NOT NULL)");
  standIn.setCodeRule(kResetKind, CodeRule{"XXX-XXX", 300, 5, 60});
  standIn.addRoute("/owners/changePassword", Route{TokenForm::bearer,
                                                   "session",
                                                   Presence::optional,
                                                   {{"requestID", JSONType::string},
                                                    {"lang", JSONType::string},
                                                    {"oldPassword", JSONType::string},
                                                    {"newPassword", JSONType::string}},
                                                   changePassword});
  standIn.addRoute("/owners/resetPassword", Route{TokenForm::none,
                                                  "",
                                                  Presence::absent,
                                                  {{"requestID", JSONType::string},
                                                   {"lang", JSONType::string},
                                                   {"user", JSONType::string},
                                                   {"userType", JSONType::string},
                                                   {"requestType", JSONType::string},
                                                   {"authorizeCode", JSONType::string, false},
                                                   {"newPassword", JSONType::string, false}},
                                                  resetPassword});
  standIn.addRoute("/owners/delete", Route{TokenForm::bearer,
                                           "session",
                                           Presence::optional,
                                           {{"requestID", JSONType::string},
                                            {"lang", JSONType::string},
                                            {"clientUUID", JSONType::string},
                                            {"password", JSONType::string, false}},
                                           deleteOwner});
  prepareOwnerTables(standIn);
  standIn.addRoute("/owners/checkExist", Route{TokenForm::none,
                                               "",
                                               Presence::optional,
                                               {{"requestID", JSONType::string},
                                                {"lang", JSONType::string},
                                                {"username", JSONType::string, false},
                                                {"identificationType", JSONType::string, false},
                                                {"identification", JSONType::string, false}},
                                               checkExist});
  standIn.addRoute("/owners/registration", Route{TokenForm::none,
                                                 "",
                                                 Presence::optional,
                                                 {{"username", JSONType::string},
                                                  {"identityEvidence", JSONType::string},
                                                  {"handSignature", JSONType::string},
                                                  {"registerTrialCert", JSONType::boolean}},
                                                 registration});
}

}  // namespace standin
