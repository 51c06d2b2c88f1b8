// The credential paths: the owner's credentials ("/credentials/list", "/credentials/info"), their
// activation on the device ("/credentials/activate/request", "/response"), their management (the
// multisign change with its device-key signature, the passphrase change and its reset with a
// code sent to the owner; "/credentials/changeEmail" with its two codes), a credential
// added by an authority's activation code ("/credentials/sendActivationCode"), the owner's
// approval of an added or
// upgraded credential ("/credentials/approve") and the authorize-key signature that an approval
// answered 3243 asks for ("/credentials/sendAuthorizeKeySignature", also after a request's
// confirmation).

#include "service/CodeLedger.h"
#include "service/Database.h"
#include "service/DeviceCrypto.h"
#include "service/DeviceLedger.h"
#include "service/StandInServer.h"
#include "service/TestCA.h"
#include "service/routes/Approvals.h"
#include "service/routes/Challenges.h"
#include "service/routes/Orders.h"
#include "service/routes/Owners.h"
#include "service/routes/Routes.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace standin {
namespace {

using namespace approvalCode;

/// The authority that issues the owner's signing certificates, one per stand-in.
using Issuer = std::shared_ptr<TestCA>;

/// The subject of an added credential's request in the order a certificate names it; nothing for
/// a credential no code added.
std::optional<std::vector<std::pair<std::string, std::string>>> requestedSubject(StandIn& standIn,
                                                                                 const Approval& approval);

// Builds the Base64 DER list of certificates that an accepted approval hands out. A null issuer,
// or a count of zero, gives an empty array, and a leaf the issuer cannot make is left out, so
// callers must not assume that the list is as long as approval.certificates.
JSON issueCertificates(StandIn& standIn, const Issuer& issuer, const Approval& approval, double now) {
  JSON out = JSON::array();
  // The target of a "credential" approval is an identifier in credential_requests, while an
  // upgrade's target is the credential's number as text. The kind is therefore tested before the
  // target is looked up in that table.
  const auto subject = approval.kind == "credential" ? requestedSubject(standIn, approval) : std::nullopt;
  for (int i = 0; issuer && i < approval.certificates; ++i) {
    LeafRequest leaf;
    // The number in the name starts at 1: owner "anna" with two certificates gets "anna 1" and
    // "anna 2".
    leaf.commonName = approval.owner + " " + std::to_string(i + 1);
    leaf.subject = subject;
    leaf.dnsNames.clear();
    leaf.ipAddresses.clear();
    // The start lies one hour back, so a checker whose clock runs a little behind still finds the
    // new certificate valid. The end lies 365 days ahead of now, not of the start.
    leaf.notBefore = static_cast<int64_t>(now) - 3600;
    leaf.notAfter = static_cast<int64_t>(now) + 365 * 86400;
    leaf.extendedKeyUsage = "clientAuth,emailProtection";
    if (auto certificate = issuer->issue(leaf)) out.push_back(base64(certificate->der()));
  }
  return out;
}

/// An approved credential that a code added lists from now on as "valid", with the first
/// certificate issued to it.
void listApprovedCredential(StandIn& standIn, const Approval& approval, const JSON& certificates);

/// The approval `responseID` names at `stage`, when it is the caller's.
std::optional<Approval> callersApproval(StandIn& standIn, const Call& call, const std::string& stage) {
  // The approval's own identifier arrives in the field "requestID". Reading it with
  // get<std::string>() needs a string there, which the schemas of the approving routes declare.
  auto approval = findApproval(standIn, call.body["requestID"].get<std::string>());
  // An unknown approval, one at another stage and one of another owner all give the same empty
  // result, so the reply does not tell the caller which it was. The stage test also keeps the
  // order of the steps: an approval at "authorizeKey" cannot be answered through a handler that
  // asks for "approve".
  if (!approval || approval->stage != stage || approval->owner != call.token->owner) return std::nullopt;
  return approval;
}

// Confirms an added or held-back credential. The checks run in a fixed order that decides which
// error the phone sees: the approval itself, its signatures, the SIM PIN and last the one-time
// code. Each failed check returns before acceptApproval, so no certificate is issued and nothing
// is listed until all have passed.
Reply approveCredential(Call& call, StandIn& standIn, const Issuer& issuer) {
  auto approval = callersApproval(standIn, call, "approve");
  if (!approval || approval->kind != "credential") return failure(notFound, "The credential was not found");
  if (auto refused = signatureRefusal(standIn, *approval, call.body)) return *refused;
  // Only an approval tied to a SIM has a PIN to compare; with an empty iccid a missing "pkiSimPin"
  // is no error.
  if (!approval->iccid.empty() && !simPinMatches(standIn, approval->iccid, stringOr(call.body, "pkiSimPin")))
    return failure(wrongSimPin, "The SIM PIN is not correct");
  // The code is only checked here, without rotation. Using it up is left to acceptApproval, which
  // is told so by spendDeviceCode.
  if (standIn.deviceLedger().checkDeviceOTP(approval->device, stringOr(call.body, "otp"), /*rotate=*/false) !=
      OTPCheck::ok)
    return failure(wrongCode, "The one-time code is not correct");

  // The callback holds references to locals of this function, so it is valid only while
  // acceptApproval runs. Inside it the certificates must be issued first, because listing the
  // credential stores the first of them.
  return acceptApproval(standIn, *approval, /*spendDeviceCode=*/true, [&](JSON& members) {
    members["certificates"] = issueCertificates(standIn, issuer, *approval, call.now);
    listApprovedCredential(standIn, *approval, members["certificates"]);
  });
}

/// The answer to a 3243: the signature over its "authorizeKeyData" with the code that reply
/// carried, which is checked and not spent, so the next confirmation sends it again.
Reply sendAuthorizeKeySignature(Call& call, StandIn& standIn, const Issuer& issuer) {
  // The kind of the approval is not tested, so an upgrade can pass here too. That works because
  // listApprovedCredential returns at once for other kinds and issueCertificates then looks up no
  // requested subject.
  auto approval = callersApproval(standIn, call, "authorizeKey");
  if (!approval) return failure(notFound, "Nothing waits for an authorize-key signature");
  if (call.body["certificates"] != "single") return failure(9400, "certificates must be \"single\"", {}, 400);
  // The challenge is filed under the approval's responseID, and the key is that of the device the
  // approval was recorded for, not the device named by the caller's token.
  if (!checkChallenge(standIn, "authorizeKeyData", approval->responseID, registeredKey(standIn, approval->device),
                      stringOr(call.body, "authorizeKeySignature")))
    return failure(badSignature, "The authorize-key signature does not verify");
  if (standIn.deviceLedger().checkDeviceOTP(approval->device, stringOr(call.body, "otp"), /*rotate=*/false) !=
      OTPCheck::ok)
    return failure(wrongCode, "The one-time code is not correct");
  // A bad signature or code has returned by now, which leaves the approval at its stage for
  // another try. Closing it before the certificates are issued means that the same approval cannot
  // be answered a second time through callersApproval.
  closeApproval(standIn, approval->responseID);
  settleApproval(standIn, *approval);
  JSON certificates = issueCertificates(standIn, issuer, *approval, call.now);
  listApprovedCredential(standIn, *approval, certificates);
  return success(JSON{{"certificates", std::move(certificates)}});
}

// MARK: The owner's credentials

namespace held {
inline constexpr int activatedAlready = 3905;  // nothing to activate: not a DORV key waiting for this device
}  // namespace held

// One row of the credentials table in decoded form. It is a copy taken at the time of the query: a
// handler that updates the table does not change it, and the JSON members must be tested for their
// type before use, since a column may be empty or unreadable.
struct HeldCredential {
  int64_t id = 0;
  std::string owner;
  std::string status;
  std::string mode;
  // The activation state has three values: null when the entry should not mention it, false while
  // the key waits for activation, and true once activated.
  JSON kak;  // null: none sent
  // The object shown in the list; listEntry lays the current status and activation over it.
  JSON entry;
  // The object shown by "/credentials/info". It also holds "authorizationEmail", the address that
  // an e-mail change replaces.
  JSON info;
  int64_t scal = 0;
  int64_t multisign = 0;
  // The form of the challenges for this credential, as "hashOID" and "pss"; members that are
  // absent leave the defaults in force.
  JSON challenge;
};

// An absent column becomes JSON null, but text that does not parse becomes a discarded value
// instead of an exception. Neither is an object, so the is_object() tests of the callers catch
// both and fall back to an empty object.
JSON parsed(const std::optional<std::string>& text) {
  if (!text) return JSON();
  return JSON::parse(*text, nullptr, /*allow_exceptions=*/false);
}

// Reads credentials in the order of their numbers. The condition is pasted into the SQL text, so
// it must be fixed text with question marks, and the values belong in `parameters`. Rows without a
// cid are left out: an added credential gets its number only in listApprovedCredential, and before
// that it can be neither listed nor addressed.
std::vector<HeldCredential> heldCredentials(StandIn& standIn, const std::string& where,
                                            const std::vector<SQLValue>& parameters) {
  std::vector<HeldCredential> out;
  // The order of the selected columns is the order of the row indexes below, 0 for cid up to 9 for
  // challenge; a new column must be added in both places.
  for (auto& row : standIn.database().query(
           "SELECT cid, owner, status, mode, kak, entry, info, scal, multisign, challenge FROM credentials"
           " WHERE cid IS NOT NULL AND " +
               where + " ORDER BY cid",
           parameters)) {
    HeldCredential held;
    held.id = integerOf(row[0]).value_or(0);
    held.owner = textOf(row[1]).value_or("");
    held.status = textOf(row[2]).value_or("");
    held.mode = textOf(row[3]).value_or("");
    held.kak = parsed(textOf(row[4]));
    held.entry = parsed(textOf(row[5]));
    held.info = parsed(textOf(row[6]));
    held.scal = integerOf(row[7]).value_or(0);
    held.multisign = integerOf(row[8]).value_or(0);
    held.challenge = parsed(textOf(row[9]));
    out.push_back(std::move(held));
  }
  return out;
}

/// The caller's credential `id`; another owner's is not found.
std::optional<HeldCredential> callersCredential(StandIn& standIn, const Call& call, int64_t id) {
  // The owner is part of the query itself, so a number that belongs to someone else gives no row,
  // exactly as a number that does not exist.
  auto found = heldCredentials(standIn, "cid = ? AND owner = ?", {id, call.token->owner});
  if (found.empty()) return std::nullopt;
  return found.front();
}

Reply notFoundReply() { return failure(notFound, "The credential was not found"); }

/// The entry as seeded, with the credential's status and activation as they are now (an entry a
/// test wrote whole stays as written).
JSON listEntry(const HeldCredential& held) {
  // The stored entry is copied before the changes, and a missing or unreadable one becomes an
  // empty object. An empty object has no "credentialID" and is returned as it is.
  JSON entry = held.entry.is_object() ? held.entry : JSON::object();
  if (!entry.contains("credentialID")) return entry;
  entry["status"] = held.status;
  // A null state removes the member rather than sending null, so even a value left in the seeded
  // entry disappears from the reply.
  if (held.kak.is_null())
    entry.erase("kakChanged");
  else
    entry["kakChanged"] = held.kak;
  return entry;
}

// Answers with all the numbered credentials of the token's owner, whatever their status; an owner
// without any gets an empty array and not an error.
Reply credentialList(Call& call, StandIn& standIn) {
  if (auto refused = requestIDRefusal(call, RequestIDShape::leadingBlank)) return *refused;
  // The comparison is with the JSON boolean. The text "true", which credentialInfo demands for its
  // field of the same name, would be refused here.
  if (call.body["certInfo"] != true) return failure(9400, "certInfo must be true", {}, 400);
  JSON certs = JSON::array();
  for (auto& held : heldCredentials(standIn, "owner = ?", {call.token->owner})) certs.push_back(listEntry(held));
  return success(JSON{{"certs", std::move(certs)}});
}

// Accepts one to 18 digits and nothing else, no sign and no blank. The length limit is what makes
// the later std::stoll calls unable to overflow: the largest text accepted is 999999999999999999,
// below the 64-bit limit of 9223372036854775807, which has 19 digits.
bool isDecimal(const std::string& text) {
  return !text.empty() && text.size() < 19 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Answers with the stored info object, over which the row's current status, SCAL and multisign are
// written. The columns win over whatever the stored text says, so a change made through
// changeResponse shows without rewriting that text.
Reply credentialInfo(Call& call, StandIn& standIn) {
  if (auto refused = requestIDRefusal(call, RequestIDShape::leadingBlank)) return *refused;
  if (call.body["certificates"] != "single" || call.body["certInfo"] != "true" || call.body["authInfo"] != "true")
    return failure(9400, "certificates \"single\", certInfo and authInfo the text \"true\"", {}, 400);
  const std::string id = call.body["credentialID"].get<std::string>();
  if (!isDecimal(id)) return failure(9400, "credentialID is the identifier in decimal", {}, 400);
  auto held = callersCredential(standIn, call, std::stoll(id));
  if (!held) return notFoundReply();
  JSON members = held->info.is_object() ? held->info : JSON::object();
  // The status is written only into a "cert" object that already exists; an info without one gets
  // no half-filled certificate.
  if (members.contains("cert") && members["cert"].is_object()) members["cert"]["status"] = held->status;
  members["SCAL"] = held->scal;
  members["multisign"] = held->multisign;
  return success(std::move(members));
}

// Names the subject under which an activation's challenges are filed, for example "activate:7".
// Request and response must build the same text, and the prefix keeps these challenges apart from
// those of changeSubject.
std::string activationSubject(int64_t id) { return "activate:" + std::to_string(id); }

/// A key the service holds, issued but not yet activated on the owner's device.
bool awaitsActivation(const HeldCredential& held) { return held.mode == "IMPLICIT/DORV" && held.kak == false; }

// First half of the activation: hands out a challenge and changes nothing in the credential's row.
// The phone signs it and answers through activateResponse, which finds the challenge again by the
// credential's number.
Reply activateRequest(Call& call, StandIn& standIn) {
  if (auto refused = requestIDRefusal(call, RequestIDShape::leadingBlank)) return *refused;
  auto held = callersCredential(standIn, call, call.body["credentialID"].get<int64_t>());
  if (!held) return notFoundReply();
  if (!awaitsActivation(*held)) return failure(held::activatedAlready, "The credential has nothing to activate");
  ChallengeForm form;
  // The credential's stored form decides the hash and the padding; where it names no hash, the
  // default of ChallengeForm stays.
  form.hashOID = stringOr(held->challenge, "hashOID", form.hashOID);
  form.pss = boolOr(held->challenge, "pss", false);
  return success(JSON{{"authData", issueChallenge(standIn, "authData", activationSubject(held->id), form)}});
}

// Second half of the activation. It repeats the ownership and state tests, since the credential
// may have been activated after the challenge was issued, then needs both a valid signature and
// the device's one-time code before it writes anything.
Reply activateResponse(Call& call, StandIn& standIn) {
  if (auto refused = requestIDRefusal(call, RequestIDShape::leadingBlank)) return *refused;
  auto held = callersCredential(standIn, call, call.body["credentialID"].get<int64_t>());
  if (!held) return notFoundReply();
  if (!awaitsActivation(*held)) return failure(held::activatedAlready, "The credential has nothing to activate");
  const std::string device = call.token->device;
  // The key is the one registered for the device in the caller's token, so a signature by another
  // device of the same owner does not pass.
  if (!checkChallenge(standIn, "authData", activationSubject(held->id), registeredKey(standIn, device),
                      stringOr(call.body, "authSignature")))
    return failure(badSignature, "The signature does not verify");
  if (standIn.deviceLedger().checkDeviceOTP(device, stringOr(call.body, "otp"), /*rotate=*/false) != OTPCheck::ok)
    return failure(wrongCode, "The one-time code is not correct");
  // This point is reached only with signature and code both right. Spending the challenges retires
  // every one filed for this credential's activation, so the accepted answer cannot be sent again.
  spendChallenges(standIn, activationSubject(held->id));
  // The column holds JSON text, so the word true without inner quotes is what `parsed` reads back
  // as a boolean. From then on awaitsActivation is false and a repeated activation gets 3905.
  standIn.database().execute("UPDATE credentials SET kak = 'true' WHERE cid = ?", {held->id});
  JSON members = JSON::object();
  // The used code is replaced only now, after the row is written. The reply carries the next one
  // in encrypted form, and the member is left out when no new code could be made.
  if (auto next = standIn.deviceLedger().rotateDeviceOTP(device)) members["otpEncrypted"] = *next;
  return success(std::move(members));
}

// MARK: The management of a credential

/// The kind of the passphrase-reset codes in the outbox and in `setCodeRule`.
constexpr char kPassphraseResetKind[] = "resetPassphrase";
// Serves only for the counter shown after a wrong current passphrase. The tries of a reset code
// are counted by the code ledger under its own rule.
constexpr int kPassphraseTries = 5;
/// A wrong current passphrase: "remainingCounter" tries are left.
constexpr int kWrongPassphrase = 3031;
/// A wrong reset code: "remainingCounter" tries are left.
constexpr int kWrongResetCode = 1004;
// Covers a reset request that is unknown, already used or made for another credential, and also a
// code that has no tries left or is no longer valid.
constexpr int kResetRefused = 3028;

// The three tables end their rows differently: a pending change is deleted once applied, a reset
// stays and is marked used, and a failure count is removed when a new passphrase is stored.
void prepareManagementTables(StandIn& standIn) {
  standIn.database().execute(
      "CREATE TABLE IF NOT EXISTS credential_changes (response_id TEXT PRIMARY KEY, cid INTEGER, scal INTEGER,"
      " multisign INTEGER);"
      "CREATE TABLE IF NOT EXISTS passphrase_resets (response_id TEXT PRIMARY KEY, cid INTEGER, used INTEGER);"
      "CREATE TABLE IF NOT EXISTS passphrase_failures (cid INTEGER PRIMARY KEY, failures INTEGER)");
}

// The subject holds the identifier of the one change, not of the credential. Two changes pending
// for the same credential therefore have separate challenges, and a signature for one cannot
// confirm the other.
std::string changeSubject(const std::string& responseID) { return "change:" + responseID; }

// Reads an integer or a decimal text and gives nothing for other values: "2" and 2 both give 2,
// while "2.5", "-1" and true give nothing. A negative JSON integer does pass, so a caller that
// needs a range must test it.
std::optional<int64_t> wholeNumber(const JSON& value) {
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_string() && isDecimal(value.get<std::string>())) return std::stoll(value.get<std::string>());
  return std::nullopt;
}

// First step of a multisign change. The wanted values are stored here under a new responseID and
// the credential keeps its old ones. changeResponse later applies the stored values, so the second
// call cannot bring different numbers from those asked for.
Reply changeRequest(Call& call, StandIn& standIn) {
  if (auto refused = requestIDRefusal(call, RequestIDShape::leadingBlank)) return *refused;
  const std::string id = call.body["credentialID"].get<std::string>();
  if (!isDecimal(id)) return failure(9400, "credentialID is the identifier in decimal", {}, 400);
  auto held = callersCredential(standIn, call, std::stoll(id));
  if (!held) return notFoundReply();
  const JSON& change = call.body["change"];
  auto scal = wholeNumber(change.value("SCAL", JSON()));
  auto multisign = wholeNumber(change.value("multisign", JSON()));
  if (!change["SCAL"].is_string() || !change["multisign"].is_string() || !scal || !multisign ||
      (*scal != 1 && *scal != 2))
    return failure(9400, "change holds SCAL 1 or 2 and multisign, decimal texts", {}, 400);
  const std::string responseID = newUUID();
  standIn.database().execute("INSERT INTO credential_changes (response_id, cid, scal, multisign) VALUES (?, ?, ?, ?)",
                             {responseID, held->id, *scal, *multisign});
  ChallengeForm form;
  form.hashOID = stringOr(held->challenge, "hashOID", form.hashOID);
  form.pss = boolOr(held->challenge, "pss", false);
  return success(JSON{{"responseID", responseID},
                      {"authData", issueChallenge(standIn, "authData", changeSubject(responseID), form)}});
}

// Second step of the change: finds the pending row, checks the signature and the one-time code,
// and only then moves the stored values into the credential. A refusal leaves the pending row in
// place.
Reply changeResponse(Call& call, StandIn& standIn) {
  if (auto refused = requestIDRefusal(call, RequestIDShape::leadingBlank)) return *refused;
  // The identifier comes after one blank, which the shape check above has confirmed; substr(1)
  // removes it. Without this the lookup and the challenge subject would carry the blank and match
  // nothing.
  const std::string responseID = stringOr(call.body, "requestID").substr(1);
  auto held = callersCredential(standIn, call, call.body["credentialID"].get<int64_t>());
  if (!held) return notFoundReply();
  // Both the identifier and the credential must match, so a change asked for one credential cannot
  // be confirmed for another of the same owner.
  auto rows = standIn.database().query(
      "SELECT scal, multisign FROM credential_changes WHERE response_id = ? AND cid = ?", {responseID, held->id});
  if (rows.empty()) return failure(notFound, "The change request was not found");
  const std::string device = call.token->device;
  if (!checkChallenge(standIn, "authData", changeSubject(responseID), registeredKey(standIn, device),
                      stringOr(call.body, "authSignature")))
    return failure(badSignature, "The signature does not verify");
  if (standIn.deviceLedger().checkDeviceOTP(device, stringOr(call.body, "otp"), /*rotate=*/false) != OTPCheck::ok)
    return failure(wrongCode, "The one-time code is not correct");
  spendChallenges(standIn, changeSubject(responseID));
  // Deleting the row makes the change single-use: a second answer with this identifier finds
  // nothing. The values are still at hand below, because `rows` was read before the delete.
  standIn.database().execute("DELETE FROM credential_changes WHERE response_id = ?", {responseID});
  standIn.database().execute("UPDATE credentials SET scal = ?, multisign = ? WHERE cid = ?",
                             {integerOf(rows[0][0]).value_or(1), integerOf(rows[0][1]).value_or(1), held->id});
  JSON members = JSON::object();
  if (auto next = standIn.deviceLedger().rotateDeviceOTP(device)) members["otpEncrypted"] = *next;
  return success(std::move(members));
}

// Stores the hash of the passphrase and forgets the wrong tries, so the counter starts full again.
// Both the change and the reset go through here; writing the column elsewhere would leave an old
// count behind.
void setPassphrase(StandIn& standIn, int64_t id, const std::string& passphrase) {
  standIn.database().execute("UPDATE credentials SET passphrase = ? WHERE cid = ?", {hashPassword(passphrase), id});
  standIn.database().execute("DELETE FROM passphrase_failures WHERE cid = ?", {id});
}

// Replaces the passphrase of a caller who knows the current one. A wrong one is counted for the
// credential, not for the session or device, and the count lives in the database until a new
// passphrase is set.
Reply changePassphrase(Call& call, StandIn& standIn) {
  if (auto refused = requestIDRefusal(call, RequestIDShape::plain)) return *refused;
  auto held = callersCredential(standIn, call, call.body["credentialID"].get<int64_t>());
  if (!held) return notFoundReply();
  Database& db = standIn.database();
  if (!credentialPassphraseIs(standIn, held->id, stringOr(call.body, "oldPassphrase"))) {
    // The first wrong try inserts a row with 1, and later ones add 1 to it. The conflict clause
    // relies on cid being the primary key of the table.
    db.execute(
        "INSERT INTO passphrase_failures (cid, failures) VALUES (?, 1)"
        " ON CONFLICT(cid) DO UPDATE SET failures = failures + 1",
        {held->id});
    auto rows = db.query("SELECT failures FROM passphrase_failures WHERE cid = ?", {held->id});
    const int64_t failures = rows.empty() ? 1 : integerOf(rows[0][0]).value_or(1);
    // The first failure reports 5 - 1 = 4 and the fifth reports 0. A sixth would give -1, which
    // the lower bound turns into 0.
    return failure(kWrongPassphrase, "The passphrase is not correct",
                   JSON{{"remainingCounter", std::max<int64_t>(0, kPassphraseTries - failures)}});
  }
  setPassphrase(standIn, held->id, stringOr(call.body, "newPassphrase"));
  return success();
}

// The same name must be used to set the rule, to issue the codes and to check them; a different
// spelling in one place would look for another kind of code.
constexpr char kChangeEmailKind[] = "changeEmail";
/// A wrong code of the e-mail change; "remainingCounter" says how many tries are left.
constexpr int kWrongEmailCode = 1004;

/// The request step of "/credentials/changeEmail": one code to the credential's address and one
/// to the new address, both by the kind's rule, and a pending change named by "responseID".
Reply requestEmailChange(Call& call, StandIn& standIn) {
  if (auto refused = requestIDRefusal(call, RequestIDShape::plain)) return *refused;
  auto held = callersCredential(standIn, call, call.body["credentialID"].get<int64_t>());
  if (!held) return notFoundReply();
  // The route's schema leaves "newEmail" optional because the confirm step shares it, so its
  // presence has to be tested here.
  const std::string fresh = stringOr(call.body, "newEmail");
  if (fresh.empty()) return failure(9400, "a request carries newEmail", {}, 400);
  const std::string current = held->info.is_object() ? stringOr(held->info, "authorizationEmail") : "";
  const CodeRule rule = standIn.codeRule(kChangeEmailKind);
  standIn.issueCode(current, kChangeEmailKind, rule);
  standIn.issueCode(fresh, kChangeEmailKind, rule);
  const std::string responseID = newUUID();
  // Both addresses are kept with the request. The confirm step checks the codes against these, not
  // against what the credential holds at that later moment.
  standIn.database().execute(
      "INSERT INTO email_changes (response_id, cid, old_email, new_email, used) VALUES (?, ?, ?, ?, 0)",
      {responseID, held->id, current, fresh});
  // The separator is the first character of the format that is not an X. "XXX-XXX" gives "-",
  // while "XXXXXX" leaves it empty and makes "hasSeparator" false.
  std::string separator;
  for (char c : rule.format)
    if (c != 'X' && separator.empty()) separator = std::string(1, c);
  return success(JSON{{"responseID", responseID},
                      {"otpFormat", rule.format},
                      {"hasSeparator", !separator.empty()},
                      {"separatorChar", separator},
                      {"nextOtpDelay", static_cast<int64_t>(rule.resendDelay)}});
}

/// The confirm step: the first step's "responseID" as "requestID" and both codes as the owner
/// read them, separators included; the credential's address changes only when both are right.
Reply confirmEmailChange(Call& call, StandIn& standIn) {
  // Both codes are optional in the shared schema, so they are tested before the loop below reads
  // them by name.
  if (!call.body.contains("otpOldEmail") || !call.body["otpOldEmail"].is_string() ||
      !call.body.contains("otpNewEmail") || !call.body["otpNewEmail"].is_string())
    return failure(9400, "a confirmation carries otpOldEmail and otpNewEmail", {}, 400);
  if (auto refused = requestIDRefusal(call, RequestIDShape::responseID)) return *refused;
  auto held = callersCredential(standIn, call, call.body["credentialID"].get<int64_t>());
  if (!held) return notFoundReply();
  Database& db = standIn.database();
  // The row must be unused and belong to the named credential. Any other identifier gets the same
  // refusal, whether it is unknown, already confirmed or of another credential.
  auto rows = db.query("SELECT old_email, new_email FROM email_changes WHERE response_id = ? AND cid = ? AND used = 0",
                       {stringOr(call.body, "requestID"), held->id});
  if (rows.empty()) return failure(3000, "The e-mail change request is not valid");
  const std::string current = textOf(rows[0][0]).value_or("");
  const std::string fresh = textOf(rows[0][1]).value_or("");
  // Each code was filed under the address it was sent to, so each is checked against its own
  // address. The old address comes first, and a failure returns at once: "remainingCounter" then
  // speaks of that address alone, and the code of the new one has not been looked at.
  for (const auto& [to, field] : {std::pair{current, "otpOldEmail"}, std::pair{fresh, "otpNewEmail"}}) {
    const CodeVerdict verdict = standIn.checkCode(to, kChangeEmailKind, call.body[field], /*strict=*/true);
    if (verdict.result != CodeCheck::ok)
      return failure(kWrongEmailCode, "The code is not correct", JSON{{"remainingCounter", verdict.remaining}});
  }
  // The request is marked and not deleted; the condition used = 0 above then refuses a second
  // confirmation.
  db.execute("UPDATE email_changes SET used = 1 WHERE response_id = ?", {stringOr(call.body, "requestID")});
  // The address is one member of the info object, so the whole object is written back with the
  // others preserved.
  JSON info = held->info.is_object() ? held->info : JSON::object();
  info["authorizationEmail"] = fresh;
  db.execute("UPDATE credentials SET info = ? WHERE cid = ?", {info.dump(), held->id});
  return success();
}

// Both steps arrive on one path and are told apart by "requestType" alone. Each step then tests
// for the fields it needs, since the schema can require only what both have in common.
Reply changeEmail(Call& call, StandIn& standIn) {
  const std::string type = stringOr(call.body, "requestType");
  if (type == "request") return requestEmailChange(call, standIn);
  if (type == "confirm") return confirmEmailChange(call, standIn);
  return failure(9400, "requestType is \"request\" or \"confirm\"", {}, 400);
}

/// The request sends a code to the owner's outbox; the confirm checks it as typed with the
/// request's "responseID" and stores the new passphrase.
Reply resetPassphrase(Call& call, StandIn& standIn) {
  const std::string type = stringOr(call.body, "requestType");
  Database& db = standIn.database();
  if (type == "request") {
    if (auto refused = requestIDRefusal(call, RequestIDShape::plain)) return *refused;
    auto held = callersCredential(standIn, call, call.body["credentialID"].get<int64_t>());
    if (!held) return notFoundReply();
    const CodeRule rule = standIn.codeLedger().codeRule(kPassphraseResetKind);
    double wait = 0;
    // No code is issued while the last one's resend delay runs, and `wait` then holds the rest of
    // it. Rounding up matters: with 12.3 seconds left the phone is told 13, and asking again after
    // 12 would still be too early.
    if (!standIn.codeLedger().issueCode(held->owner, kPassphraseResetKind, rule, &wait))
      return failure(3029, "A code was sent a moment ago",
                     JSON{{"nextOtpDelay", static_cast<int64_t>(std::ceil(wait))}});
    // The identifier is made only after a code went out, so a refused request leaves no row. The
    // code itself is filed under the owner; this row is what ties the reset to one credential.
    const std::string responseID = newUUID();
    db.execute("INSERT INTO passphrase_resets (response_id, cid, used) VALUES (?, ?, 0)", {responseID, held->id});
    JSON members = codeFormatMembers(rule);
    members["responseID"] = responseID;
    return success(std::move(members));
  }
  if (type != "confirm") return failure(9400, "requestType is \"request\" or \"confirm\"", {}, 400);
  if (auto refused = requestIDRefusal(call, RequestIDShape::responseID)) return *refused;
  // These fields are optional in the schema because the request step does not send them, so the
  // confirm step must ask for them itself.
  if (!call.body.contains("authorizeCode") || !call.body.contains("newPassphrase"))
    return failure(9400, "a confirmation carries authorizeCode and newPassphrase", {}, 400);
  auto held = callersCredential(standIn, call, call.body["credentialID"].get<int64_t>());
  if (!held) return notFoundReply();
  auto rows = db.query("SELECT cid FROM passphrase_resets WHERE response_id = ? AND used = 0",
                       {stringOr(call.body, "requestID")});
  // The stored number is compared with the named credential, so an identifier obtained for one
  // credential cannot reset the passphrase of another.
  if (rows.empty() || integerOf(rows[0][0]).value_or(0) != held->id)
    return failure(kResetRefused, "The passphrase reset request is not valid");
  // The code as the owner read it, separators included.
  const CodeVerdict verdict =
      standIn.codeLedger().checkCode(held->owner, kPassphraseResetKind, stringOr(call.body, "authorizeCode"), true);
  // A counter is sent only while tries remain. The wrong code that uses up the last try falls
  // through to the next line and gets 3028, as an expired or missing code does, which tells the
  // phone to start over.
  if (verdict.result == CodeCheck::wrong && verdict.remaining > 0)
    return failure(kWrongResetCode, "The code is not correct", JSON{{"remainingCounter", verdict.remaining}});
  if (verdict.result != CodeCheck::ok) return failure(kResetRefused, "The code can no longer be used");
  // The request is closed before the passphrase is stored, so the same identifier cannot set a
  // further one.
  db.execute("UPDATE passphrase_resets SET used = 1 WHERE response_id = ?", {stringOr(call.body, "requestID")});
  setPassphrase(standIn, held->id, stringOr(call.body, "newPassphrase"));
  return success();
}

// MARK: A credential added by an activation code

namespace added {
inline constexpr int wrongCode = 3204;  // with "remainingCounter"
inline constexpr int triesGone = 3124;
// The rule is set and read under this bare name, while the codes themselves carry the authority's
// name after it.
inline constexpr char codeKind[] = "credentialActivation";
}  // namespace added

// Gives each authority its own kind, for example "credentialActivation:North CA". The codes and
// tries of one owner are thus kept apart by authority.
std::string codeKindOf(const std::string& authority) { return std::string(added::codeKind) + ":" + authority; }

// The first table holds at most one waiting specification for each owner and authority, so a new
// code replaces the earlier one. The second keeps what was requested under the pending
// credential's identifier, where the approval finds it again by its target.
void prepareAddedCredentialTables(StandIn& standIn) {
  standIn.database().execute(
      "CREATE TABLE IF NOT EXISTS credential_codes (owner TEXT, authority TEXT, spec TEXT,"
      " PRIMARY KEY (owner, authority));"
      "CREATE TABLE IF NOT EXISTS credential_requests (id TEXT PRIMARY KEY, authority TEXT, request TEXT)");
}

/// The name attributes in the order a certificate and a DN text name them.
constexpr const char* kNameOrder[] = {"CN", "T", "E", "telephoneNumber", "OU", "O", "L", "ST", "C", "UID"};

// Flattens an object of arrays into ordered pairs. The order comes from kNameOrder and not from
// the object: {"O": ["A"], "CN": ["x", "y"]} gives CN x, CN y, O A. Attributes outside the list,
// members that are not arrays and values that are not text are dropped, and input that is no
// object gives an empty list.
std::vector<std::pair<std::string, std::string>> namePairs(const JSON& names) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const char* attribute : kNameOrder) {
    auto found = names.is_object() ? names.find(attribute) : names.end();
    if (!names.is_object() || found == names.end() || !found->is_array()) continue;
    for (const auto& value : *found)
      if (value.is_string()) out.emplace_back(attribute, value.get<std::string>());
  }
  return out;
}

