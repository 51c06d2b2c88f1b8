/*
 * Keeps the approvals a device must sign, and the credentials, SIM PINs and messages around them.
 * An approval is recorded under a fresh response identifier, and its challenges are issued under
 * that same identifier. Once signatureRefusal finds nothing to refuse, acceptApproval closes the
 * approval and either opens a second step to authorise the key or settles the target. Other
 * functions seed finished credentials and read request bodies, where a member of the wrong type
 * counts as missing.
 */
#include "service/routes/Approvals.h"

#include "service/Database.h"
#include "service/DeviceCrypto.h"
#include "service/DeviceLedger.h"
#include "service/RequestLedger.h"
#include "service/SigV4.h"
#include "service/StandInServer.h"
#include "service/TestCA.h"
#include "service/routes/Challenges.h"
#include "service/routes/History.h"
#include "service/routes/Owners.h"

#include <algorithm>
#include <ctime>

namespace standin {

// CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so columns absent from a kept
// credentials table are added one by one below.
void prepareApprovalTables(StandIn& standIn) {
  prepareChallengeTables(standIn);
  standIn.database().execute(
      "CREATE TABLE IF NOT EXISTS approvals (response TEXT PRIMARY KEY, kind TEXT, target TEXT, stage TEXT,"
      " owner TEXT, device TEXT, iccid TEXT, type TEXT, assign INTEGER, authorize INTEGER, certs INTEGER);"
      "CREATE TABLE IF NOT EXISTS sim_pins (iccid TEXT PRIMARY KEY, hash TEXT);"
      "CREATE TABLE IF NOT EXISTS credentials (id TEXT PRIMARY KEY, owner TEXT, iccid TEXT, state TEXT);"
      "CREATE TABLE IF NOT EXISTS messages (id INTEGER PRIMARY KEY, owner TEXT, body TEXT)");
  // What the credential paths show of a credential the owner holds; a demo's kept table gets the
  // columns it lacks.
  static const char* const kHeldColumns[][2] = {
      {"cid", "INTEGER"}, {"status", "TEXT"},  {"mode", "TEXT"},         {"kak", "TEXT"},        {"entry", "TEXT"},
      {"info", "TEXT"},   {"scal", "INTEGER"}, {"multisign", "INTEGER"}, {"passphrase", "TEXT"}, {"challenge", "TEXT"}};
  std::vector<std::string> present;
  // Column 1 of each table_info row is the column's name.
  for (auto& row : standIn.database().query("PRAGMA table_info(credentials)"))
    present.push_back(textOf(row[1]).value_or(""));
  // SQLite refuses to add a column that already exists, so those present are skipped. Identifiers
  // cannot be bound as parameters; the names joined into the statement come from the constant
  // table above.
  for (auto& [name, type] : kHeldColumns)
    if (std::find(present.begin(), present.end(), name) == present.end())
      standIn.database().execute(std::string("ALTER TABLE credentials ADD COLUMN ") + name + " " + type);
}

// Keeps at most one open approval for a target and stage: an earlier one is closed, with its
// challenges, before the new row goes in. Any responseID in the argument is replaced by a new one,
// which is returned for issuing challenges. The lock spans the search and the insert, so two
// callers cannot both leave a row open.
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

// NULL columns read as empty text, zero or false, so only a missing row gives nothing.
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

// Challenges are issued under the response identifier, so they are spent together with the row.
void closeApproval(StandIn& standIn, const std::string& responseID) {
  standIn.database().execute("DELETE FROM approvals WHERE response = ?", {responseID});
  spendChallenges(standIn, responseID);
}

// Nothing returned means the signatures hold. A missing signature is checked as stringOr's default
// text, and the key assignment is checked only when the approval asked for it.
std::optional<Reply> signatureRefusal(StandIn& standIn, const Approval& approval, const JSON& body) {
  PublicKey key = registeredKey(standIn, approval.device);
  if (!checkChallenge(standIn, "authData", approval.responseID, key, stringOr(body, "authSignature")))
    return failure(approvalCode::badSignature, "The signature does not verify");
  if (approval.assignKey &&
      !checkChallenge(standIn, "assignKeyData", approval.responseID, key, stringOr(body, "assignKeySignature")))
    return failure(approvalCode::badSignature, "The key assignment signature does not verify");
  return std::nullopt;
}

// The rotated device code goes into the members before the paths split, so it reaches the client
// whether or not another step follows.
Reply acceptApproval(StandIn& standIn, const Approval& approval, bool spendDeviceCode,
                     const std::function<void(JSON&)>& settled) {
  JSON members = JSON::object();
  if (spendDeviceCode)
    if (auto next = standIn.deviceLedger().rotateDeviceOTP(approval.device)) members["otpEncrypted"] = *next;
  // The follow-up is recorded under another stage, so recordApproval would not close this one; it
  // has to be closed here or it could be answered again.
  closeApproval(standIn, approval.responseID);
  // The signatures were good, yet the reply is built by failure: its code tells the client that
  // one more step is due. The target is not settled and `settled` does not run. The copy keeps
  // authorizeKey set, so handing it to acceptApproval again would open yet another step;
  // settleApproval is what finishes it.
  if (approval.authorizeKey) {
    Approval authorize = approval;
    authorize.stage = "authorizeKey";
    const std::string responseID = recordApproval(standIn, authorize);
    members["authorizeKeyData"] = issueChallenge(standIn, "authorizeKeyData", responseID);
    members["responseID"] = responseID;
    return failure(approvalCode::authorizeKey, "The key must be authorised", std::move(members));
  }
  settleApproval(standIn, approval);
  // Runs after the target is settled and may still add members to the reply.
  if (settled) settled(members);
  return success(std::move(members));
}

void settleApproval(StandIn& standIn, const Approval& approval) {
  if (approval.kind == "request")
    standIn.requestLedger().settleRequest(approval.target, "CONFIRMED");
  else {
    // Only a PENDING credential moves to APPROVED, so one seeded as ISSUED keeps its state.
    standIn.database().execute("UPDATE credentials SET state = 'APPROVED' WHERE id = ? AND state = 'PENDING'",
                               {approval.target});
    addHistoryRecord(standIn, historyRecord(approval.owner, "AUTHORIZE", "Authorize the credential", approval.target));
  }
}

bool isCredentialType(const std::string& type) {
  return type == "APPROVE_CERT" || type == "ENROLL_CERT" || type == "ISSUE-PKI-SIM";
}

// A number under the key gives the fallback just as a missing key does, so callers need no type
// check of their own.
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

// Only JSON integers count: 3 is taken, while 3.0 is a float and gives the fallback.
int64_t integerOr(const JSON& object, const std::string& key, int64_t fallback) {
  if (!object.is_object()) return fallback;
  auto found = object.find(key);
  return found != object.end() && found->is_number_integer() ? found->get<int64_t>() : fallback;
}

// UTC as year to second with the fraction dropped: 86400.9 gives "19700102000000". Those 14 digits
// and the terminator fit the 16 bytes; strftime would not fill a smaller buffer properly.
std::string serviceTimestamp(double seconds) {
  std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &utc);
  return text;
}

