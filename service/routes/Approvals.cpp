#include "service/routes/Approvals.h"

#include "service/Database.h"
#include "service/DeviceCrypto.h"
#include "service/DeviceLedger.h"
#include "service/RequestLedger.h"
#include "service/SigV4.h"
#include "service/StandInServer.h"
#include "service/routes/Challenges.h"
#include "service/routes/History.h"
#include "service/routes/Owners.h"

#include <ctime>

namespace standin {

void prepareApprovalTables(StandIn& standIn) {
  prepareChallengeTables(standIn);
  standIn.database().execute(
      "CREATE TABLE IF NOT EXISTS approvals (response TEXT PRIMARY KEY, kind TEXT, target TEXT, stage TEXT,"
      " owner TEXT, device TEXT, iccid TEXT, type TEXT, assign INTEGER, authorize INTEGER, certs INTEGER);"
      "CREATE TABLE IF NOT EXISTS sim_pins (iccid TEXT PRIMARY KEY, hash TEXT);"
      "CREATE TABLE IF NOT EXISTS credentials (id TEXT PRIMARY KEY, owner TEXT, iccid TEXT, state TEXT);"
      "CREATE TABLE IF NOT EXISTS messages (id INTEGER PRIMARY KEY, owner TEXT, body TEXT)");
}

std::string recordApproval(StandIn& standIn, Approval approval) {
  Database& db = standIn.database();
  std::lock_guard lock(db.mutex());
  for (auto& row :
       db.query("SELECT response FROM approvals WHERE target = ? AND stage = ?", {approval.target, approval.stage}))
    closeApproval(standIn, textOf(row[0]).value_or(""));
  approval.responseID = newUUID();
  db.execute(
      "INSERT INTO approvals (response, kind, target, stage, owner, device, iccid, type, assign, authorize, certs)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {approval.responseID, approval.kind, approval.target, approval.stage, approval.owner, approval.device,
       approval.iccid, approval.type, static_cast<int64_t>(approval.assignKey),
       static_cast<int64_t>(approval.authorizeKey), static_cast<int64_t>(approval.certificates)});
  return approval.responseID;
}

std::optional<Approval> findApproval(StandIn& standIn, const std::string& responseID) {
  auto rows = standIn.database().query(
      "SELECT response, kind, target, stage, owner, device, iccid, type, assign, authorize, certs FROM approvals"
      " WHERE response = ?",
      {responseID});
  if (rows.empty()) return std::nullopt;
  auto& row = rows[0];
  Approval out;
  out.responseID = textOf(row[0]).value_or("");
  out.kind = textOf(row[1]).value_or("");
  out.target = textOf(row[2]).value_or("");
  out.stage = textOf(row[3]).value_or("");
  out.owner = textOf(row[4]).value_or("");
  out.device = textOf(row[5]).value_or("");
  out.iccid = textOf(row[6]).value_or("");
  out.type = textOf(row[7]).value_or("");
  out.assignKey = integerOf(row[8]).value_or(0) != 0;
  out.authorizeKey = integerOf(row[9]).value_or(0) != 0;
  out.certificates = static_cast<int>(integerOf(row[10]).value_or(0));
  return out;
}

void closeApproval(StandIn& standIn, const std::string& responseID) {
  standIn.database().execute("DELETE FROM approvals WHERE response = ?", {responseID});
  spendChallenges(standIn, responseID);
}

std::optional<Reply> signatureRefusal(StandIn& standIn, const Approval& approval, const JSON& body) {
  PublicKey key = registeredKey(standIn, approval.device);
  if (!checkChallenge(standIn, "authData", approval.responseID, key, stringOr(body, "authSignature")))
    return failure(approvalCode::badSignature, "The signature does not verify");
  if (approval.assignKey &&
      !checkChallenge(standIn, "assignKeyData", approval.responseID, key, stringOr(body, "assignKeySignature")))
    return failure(approvalCode::badSignature, "The key assignment signature does not verify");
  return std::nullopt;
}