// Joins the same pairs into one line, so the text and the certificate's subject name their parts
// in the same order. The example above becomes "CN=x,CN=y,O=A"; no names give an empty text.
std::string dnText(const JSON& names) {
  std::string out;
  for (const auto& [attribute, value] : namePairs(names)) out += (out.empty() ? "" : ",") + attribute + "=" + value;
  return out;
}

// Parses the first column of the first row. No row, an empty column and unreadable text all become
// JSON null, so callers need a single type test and never meet a discarded value.
JSON storedJSON(StandIn& standIn, const std::string& query, const std::vector<SQLValue>& parameters) {
  auto rows = standIn.database().query(query, parameters);
  if (rows.empty()) return JSON();
  JSON out = JSON::parse(textOf(rows[0][0]).value_or(""), nullptr, /*allow_exceptions=*/false);
  return out.is_discarded() ? JSON() : out;
}

// No stored request gives nothing, which tells issueCertificates that no code added this
// credential. A request whose subject is missing gives an empty list instead, which is a different
// answer.
std::optional<std::vector<std::pair<std::string, std::string>>> requestedSubject(StandIn& standIn,
                                                                                 const Approval& approval) {
  JSON request = storedJSON(standIn, "SELECT request FROM credential_requests WHERE id = ?", {approval.target});
  if (!request.is_object()) return std::nullopt;
  return namePairs(request["subject"]);
}