// " abc" passes; "abc", "  abc" and a lone blank do not. The length test also keeps text[1] within
// the text.
bool hasOneLeadingBlank(const JSON& body) {
  auto found = body.find("requestID");
  if (found == body.end() || !found->is_string()) return false;
  const std::string& text = found->get_ref<const std::string&>();
  return text.size() > 1 && text[0] == ' ' && text[1] != ' ';
}

// Nothing returned means the identifier has the expected shape. A missing or non-string requestID
// is judged by stringOr's default.
std::optional<Reply> requestIDRefusal(const Call& call, RequestIDShape shape) {
  const std::string requestID = stringOr(call.body, "requestID");
  switch (shape) {
    case RequestIDShape::leadingBlank:
      if (hasOneLeadingBlank(call.body)) return std::nullopt;
      return failure(9400, "requestID is the request identifier after one blank", {}, 400);
    // This shape also needs a vendorID on the call, so a well-formed identifier without one is
    // refused too.
    case RequestIDShape::plain:
      if (!requestID.empty() && requestID[0] != ' ' && !call.vendorID.empty()) return std::nullopt;
      return failure(9400, "requestID is the request identifier alone", {}, 400);
    case RequestIDShape::responseID:
      if (!requestID.empty()) return std::nullopt;
      return failure(9400, "requestID is the first step's response identifier", {}, 400);
  }
  return std::nullopt;
}

// The card number is hashed in with the PIN, so equal PINs on two cards give different hashes;
// simPinMatches must build the same text. Setting a PIN again replaces the old one.
void setSimPin(StandIn& standIn, const std::string& iccid, const std::string& pin) {
  standIn.database().execute("INSERT OR REPLACE INTO sim_pins (iccid, hash) VALUES (?, ?)",
                             {iccid, sha256Hex(iccid + ":" + pin)});
}

// A card with no PIN set matches nothing, not even an empty PIN.
bool simPinMatches(StandIn& standIn, const std::string& iccid, const std::string& pin) {
  auto rows = standIn.database().query("SELECT hash FROM sim_pins WHERE iccid = ?", {iccid});
  return !rows.empty() && textOf(rows[0][0]).value_or("") == sha256Hex(iccid + ":" + pin);
}

// Returns nothing, and writes nothing, for an unknown owner or one without a device, since the
// approval is signed with a device's key. The row is keyed by a UUID and gets no cid, so lookups
// by credential number do not find it.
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
  // Challenges come after recordApproval because they are bound to the response identifier it
  // returns.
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