Reply acceptApproval(StandIn& standIn, const Approval& approval, bool spendDeviceCode,
                     const std::function<void(JSON&)>& settled) {
  JSON members = JSON::object();
  if (spendDeviceCode)
    if (auto next = standIn.deviceLedger().rotateDeviceOTP(approval.device)) members["otpEncrypted"] = *next;
  closeApproval(standIn, approval.responseID);
  if (approval.authorizeKey) {
    Approval authorize = approval;
    authorize.stage = "authorizeKey";
    const std::string responseID = recordApproval(standIn, authorize);
    members["authorizeKeyData"] = issueChallenge(standIn, "authorizeKeyData", responseID);
    members["responseID"] = responseID;
    return failure(approvalCode::authorizeKey, "The key must be authorised", std::move(members));
  }
  settleApproval(standIn, approval);
  if (settled) settled(members);
  return success(std::move(members));
}

void settleApproval(StandIn& standIn, const Approval& approval) {
  if (approval.kind == "request")
    standIn.requestLedger().settleRequest(approval.target, "CONFIRMED");
  else {
    standIn.database().execute("UPDATE credentials SET state = 'APPROVED' WHERE id = ? AND state = 'PENDING'",
                               {approval.target});
    addHistoryRecord(standIn, historyRecord(approval.owner, "AUTHORIZE", "Authorize the credential", approval.target));
  }
}

bool isCredentialType(const std::string& type) {
  return type == "APPROVE_CERT" || type == "ENROLL_CERT" || type == "ISSUE-PKI-SIM";
}

std::string stringOr(const JSON& object, const std::string& key, const std::string& fallback) {
  if (!object.is_object()) return fallback;
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

bool boolOr(const JSON& object, const std::string& key, bool fallback) {
  if (!object.is_object()) return fallback;
  auto found = object.find(key);
  return found != object.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

int64_t integerOr(const JSON& object, const std::string& key, int64_t fallback) {
  if (!object.is_object()) return fallback;
  auto found = object.find(key);
  return found != object.end() && found->is_number_integer() ? found->get<int64_t>() : fallback;
}

std::string serviceTimestamp(double seconds) {
  std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &utc);
  return text;
}

bool hasOneLeadingBlank(const JSON& body) {
  auto found = body.find("requestID");
  if (found == body.end() || !found->is_string()) return false;
  const std::string& text = found->get_ref<const std::string&>();
  return text.size() > 1 && text[0] == ' ' && text[1] != ' ';
}

void setSimPin(StandIn& standIn, const std::string& iccid, const std::string& pin) {
  standIn.database().execute("INSERT OR REPLACE INTO sim_pins (iccid, hash) VALUES (?, ?)",
                             {iccid, sha256Hex(iccid + ":" + pin)});
}

bool simPinMatches(StandIn& standIn, const std::string& iccid, const std::string& pin) {
  auto rows = standIn.database().query("SELECT hash FROM sim_pins WHERE iccid = ?", {iccid});
  return !rows.empty() && textOf(rows[0][0]).value_or("") == sha256Hex(iccid + ":" + pin);
}

std::optional<PendingCredential> makePendingCredential(StandIn& standIn, const CredentialSpec& spec) {
  auto owner = findOwner(standIn, spec.owner);
  if (!owner || owner->device.empty()) return std::nullopt;
  PendingCredential out;
  out.id = newUUID();
  standIn.database().execute("INSERT INTO credentials (id, owner, iccid, state) VALUES (?, ?, ?, 'PENDING')",
                             {out.id, spec.owner, spec.iccid});
  Approval approval;
  approval.kind = "credential";
  approval.target = out.id;
  approval.stage = "approve";
  approval.owner = spec.owner;
  approval.device = owner->device;
  approval.iccid = spec.iccid;
  approval.assignKey = spec.assignKey;
  approval.authorizeKey = spec.authorizeKey;
  approval.certificates = spec.certificates;
  const std::string responseID = recordApproval(standIn, approval);
  out.input = JSON{{"responseID", responseID}, {"authData", issueChallenge(standIn, "authData", responseID)}};
  if (spec.assignKey) out.input["assignKeyData"] = issueChallenge(standIn, "assignKeyData", responseID);
  if (!spec.iccid.empty()) out.input["iccid"] = spec.iccid;
  return out;
}

std::optional<std::string> credentialState(StandIn& standIn, const std::string& id) {
  auto rows = standIn.database().query("SELECT state FROM credentials WHERE id = ?", {id});
  if (rows.empty()) return std::nullopt;
  return textOf(rows[0][0]);
}

void addMessage(StandIn& standIn, const std::string& owner, const JSON& message) {
  standIn.database().execute("INSERT INTO messages (owner, body) VALUES (?, ?)", {owner, message.dump()});
}

}  // namespace standin