// Turns a pending credential into a listed one by giving it a number, its entry and its info.
// Approvals of other kinds, and credentials without a stored request, leave the table untouched.
void listApprovedCredential(StandIn& standIn, const Approval& approval, const JSON& certificates) {
  if (approval.kind != "credential") return;
  auto rows =
      standIn.database().query("SELECT authority, request FROM credential_requests WHERE id = ?", {approval.target});
  if (rows.empty()) return;
  const std::string authority = textOf(rows[0][0]).value_or("");
  JSON request = JSON::parse(textOf(rows[0][1]).value_or(""), nullptr, /*allow_exceptions=*/false);
  if (!request.is_object()) return;
  Database& db = standIn.database();
  // The lock is held from reading the highest number to writing the new one. Without it two
  // approvals running at once could both read 41 and both take 42.
  std::lock_guard lock(db.mutex());
  auto next = db.query("SELECT COALESCE(MAX(cid), 0) FROM credentials");
  // Numbers go on from the highest in use: 41 gives 42, and a table without numbered rows gives 1.
  const int64_t id = (next.empty() ? 0 : integerOf(next[0][0]).value_or(0)) + 1;
  // A credential bound to a SIM gets a mode that awaitsActivation does not accept; the other gets
  // the DORV mode, and the 'true' written to kak below keeps it from waiting for an activation.
  const std::string mode = approval.iccid.empty() ? "IMPLICIT/DORV" : "IMPLICIT/BIP-CATTP";
  JSON issued = JSON::array();
  if (certificates.is_array() && !certificates.empty()) issued.push_back(certificates[0]);
  JSON profile = request["certificateProfile"];
  // The number is a JSON integer here but decimal text inside the info's "cert", matching the two
  // forms in which the routes take it.
  JSON entry{{"credentialID", id},
             {"subjectDN", dnText(request["subject"])},
             {"issuerDN", dnText(request["issuer"])},
             {"validFrom", request["validFrom"]},
             {"validTo", request["validTo"]},
             {"authMode", mode}};
  JSON info{{"authMode", mode},
            {"trialEnabled", false},
            {"cert",
             {{"credentialID", std::to_string(id)},
              {"certificates", issued},
              {"validFrom", request["validFrom"]},
              {"validTo", request["validTo"]},
              {"certificateProfile", profile},
              {"certificateAuthority", {{"name", authority}, {"description", authority}}}}},
            {"authorizationEmail", ""},
            {"authorizationPhone", ""}};
  // The row is found by its own identifier, since cid is only now being filled in. An empty
  // challenge object leaves later challenges in the default form.
  db.execute(
      "UPDATE credentials SET cid = ?, status = 'valid', mode = ?, kak = 'true', entry = ?, info = ?, scal = 1,"
      " multisign = 1, passphrase = ?, challenge = ? WHERE id = ?",
      {id, mode, entry.dump(), info.dump(), hashPassword(""), JSON::object().dump(), approval.target});
}