// Adds an ISSUED credential under the next free number: 1 in an empty table, 8 when the highest is
// 7. The lock covers the span from reading the maximum to the insert, so two seeds cannot take the
// same number.
int64_t seedCredential(StandIn& standIn, const CredentialSeed& seed) {
  Database& db = standIn.database();
  std::lock_guard lock(db.mutex());
  auto rows = db.query("SELECT COALESCE(MAX(cid), 0) FROM credentials");
  const int64_t id = (rows.empty() ? 0 : integerOf(rows[0][0]).value_or(0)) + 1;
  const auto now = static_cast<int64_t>(standIn.now());
  // Zero stands for not given and means 365 days from now.
  const int64_t validTo = seed.validTo != 0 ? seed.validTo : now + 365 * 86400;

  JSON certificates = JSON::array();
  if (seed.withCertificate) {
    // A new root is made for this one certificate. It starts a day before the leaf and ends a day
    // after it, so the leaf's validity lies wholly inside; only the leaf is stored.
    auto authority = TestCA::make(seed.issuerName, now - 2 * 86400, validTo + 86400);
    LeafRequest leaf;
    leaf.subject = seed.subject;
    leaf.dnsNames.clear();
    leaf.ipAddresses.clear();
    if (!seed.email.empty()) leaf.emails.push_back(seed.email);
    leaf.notBefore = now - 86400;
    leaf.notAfter = validTo;
    leaf.extendedKeyUsage = "clientAuth,emailProtection";
    leaf.crlDistributionPoints = seed.crlURIs;
    leaf.caIssuers = seed.caIssuerURIs;
    leaf.ocsp = seed.ocspURIs;
    // If either the authority or the leaf cannot be made, the list stays empty and the credential
    // is still stored.
    if (auto issued = authority ? authority->issue(leaf) : nullptr) certificates.push_back(base64(issued->der()));
  }
  // A list entry given by the seed is kept unchanged; otherwise one is built, leaving out names
  // the seed does not set.
  JSON entry = seed.listEntry.value_or(JSON::object());
  if (!seed.listEntry) {
    entry["credentialID"] = id;
    if (seed.subjectDN) entry["subjectDN"] = *seed.subjectDN;
    if (seed.issuerDN) entry["issuerDN"] = *seed.issuerDN;
    entry["validFrom"] = serviceTimestamp(static_cast<double>(now - 86400));
    entry["validTo"] = serviceTimestamp(static_cast<double>(validTo));
    entry["authMode"] = seed.authMode;
  }
  // The JSON library turns a braced list into an object only when every element is a pair starting
  // with a string, so keep that shape when adding members. The credentialID is text here but a
  // number in the entry.
  JSON info{{"authMode", seed.authMode},
            {"trialEnabled", seed.trialEnabled},
            {"cert",
             {{"credentialID", std::to_string(id)},
              {"certificates", certificates},
              {"validFrom", serviceTimestamp(static_cast<double>(now - 86400))},
              {"validTo", serviceTimestamp(static_cast<double>(validTo))},
              {"certificateProfile",
               {{"name", seed.profileName}, {"description", seed.profileDescription}, {"type", seed.profileType}}},
              {"certificateAuthority", {{"name", seed.authorityName}, {"description", seed.authorityDescription}}}}},
            {"authorizationEmail", seed.email},
            {"authorizationPhone", seed.phone}};
  JSON challenge{{"hashOID", seed.challengeHashOID}, {"pss", seed.challengePSS}};
  // A null kakChanged is stored as SQL NULL, not as the text "null"; credentialKakChanged relies
  // on that. The passphrase is kept only as its hash.
  db.execute(
      "INSERT INTO credentials (id, owner, iccid, state, cid, status, mode, kak, entry, info, scal, multisign,"
      " passphrase, challenge) VALUES (?, ?, ?, 'ISSUED', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {std::to_string(id), seed.owner, seed.iccid, id, seed.status, seed.authMode,
       seed.kakChanged.is_null() ? SQLValue(nullptr) : SQLValue(seed.kakChanged.dump()),
       seed.listEntry ? SQLValue(entry.dump()) : SQLValue(nullptr), info.dump(), seed.scal, seed.multisign,
       hashPassword(seed.passphrase), challenge.dump()});
  if (!seed.listEntry) db.execute("UPDATE credentials SET entry = ? WHERE cid = ?", {entry.dump(), id});
  return id;
}

// Three outcomes: nothing for an unknown credential, a JSON null when the column is NULL,
// otherwise the stored value. Text that does not parse gives a discarded value instead of an
// exception.
std::optional<JSON> credentialKakChanged(StandIn& standIn, int64_t credentialID) {
  auto rows = standIn.database().query("SELECT kak FROM credentials WHERE cid = ?", {credentialID});
  if (rows.empty()) return std::nullopt;
  auto text = textOf(rows[0][0]);
  if (!text) return JSON();
  return JSON::parse(*text, nullptr, /*allow_exceptions=*/false);
}

bool credentialPassphraseIs(StandIn& standIn, int64_t credentialID, const std::string& passphrase) {
  auto rows = standIn.database().query("SELECT passphrase FROM credentials WHERE cid = ?", {credentialID});
  return !rows.empty() && checkPassword(passphrase, textOf(rows[0][0]).value_or(""));
}

// The id is left out, so SQLite assigns it; the message is kept as JSON text.
void addMessage(StandIn& standIn, const std::string& owner, const JSON& message) {
  standIn.database().execute("INSERT INTO messages (owner, body) VALUES (?, ?)", {owner, message.dump()});
}

}  // namespace standin