// The member names are the ones sendActivationCode reads back, so both must change together. Owner
// and authority are not repeated here, because they are the key of the row that holds this text.
JSON specJSON(const CredentialCodeSpec& spec) {
  return JSON{{"iccid", spec.iccid},
              {"authorizeKey", spec.authorizeKey},
              {"certificates", spec.certificates},
              {"subject", spec.subject},
              {"issuer", spec.issuer},
              {"profileName", spec.profileName},
              {"profileDescription", spec.profileDescription},
              {"duration", spec.duration},
              {"subjectAlternativeName", spec.subjectAlternativeName}};
}

// Unlike isDecimal this has no length limit, because its callers keep the text as it is and never
// turn it into a number. Empty text is refused.
bool allDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// The code of an authority: checked against what the authority sent the caller, spent once
/// right. The credential then waits for the approval on the device, and the reply carries what
/// the confirmation screen approves with and shows.
Reply sendActivationCode(Call& call, StandIn& standIn) {
  if (auto refused = requestIDRefusal(call, RequestIDShape::plain)) return *refused;
  const std::string authority = stringOr(call.body, "caName");
  const std::string code = stringOr(call.body, "activationCode");
  if (authority.empty()) return failure(9400, "caName names the authority", {}, 400);
  if (!allDigits(code)) return failure(9400, "activationCode is the code's digits alone", {}, 400);
  // Presence and content are kept apart: a phone may leave the SIM out, but sending an empty one
  // is an error.
  const bool namesSim = call.body.contains("iccid");
  const std::string sentIccid = stringOr(call.body, "iccid");
  if (namesSim && sentIccid.empty()) return failure(9400, "iccid names the SIM", {}, 400);
  const std::string owner = call.token->owner;
  JSON spec =
      storedJSON(standIn, "SELECT spec FROM credential_codes WHERE owner = ? AND authority = ?", {owner, authority});
  if (!spec.is_object()) return failure(notFound, "No activation code of this authority waits");
  const std::string codeIccid = stringOr(spec, "iccid");
  // The SIMs are compared only when both sides name one. The test comes before the code is
  // checked, so a request for the wrong SIM does not cost a try.
  if (!codeIccid.empty() && namesSim && sentIccid != codeIccid)
    return failure(notFound, "The activation code is for another SIM");
  const CodeVerdict verdict = standIn.codeLedger().checkCode(owner, codeKindOf(authority), code);
  switch (verdict.result) {
    case CodeCheck::ok: break;
    case CodeCheck::wrong:
      return failure(added::wrongCode, "The activation code is not correct",
                     JSON{{"remainingCounter", verdict.remaining}});
    case CodeCheck::exhausted: return failure(added::triesGone, "No tries of the activation code are left");
    case CodeCheck::expired: return failure(expired, "The activation code has expired");
    case CodeCheck::none: return failure(notFound, "No activation code of this authority waits");
  }
  CredentialSpec pending;
  pending.owner = owner;
  // The SIM the phone named wins; otherwise the one in the specification is used. If neither names
  // one the credential has no SIM, which later decides both its mode and whether a PIN is asked
  // for.
  pending.iccid = namesSim ? sentIccid : codeIccid;
  pending.authorizeKey = boolOr(spec, "authorizeKey", false);
  pending.certificates = static_cast<int>(integerOr(spec, "certificates", 1));
  auto made = makePendingCredential(standIn, pending);
  if (!made) return failure(notFound, "The owner has no activated device");
  const int64_t days = integerOr(spec, "duration", 365);
  JSON request{{"subject", spec["subject"]},
               {"issuer", spec["issuer"]},
               {"certificateProfile",
                {{"name", stringOr(spec, "profileName")}, {"description", stringOr(spec, "profileDescription")}}},
               {"validFrom", serviceTimestamp(call.now)},
               {"validTo", serviceTimestamp(call.now + static_cast<double>(days) * 86400)},
               {"duration", days},
               {"subjectAlternativeName", spec["subjectAlternativeName"]}};
  // The request is kept under the new credential's identifier, because the approval comes in a
  // later call and needs the subject, issuer and validity that the specification gave.
  standIn.database().execute("INSERT OR REPLACE INTO credential_requests (id, authority, request) VALUES (?, ?, ?)",
                             {made->id, authority, request.dump()});
  // The specification goes once the pending credential exists, so a later call for this authority
  // finds nothing waiting until a new code is issued.
  standIn.database().execute("DELETE FROM credential_codes WHERE owner = ? AND authority = ?", {owner, authority});
  JSON members = made->input;
  // The request's members are laid over those of the approval; where both have the same name, the
  // request's value is sent.
  for (auto& [key, value] : request.items()) members[key] = value;
  return success(std::move(members));
}

// MARK: Upgrade and renewal

namespace upgraded {
inline constexpr int unknownProfile = 3224;  // the profile is not one the credential may take
// Sent as a failure although every check passed: its members carry the order to pay and a new
// responseID.
inline constexpr int toPay = 3063;
}  // namespace upgraded

void prepareUpgradeTables(StandIn& standIn) {
  standIn.database().execute(
      "CREATE TABLE IF NOT EXISTS upgrade_switches (cid INTEGER PRIMARY KEY, switches TEXT);"
      "CREATE TABLE IF NOT EXISTS upgrade_profiles (id INTEGER PRIMARY KEY CHECK (id = 1), list TEXT);"
      "CREATE TABLE IF NOT EXISTS upgrade_requests (response TEXT PRIMARY KEY, cid INTEGER, path TEXT,"
      " profile TEXT, description TEXT, signing TEXT, value TEXT)");
}

// The second profile has no description on purpose of the reply's shape: profileNamed still finds
// it and returns an empty text, which counts as offered.
JSON defaultUpgradeProfiles() {
  return JSON::array({JSON{{"name", "PERSONAL.1Y"}, {"description", "Personal signing, one year"}},
                      JSON{{"name", "BASIC"}},
                      JSON{{"name", "PERSONAL.2Y"}, {"description", "Personal signing, two years"}}});
}

// A stored list replaces the defaults entirely, even when it is empty; then no upgrade profile is
// offered. The defaults apply only when no readable array is stored.
JSON upgradeProfiles(StandIn& standIn) {
  JSON stored = storedJSON(standIn, "SELECT list FROM upgrade_profiles WHERE id = 1", {});
  return stored.is_array() ? stored : defaultUpgradeProfiles();
}

/// The description of `name` in `profiles`; nothing when no profile has that name.
std::optional<std::string> profileNamed(const JSON& profiles, const std::string& name) {
  if (!profiles.is_array()) return std::nullopt;
  for (const auto& profile : profiles)
    if (stringOr(profile, "name") == name) return stringOr(profile, "description");
  return std::nullopt;
}

// A credential without stored switches gets the plain course: no authorize-key step, no payment
// and one certificate.
UpgradeSwitches switchesOf(StandIn& standIn, int64_t id) {
  JSON stored = storedJSON(standIn, "SELECT switches FROM upgrade_switches WHERE cid = ?", {id});
  UpgradeSwitches out;
  out.authorizeKey = boolOr(stored, "authorizeKey", false);
  out.payFirst = boolOr(stored, "payFirst", false);
  out.certificates = static_cast<int>(integerOr(stored, "certificates", 1));
  return out;
}

/// The credential named as decimal text, the caller's; nothing otherwise.
std::optional<HeldCredential> namedCredential(StandIn& standIn, const Call& call) {
  // A malformed number and a foreign credential both give nothing. Handlers that want to answer
  // the first with status 400 test isDecimal themselves beforehand.
  const std::string id = stringOr(call.body, "credentialID");
  if (!isDecimal(id)) return std::nullopt;
  return callersCredential(standIn, call, std::stoll(id));
}

// Offers the profiles an upgrade may take. The credential is looked up only to prove that it is
// the caller's; the list does not depend on it.
Reply upgradeInitialize(Call& call, StandIn& standIn) {
  if (auto refused = requestIDRefusal(call, RequestIDShape::plain)) return *refused;
  if (!isDecimal(stringOr(call.body, "credentialID")))
    return failure(9400, "credentialID is the identifier in decimal", {}, 400);
  if (!namedCredential(standIn, call)) return notFoundReply();
  return success(JSON{{"profiles", upgradeProfiles(standIn)}});
}

/// An upgrade or renewal asked for: the profiles checked, the request kept, and the reply the
/// confirmation screen shows and answers (subject, issuer, profile, validity, the challenges).
Reply upgradeOrRenew(Call& call, StandIn& standIn, bool renewal) {
  if (auto refused = requestIDRefusal(call, RequestIDShape::plain)) return *refused;
  if (!call.body.contains("credentialID")) return failure(9400, "credentialID names the credential", {}, 400);
  if (!isDecimal(stringOr(call.body, "credentialID")))
    return failure(9400, "credentialID is the identifier in decimal", {}, 400);
  auto held = namedCredential(standIn, call);
  if (!held) return notFoundReply();
  const std::string profile = stringOr(call.body, "certificateProfile");
  // A renewal may move to another authority: a profile any listed authority offers will do.
  std::optional<std::string> description;
  if (!renewal) description = profileNamed(upgradeProfiles(standIn), profile);
  const JSON authorities = certificateAuthorityList(standIn);
  for (const auto& authority : authorities.is_array() ? authorities : JSON::array()) {
    // A renewal goes through the authorities in their listed order and stops at the first that
    // offers the profile, so its description is the one used when several have the same name.
    if (!renewal || description) break;
    description = profileNamed(certificateProfiles(standIn, stringOr(authority, "name")), profile);
  }
  if (!description) return failure(upgraded::unknownProfile, "The certificate profile is not offered");
  const std::string signing = stringOr(call.body, "signingProfile");
  if (!profileNamed(signingProfiles(standIn), signing)) return failure(9400, "unknown signing profile", {}, 400);
  // Only this profile takes a count. It must then be present as digits, and with any other profile
  // even an empty value is refused, which is why presence is tested apart from content.
  const bool counted = signing == "CUSTOM_PROFILE";
  const bool sentValue = call.body.contains("signingProfileValue");
  const std::string value = stringOr(call.body, "signingProfileValue");
  if (counted && !allDigits(value)) return failure(9400, "signingProfileValue is the count's digits", {}, 400);
  if (!counted && sentValue) return failure(9400, "signingProfileValue goes with CUSTOM_PROFILE only", {}, 400);

  auto owner = findOwner(standIn, call.token->owner);
  // The approval has to be answered on the owner's device, so an owner without one cannot start an
  // upgrade.
  if (!owner || owner->device.empty()) return notFoundReply();
  // HeldCredential does not carry the SIM, so it is read on its own. A null column becomes empty
  // text, meaning no SIM and no PIN.
  auto iccidRows = standIn.database().query("SELECT iccid FROM credentials WHERE cid = ?", {held->id});
  const std::string iccid = iccidRows.empty() ? "" : textOf(iccidRows[0][0]).value_or("");
  const UpgradeSwitches switches = switchesOf(standIn, held->id);
  Approval approval;
  // Renewals are recorded under the same kind, because both are answered through upgradeResponse.
  // Which of the two was asked for is kept only as the path in upgrade_requests.
  approval.kind = "upgrade";
  approval.target = std::to_string(held->id);
  approval.stage = "approve";
  approval.owner = call.token->owner;
  approval.device = owner->device;
  approval.iccid = iccid;
  approval.assignKey = true;
  approval.authorizeKey = switches.authorizeKey;
  approval.certificates = switches.certificates;
  // The approval must be recorded first: the identifier it returns is the key of the stored
  // request and the subject of both challenges below.
  const std::string responseID = recordApproval(standIn, approval);
  standIn.database().execute(
      "INSERT OR REPLACE INTO upgrade_requests (response, cid, path, profile, description, signing, value)"
      " VALUES (?, ?, ?, ?, ?, ?, ?)",
      {responseID, held->id, call.path, profile, *description, signing,
       sentValue ? SQLValue(value) : SQLValue(nullptr)});
  const int64_t days = 365;
  JSON members{{"responseID", responseID},
               {"authData", issueChallenge(standIn, "authData", responseID)},
               {"assignKeyData", issueChallenge(standIn, "assignKeyData", responseID)},
               {"subject",
                {{"CN", JSON::array({call.token->owner})},
                 {"OU", JSON::array({renewal ? "Renewed" : "Upgraded"})},
                 {"O", JSON::array({"Stand-in Customers"})},
                 {"C", JSON::array({"VN"})}}},
               {"issuer", {{"CN", JSON::array({"Stand-in Signing CA"})}, {"C", JSON::array({"VN"})}}},
               {"certificateProfile", {{"name", profile}, {"description", *description}}},
               {"validFrom", serviceTimestamp(call.now)},
               {"validTo", serviceTimestamp(call.now + static_cast<double>(days) * 86400)},
               {"duration", days},
               {"subjectAlternativeName", {{"emails", JSON::array({"owner@example.vn"})}}}};
  // Sent only for a credential on a SIM. In that case upgradeResponse also demands the SIM PIN.
  if (!iccid.empty()) members["iccid"] = iccid;
  return success(std::move(members));
}

/// The upgraded credential takes its new profile and is a trial no more.
void applyUpgrade(StandIn& standIn, const std::string& responseID) {
  // Copies the profile from the stored request into the credential's info and clears the trial
  // mark. The other members, the validity among them, stay as they were. A missing request, or an
  // info without a "cert" object, ends the function with nothing written.
  auto rows = standIn.database().query("SELECT cid, profile, description FROM upgrade_requests WHERE response = ?",
                                       {responseID});
  if (rows.empty()) return;
  const int64_t id = integerOf(rows[0][0]).value_or(0);
  JSON info = storedJSON(standIn, "SELECT info FROM credentials WHERE cid = ?", {id});
  if (!info.is_object() || !info["cert"].is_object()) return;
  info["trialEnabled"] = false;
  info["cert"]["certificateProfile"]["name"] = textOf(rows[0][1]).value_or("");
  info["cert"]["certificateProfile"]["description"] = textOf(rows[0][2]).value_or("");
  standIn.database().execute("UPDATE credentials SET info = ? WHERE cid = ?", {info.dump(), id});
}

/// The upgrade waits for its payment: an order to pay for the credential, and nothing issued.
Reply payFirstReply(StandIn& standIn, const Approval& approval) {
  // Closing the approval ends this upgrade attempt: the profile stays unchanged, and the same
  // identifier can no longer be confirmed.
  closeApproval(standIn, approval.responseID);
  JSON made = defaultOrder("CONFIRMED");
  const JSON entry = storedJSON(standIn, "SELECT entry FROM credentials WHERE cid = ?", {approval.target});
  // The order starts from the default one, and its names are replaced only by text found in the
  // credential's entry. The issuer is taken over only together with a subject, so the two are
  // never mixed from different sources in that way.
  if (entry.is_object() && entry.contains("subjectDN") && entry["subjectDN"].is_string()) {
    made["certificate"]["subjectDN"] = entry["subjectDN"];
    if (entry.contains("issuerDN") && entry["issuerDN"].is_string())
      made["certificate"]["issuerDN"] = entry["issuerDN"];
  }
  const std::string order = seedOrder(standIn, approval.owner, made);
  return failure(upgraded::toPay, "The upgrade waits for its payment",
                 JSON{{"orderUUID", order}, {"responseID", newUUID()}});
}

// Confirms an upgrade or a renewal with the same checks, in the same order, as approveCredential.
// They differ in what follows: this one rewrites an existing credential's info and lists no new
// one.
Reply upgradeResponse(Call& call, StandIn& standIn, const Issuer& issuer) {
  auto approval = callersApproval(standIn, call, "approve");
  if (!approval || approval->kind != "upgrade") return failure(notFound, "No upgrade waits for this answer");
  if (auto refused = signatureRefusal(standIn, *approval, call.body)) return *refused;
  if (!approval->iccid.empty() && !simPinMatches(standIn, approval->iccid, stringOr(call.body, "pkiSimPin")))
    return failure(wrongSimPin, "The SIM PIN is not correct");
  if (standIn.deviceLedger().checkDeviceOTP(approval->device, stringOr(call.body, "otp"), /*rotate=*/false) !=
      OTPCheck::ok)
    return failure(wrongCode, "The one-time code is not correct");
  // The payment question comes after all the checks but before applyUpgrade, so an unpaid upgrade
  // changes no profile and issues no certificate. The target is always digits here, since
  // upgradeOrRenew wrote it with std::to_string.
  if (switchesOf(standIn, std::stoll(approval->target)).payFirst) return payFirstReply(standIn, *approval);
  applyUpgrade(standIn, approval->responseID);
  return acceptApproval(standIn, *approval, /*spendDeviceCode=*/true, [&](JSON& members) {
    members["certificates"] = issueCertificates(standIn, issuer, *approval, call.now);
  });
}

}  // namespace

// Issues an authority's code and keeps its specification for sendActivationCode. The tables are
// prepared here as well, so the call also works before the routes have been added.
std::optional<std::string> issueCredentialCode(StandIn& standIn, const CredentialCodeSpec& spec) {
  prepareAddedCredentialTables(standIn);
  // The code is filed under the authority's own kind, but the rule is read under the bare kind, so
  // one rule governs the codes of all authorities.
  auto code = standIn.codeLedger().issueCode(spec.owner, codeKindOf(spec.authority),
                                             standIn.codeLedger().codeRule(added::codeKind));
  // When no code goes out, the function leaves before the insert, and a specification already
  // waiting is not overwritten.
  if (!code) return std::nullopt;
  standIn.database().execute("INSERT OR REPLACE INTO credential_codes (owner, authority, spec) VALUES (?, ?, ?)",
                             {spec.owner, spec.authority, specJSON(spec).dump()});
  return code;
}

// Replaces all the switches of one credential at once; a later call does not merge with an earlier
// one. They are read when an upgrade is requested, and payFirst again when it is confirmed, so
// setting that one in between still takes effect.
void setUpgradeSwitches(StandIn& standIn, int64_t credentialID, const UpgradeSwitches& switches) {
  prepareUpgradeTables(standIn);
  JSON stored{{"authorizeKey", switches.authorizeKey},
              {"payFirst", switches.payFirst},
              {"certificates", switches.certificates}};
  standIn.database().execute("INSERT OR REPLACE INTO upgrade_switches (cid, switches) VALUES (?, ?)",
                             {credentialID, stored.dump()});
}

void setUpgradeProfiles(StandIn& standIn, const JSON& profiles) {
  prepareUpgradeTables(standIn);
  // The fixed id makes every call overwrite the same row.
  standIn.database().execute("INSERT OR REPLACE INTO upgrade_profiles (id, list) VALUES (1, ?)", {profiles.dump()});
}

// Reports the newest upgrade or renewal request of a credential, confirmed or not, since the rows
// are not removed on confirmation. The path tells which of the two it was.
std::optional<UpgradeAsked> lastUpgradeAsked(StandIn& standIn, int64_t credentialID) {
  prepareUpgradeTables(standIn);
  auto rows = standIn.database().query(
      "SELECT path, profile, signing, value FROM upgrade_requests WHERE cid = ? ORDER BY rowid DESC LIMIT 1",
      {credentialID});
  if (rows.empty()) return std::nullopt;
  UpgradeAsked out;
  out.path = textOf(rows[0][0]).value_or("");
  out.certificateProfile = textOf(rows[0][1]).value_or("");
  out.signingProfile = textOf(rows[0][2]).value_or("");
  // Left as an optional: nothing means that the phone did not send the value.
  out.signingProfileValue = textOf(rows[0][3]);
  return out;
}

// Gives the name of the current profile, or empty text when the credential or its certificate data
// is missing. After applyUpgrade it is the new profile's name.
std::string credentialProfile(StandIn& standIn, int64_t credentialID) {
  JSON info = storedJSON(standIn, "SELECT info FROM credentials WHERE cid = ?", {credentialID});
  return info.is_object() && info["cert"].is_object() ? stringOr(info["cert"]["certificateProfile"], "name") : "";
}

// Sets up the tables, the code rules and the test authority first, so that they exist by the time
// a handler is called, and then registers the routes. In the schemas a trailing false marks a
// field the phone may leave out; the handlers test for such fields themselves.
void addCredentialRoutes(StandIn& standIn) {
  prepareApprovalTables(standIn);
  standIn.database().execute(
      "CREATE TABLE IF NOT EXISTS email_changes (response_id TEXT PRIMARY KEY, cid INTEGER NOT NULL, "
      "old_email TEXT NOT NULL, new_email TEXT NOT NULL, used INTEGER NOT NULL)");
  standIn.setCodeRule(kChangeEmailKind, CodeRule{"XXX-XXX", 300, 3, 60});
  prepareManagementTables(standIn);
  standIn.codeLedger().setCodeRule(kPassphraseResetKind, CodeRule{"XXX-XXX", 300, 5, 60});
  prepareAddedCredentialTables(standIn);
  const auto now = static_cast<int64_t>(standIn.now());
  // The authority's validity starts a day back and so covers the leaves, which start only an hour
  // back. The shared pointer is copied into the three handlers that issue certificates, which
  // keeps one authority alive for as long as any of them exists.
  Issuer issuer = TestCA::make("Stand-in Signing CA", now - 86400, now + 10 * 365 * 86400);
  standIn.addRoute("/credentials/approve",
                   Route{TokenForm::bearer,
                         "session",
                         Presence::optional,
                         {{"requestID", JSONType::string},
                          {"lang", JSONType::string},
                          {"otp", JSONType::string},
                          {"authSignature", JSONType::string},
                          {"assignKeySignature", JSONType::string, false},
                          {"pkiSimPin", JSONType::string, false}},
                         [issuer](Call& call, StandIn& self) { return approveCredential(call, self, issuer); }});
  standIn.addRoute(
      "/credentials/sendAuthorizeKeySignature",
      Route{TokenForm::bearer,
            "session",
            Presence::optional,
            {{"requestID", JSONType::string},
             {"lang", JSONType::string},
             {"authorizeKeySignature", JSONType::string},
             {"otp", JSONType::string},
             {"certificates", JSONType::string}},
            [issuer](Call& call, StandIn& self) { return sendAuthorizeKeySignature(call, self, issuer); }});

  const Field requestID{"requestID", JSONType::string};
  const Field lang{"lang", JSONType::string};
  const Field integerID{"credentialID", JSONType::integer};
  // Registers a route with what the session routes have in common, leaving path, fields and
  // handler to the caller. It is used only within this function, which is why capturing by
  // reference is enough.
  auto route = [&](const char* path, std::vector<Field> schema, Handler handler) {
    standIn.addRoute(path,
                     Route{TokenForm::bearer, "session", Presence::optional, std::move(schema), std::move(handler)});
  };
  route("/credentials/list", {requestID, lang, {"certInfo", JSONType::boolean}}, credentialList);
  route("/credentials/info",
        {requestID,
         {"credentialID", JSONType::string},
         lang,
         {"certificates", JSONType::string},
         {"certInfo", JSONType::string},
         {"authInfo", JSONType::string}},
        credentialInfo);
  route("/credentials/activate/request", {requestID, lang, integerID}, activateRequest);
  route("/credentials/activate/response",
        {requestID, lang, integerID, {"authSignature", JSONType::string}, {"otp", JSONType::string}}, activateResponse);
  route("/credentials/changePassphrase",
        {requestID, lang, {"oldPassphrase", JSONType::string}, {"newPassphrase", JSONType::string}, integerID},
        changePassphrase);
  // The two steps take the credential's number in different forms: decimal text in the request and
  // a JSON integer in the response. The handlers read it accordingly, so schema and handler must
  // change together.
  route("/credentials/change/request",
        {requestID, lang, {"credentialID", JSONType::string}, {"change", JSONType::object}}, changeRequest);
  route("/credentials/change/response",
        {requestID, lang, integerID, {"authSignature", JSONType::string}, {"otp", JSONType::string}}, changeResponse);
  // One schema serves both steps of the change, so each field that belongs to a single step is
  // optional here and checked in that step's handler.
  route("/credentials/changeEmail",
        {requestID,
         lang,
         {"newEmail", JSONType::string, false},
         {"otpOldEmail", JSONType::string, false},
         {"otpNewEmail", JSONType::string, false},
         {"requestType", JSONType::string},
         integerID},
        changeEmail);
  route("/credentials/resetPassphrase",
        {requestID,
         lang,
         {"requestType", JSONType::string},
         integerID,
         {"authorizeCode", JSONType::string, false},
         {"newPassphrase", JSONType::string, false}},
        resetPassphrase);
  prepareUpgradeTables(standIn);
  route("/credentials/upgrade/initialize", {requestID, lang, {"credentialID", JSONType::string}}, upgradeInitialize);
  // Shared by upgrade and renewal. The credential's number is optional at this level so that
  // upgradeOrRenew gives its own answer when it is missing.
  const std::vector<Field> asked{requestID,
                                 lang,
                                 {"credentialID", JSONType::string, false},
                                 {"certificateProfile", JSONType::string},
                                 {"signingProfile", JSONType::string},
                                 {"signingProfileValue", JSONType::string, false}};
  route("/credentials/upgrade/request", asked,
        [](Call& call, StandIn& self) { return upgradeOrRenew(call, self, /*renewal=*/false); });
  route("/credentials/renew/request", asked,
        [](Call& call, StandIn& self) { return upgradeOrRenew(call, self, /*renewal=*/true); });
  // Also the answer to a renewal, which has no response path of its own.
  route("/credentials/upgrade/response",
        {requestID,
         lang,
         {"authSignature", JSONType::string},
         {"assignKeySignature", JSONType::string, false},
         {"otp", JSONType::string},
         {"pkiSimPin", JSONType::string, false}},
        [issuer](Call& call, StandIn& self) { return upgradeResponse(call, self, issuer); });
  route("/credentials/sendActivationCode",
        {requestID,
         lang,
         {"caName", JSONType::string},
         {"activationCode", JSONType::string},
         {"iccid", JSONType::string, false}},
        sendActivationCode);
}

}  // namespace standin
