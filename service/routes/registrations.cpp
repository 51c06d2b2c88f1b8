// The photo road of registration: a registration started for a phone number and an e-mail
// address ("/registrations/initialize"), its one-time code sent again ("/registrations/reSendOTP")
// and checked ("/registrations/verify"), and the finalisation with the document's data, its
// photographs, the portrait and the hand signature ("/registrations/finalize"). No token: the
// device names itself with X-Client-UUID, and each call carries the "responseID" of the one
// before as its "requestID".

#include "service/routes/Registrations.h"

#include "service/CodeLedger.h"
#include "service/Database.h"
#include "service/DeviceCrypto.h"
#include "service/OwnerLedger.h"
#include "service/StandInServer.h"
#include "service/routes/Approvals.h"
#include "service/routes/Challenges.h"
#include "service/routes/Owners.h"
#include "service/routes/Routes.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <set>
#include <variant>

namespace standin {
namespace {

// True for an empty text, so callers check the length first. The unsigned parameter matters:
// std::isdigit is undefined for negative values, which a plain char may hold.
bool allDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The service's codes.
constexpr int kWrongCode = 1004;
constexpr int kResendTooEarly = 3251;
// The stand-in's own codes where the service's list names none.
constexpr int kUnknownRegistration = 3921;
constexpr int kCodesLocked = 3922;
constexpr int kCodeGone = 3923;  // expired, or none was sent

// Told to the device in verify's refusal as "tempLockoutDuration". Changing it changes only that
// number, not when the code ledger accepts codes again.
constexpr int64_t kLockoutSeconds = 300;

/// A registration as far as it came: "code" while its code waits, "verified" once the code was
/// accepted, "done" once finalised. `id` is the "responseID" the next call must carry.
struct Registration {
  // Replaced each time a code is sent again and once more when the code is accepted, so an earlier
  // "responseID" no longer finds the registration.
  std::string id;
  // Also the name the code ledger files the code under, so the code belongs to the number and not
  // to this registration alone.
  std::string msisdn;
  // Taken as the caller gave it. When not empty, it is where the initial password goes.
  std::string email;
  // The X-Client-UUID that started the registration; later calls must send the same one.
  std::string client;
  std::string stage;
};

void prepareRegistrationTables(StandIn& standIn) {
  Database& db = standIn.database();
  db.execute(
      "CREATE TABLE IF NOT EXISTS registrations (id TEXT PRIMARY KEY, msisdn TEXT, email TEXT, client TEXT,"
      " stage TEXT)");
  // Named settings, one row each. registerNewOwner reads this table, so it must exist before any
  // owner is registered.
  db.execute("CREATE TABLE IF NOT EXISTS registration_settings (name TEXT PRIMARY KEY, value INTEGER)");
}

std::optional<Registration> findRegistration(StandIn& standIn, const std::string& id) {
  // The column order must follow the order of Registration's fields, since the result below is
  // filled by position.
  auto rows = standIn.database().query("SELECT id, msisdn, email, client, stage FROM registrations WHERE id = ?", {id});
  if (rows.empty()) return std::nullopt;
  return Registration{textOf(rows[0][0]).value_or(""), textOf(rows[0][1]).value_or(""), textOf(rows[0][2]).value_or(""),
                      textOf(rows[0][3]).value_or(""), textOf(rows[0][4]).value_or("")};
}

// The header is looked up in lower case. A missing one gives an empty text, which matches no
// stored registration, because initialize refuses an empty client.
std::string clientHeader(const Call& call) {
  auto found = call.headers.find("x-client-uuid");
  return found == call.headers.end() ? std::string() : found->second;
}

/// The registration the body's "requestID" names, at `stage` and from the device that started
/// it; else the refusal.
std::variant<Registration, Reply> currentRegistration(StandIn& standIn, const Call& call, const std::string& stage) {
  // An unknown identifier, a call out of turn and another device all get the same reply. After
  // verify, for example, a resend fails here because the stage is no longer "code".
  auto found = findRegistration(standIn, stringOr(call.body, "requestID"));
  if (!found || found->stage != stage || found->client != clientHeader(call))
    return failure(kUnknownRegistration, "The registration was not found");
  return *found;
}

/// A fresh code to the registration's phone, answered with its format and the "responseID" the
/// next call carries; 3251 with the seconds left while the last one's resend delay runs.
Reply sendCode(StandIn& standIn, Registration registration, const std::optional<std::string>& replacing) {
  // Read on each call, so a rule changed while the service runs applies to the next code sent.
  const CodeRule rule = standIn.codeLedger().codeRule(kRegistrationCodeKind);
  double wait = 0;
  // The code is issued before the table is touched. When the delay refuses it, the registration
  // keeps its identifier and the device can try again with the same "requestID". The wait is
  // rounded up, so 12.3 seconds are told as 13 and the device does not come back too early.
  if (!standIn.codeLedger().issueCode(registration.msisdn, kRegistrationCodeKind, rule, &wait))
    return failure(kResendTooEarly, "A code was sent a moment ago",
                   JSON{{"nextOtpDelay", static_cast<int64_t>(std::ceil(wait))}});
  const std::string id = newUUID();
  Database& db = standIn.database();
  // A resend moves the existing row to the new identifier and leaves its stage alone; a first code
  // creates the row at stage "code".
  if (replacing)
    db.execute("UPDATE registrations SET id = ? WHERE id = ?", {id, *replacing});
  else
    db.execute("INSERT INTO registrations (id, msisdn, email, client, stage) VALUES (?, ?, ?, ?, 'code')",
               {id, registration.msisdn, registration.email, registration.client});
  JSON members = codeFormatMembers(rule);
  members["responseID"] = id;
  return success(std::move(members));
}

Reply initialize(Call& call, StandIn& standIn) {
  if (!hasOneLeadingBlank(call.body))
    return failure(9400, "requestID is the request identifier after one blank", {}, 400);
  const std::string client = clientHeader(call);
  // The device names itself twice, in the header and within "requestID", and both must agree. This
  // value is stored and compared on every later call, so an empty one must not get through.
  if (call.vendorID.empty() || client != call.vendorID)
    return failure(9400, "X-Client-UUID is not the vendor identifier of requestID", {}, 400);
  const std::string number = stringOr(call.body, "msisdn");
  // Eleven characters in all: the prefix 84 and nine digits. A number written with a leading "+"
  // has twelve, and one with 0 in place of 84 has ten, so both are refused.
  if (number.size() != 11 || !number.starts_with("84") || !allDigits(number))
    return failure(9400, "msisdn is 84 and nine digits", {}, 400);
  // The identifier stays empty because sendCode makes it. No replaced identifier is passed, so a
  // new row is inserted.
  return sendCode(standIn, Registration{"", number, stringOr(call.body, "email"), client, "code"}, std::nullopt);
}

Reply resendCode(Call& call, StandIn& standIn) {
  auto found = currentRegistration(standIn, call, "code");
  if (auto* refused = std::get_if<Reply>(&found)) return *refused;
  const Registration registration = std::get<Registration>(found);
  // Passing the current identifier makes sendCode update this row instead of inserting a second
  // registration.
  return sendCode(standIn, registration, registration.id);
}

Reply verify(Call& call, StandIn& standIn) {
  auto found = currentRegistration(standIn, call, "code");
  if (auto* refused = std::get_if<Reply>(&found)) return *refused;
  const Registration registration = std::get<Registration>(found);
  CodeVerdict verdict = standIn.codeLedger().checkCode(registration.msisdn, kRegistrationCodeKind,
                                                       stringOr(call.body, "otp"), /*strict=*/true);
  // Only an accepted code leaves the switch; each other result returns. A refusal does not touch
  // the row, so after a wrong code the device may try again with the same "requestID", or ask for
  // a new code.
  switch (verdict.result) {
    case CodeCheck::ok: break;
    case CodeCheck::wrong:
      return failure(kWrongCode, "The code is not correct", JSON{{"remainingCounter", verdict.remaining}});
    case CodeCheck::exhausted:
      return failure(kCodesLocked, "Too many wrong codes", JSON{{"tempLockoutDuration", kLockoutSeconds}});
    case CodeCheck::expired:
    case CodeCheck::none: return failure(kCodeGone, "The code is no longer valid");
  }
  // Identifier and stage change in one statement. From here on only finalize accepts the
  // registration, and only under the new identifier.
  const std::string id = newUUID();
  standIn.database().execute("UPDATE registrations SET id = ?, stage = 'verified' WHERE id = ?", {id, registration.id});
  return success(JSON{{"responseID", id}});
}

// The form is checked first, then the calendar: 2024-02-29 passes, while 2023-02-29 and 2024-13-01
// have the right form and fail at ok().
bool isDay(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  const std::string year = text.substr(0, 4), month = text.substr(5, 2), dayOfMonth = text.substr(8, 2);
  // Must come before the conversions: std::stoi throws on text without a number and would accept a
  // sign or a blank in front.
  if (!allDigits(year) || !allDigits(month) || !allDigits(dayOfMonth)) return false;
  const std::chrono::year_month_day day{std::chrono::year(std::stoi(year)),
                                        std::chrono::month(static_cast<unsigned>(std::stoi(month))),
                                        std::chrono::day(static_cast<unsigned>(std::stoi(dayOfMonth)))};
  return day.ok();
}

/// Base64 of JPEG bytes: its start and end markers (no JPEG decoder is linked here).
bool isJPEGPicture(const std::string& text) {
  // Four bytes are the least that hold both markers without overlap, and the size test has to come
  // first because the indexes below count from the end. Bytes after the end marker make the
  // picture fail.
  auto bytes = unbase64(text);
  return bytes && bytes->size() >= 4 && (*bytes)[0] == 0xFF && (*bytes)[1] == 0xD8 &&
         (*bytes)[bytes->size() - 2] == 0xFF && bytes->back() == 0xD9;
}

/// The "identificationType" an owner of a registered document has.
std::string identificationTypeOf(const std::string& documentType) {
  // Covers three of the five types finalizeProblem lets through; "BUDGET-CODE" and "TAX-CODE" have
  // no name here and fall to the last return.
  if (documentType == "PERSONAL-ID") return "IDENTITYCARD";
  if (documentType == "PASSPORT-ID") return "PASSPORT";
  if (documentType == "CITIZEN-IDENTITY-CARD") return "CITIZENCARD";
  return "";
}

/// What is wrong with the finalisation's values, or nothing.
std::optional<std::string> finalizeProblem(const JSON& body) {
  // Reports the first problem found, so the order of the checks decides which message a caller
  // with several mistakes sees.
  static const std::set<std::string> documentTypes{"PERSONAL-ID", "PASSPORT-ID", "CITIZEN-IDENTITY-CARD", "BUDGET-CODE",
                                                   "TAX-CODE"};
  const std::string type = stringOr(body, "documentType");
  if (!documentTypes.count(type)) return "documentType is not a document type";
  if (!isDay(stringOr(body, "dateOfBirth"))) return "dateOfBirth is not a yyyy-MM-dd date";
  if (!isJPEGPicture(stringOr(body, "documentFront"))) return "documentFront is not a JPEG picture";
  if (!isJPEGPicture(stringOr(body, "picture"))) return "picture is not a JPEG picture";
  const bool passport = type == "PASSPORT-ID";
  // The two sides are equal in exactly the two bad cases: a passport with a back side, and another
  // document without one. Past this line, any document but a passport has the member, and the next
  // check can look at its content.
  if (passport == body.contains("documentBack")) return "documentBack goes with every document but a passport";
  if (!passport && !isJPEGPicture(stringOr(body, "documentBack"))) return "documentBack is not a JPEG picture";
  // Optional, but once present it must decode as a picture; an empty text is refused and not taken
  // as left out.
  if (body.contains("handSignature") && !isPNGPicture(stringOr(body, "handSignature")))
    return "handSignature is not a PNG picture";
  if (body.contains("gender")) {
    const std::string gender = stringOr(body, "gender");
    if (gender != "MALE" && gender != "FEMALE" && gender != "OTHER") return "gender is MALE, FEMALE or OTHER";
  }
  return std::nullopt;
}

Reply finalize(Call& call, StandIn& standIn) {
  auto found = currentRegistration(standIn, call, "verified");
  if (auto* refused = std::get_if<Reply>(&found)) return *refused;
  const Registration registration = std::get<Registration>(found);
  // Refused values leave the stage at "verified", so the device can correct them and call again
  // with the same "requestID" and no new code.
  if (auto problem = finalizeProblem(call.body)) return failure(9400, *problem, {}, 400);
  // Only these six values go into the owner's record. The telephone number and e-mail address come
  // from the registration and not from this call, so the number is the one whose code was checked.
  Reply reply =
      registerNewOwner(standIn, RegisteredOwner{stringOr(call.body, "username"),
                                                identificationTypeOf(stringOr(call.body, "documentType")),
                                                stringOr(call.body, "documentNumber"), stringOr(call.body, "fullname"),
                                                registration.msisdn, registration.email});
  // A reply without an "error" member reads as -1 and does not close the registration.
  const int64_t code = integerOr(reply.body, "error", -1);
  // In both cases the owner now exists: 0 is a plain success, 3249 an owner who waits for review.
  // Other refusals, such as 1032 for a taken user name, keep the registration open for another
  // try.
  if (code == 0 || code == 3249)
    standIn.database().execute("UPDATE registrations SET stage = 'done' WHERE id = ?", {registration.id});
  return reply;
}

// Cairo's read callback. It must deliver exactly `length` bytes or report an error, so a picture
// cut short ends as a failed read and never as a read past the buffer. The closure is the unread
// rest, moved on after each call.
cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* rest = static_cast<std::pair<const unsigned char*, size_t>*>(closure);
  if (rest->second < length) return CAIRO_STATUS_READ_ERROR;
  std::copy(rest->first, rest->first + length, data);
  rest->first += length;
  rest->second -= length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Decodes the picture in full, unlike the JPEG check, which looks at the markers only.
bool isPNGPicture(const std::string& text) {
  auto bytes = unbase64(text);
  if (!bytes || bytes->empty()) return false;
  std::pair<const unsigned char*, size_t> rest{bytes->data(), bytes->size()};
  // Cairo returns a surface object even on failure, with the error as its status. That is why the
  // status is asked first and the surface is destroyed on either outcome. `bytes` and `rest` must
  // live until this call returns.
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readBytes, &rest);
  const bool read = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
                    cairo_image_surface_get_width(surface) > 0 && cairo_image_surface_get_height(surface) > 0;
  cairo_surface_destroy(surface);
  return read;
}

// Replaces the one stored row, so the last call counts. It affects owners registered afterwards;
// the state of existing ones is not touched.
void setRegistrationsHeldForReview(StandIn& standIn, bool held) {
  standIn.database().execute("INSERT OR REPLACE INTO registration_settings (name, value) VALUES ('heldForReview', ?)",
                             {static_cast<int64_t>(held)});
}

// Creates the owner with a generated password and sends that password through the code ledger's
// outbox; the reply does not carry it. The review setting decides the owner's first state and the
// reply code.
Reply registerNewOwner(StandIn& standIn, const RegisteredOwner& owner) {
  Database& db = standIn.database();
  if (owner.username.empty()) return failure(9400, "username is empty", {}, 400);
  // Without a stored setting, registrations are not held.
  auto held = db.query("SELECT value FROM registration_settings WHERE name = 'heldForReview'");
  const bool review = !held.empty() && integerOf(held[0][0]).value_or(0) != 0;
  const std::string password = newToken().substr(0, 16);
  {
    // Held from the look-up to the last change, so two registrations of one user name cannot both
    // find it free, and a held owner is not seen by another holder of the lock before its state is
    // "PENDING".
    std::lock_guard lock(db.mutex());
    // The name of a deleted owner may be taken again.
    if (auto taken = findOwner(standIn, owner.username); taken && taken->state != "DELETED")
      return failure(1032, "The user name is already taken");
    standIn.ownerLedger().seedOwner(OwnerSeed{owner.username, password, "", "", false,
                                              JSON{{"fullName", owner.fullName},
                                                   {"identificationType", owner.identificationType},
                                                   {"identification", owner.identification},
                                                   {"msisdn", owner.msisdn},
                                                   {"email", owner.email}}});
    if (review) standIn.ownerLedger().setOwnerState(owner.username, "PENDING");
  }
  // Sent for a held registration too, and after the lock is released. Without an e-mail address
  // the telephone number is the recipient.
  standIn.codeLedger().deliver(
      OutboxItem{owner.email.empty() ? owner.msisdn : owner.email, kInitialPasswordKind, password, "", standIn.now()});
  // Has the form of a failure although the owner was created; finalize therefore counts this code
  // as done.
  if (review) return failure(3249, "The registration waits for the operator's review");
  return success();
}

void addRegistrationRoutes(StandIn& standIn) {
  prepareOwnerTables(standIn);
  prepareRegistrationTables(standIn);
  // Must be set before the first code is sent, since sendCode asks the ledger for this rule and
  // shows its format to the device.
  standIn.codeLedger().setCodeRule(kRegistrationCodeKind, CodeRule{"XXX-XXX", 300, 5, 60});
  const Field requestID{"requestID", JSONType::string}, lang{"lang", JSONType::string};
  // Shared by the four paths, none of which takes a token: what ties the calls together is the
  // identifier, the stage and the client header checked in currentRegistration.
  auto route = [](std::vector<Field> schema, Handler handler) {
    return Route{TokenForm::none, "", Presence::present, std::move(schema), std::move(handler)};
  };
  standIn.addRoute("/registrations/initialize",
                   route({requestID, lang, {"email", JSONType::string}, {"msisdn", JSONType::string}}, initialize));
  standIn.addRoute("/registrations/reSendOTP", route({requestID, lang}, resendCode));
  standIn.addRoute("/registrations/verify", route({requestID, lang, {"otp", JSONType::string}}, verify));
  // The members marked false may be left out. "documentBack" is among them because whether it is
  // needed depends on the document type, which a schema cannot say; finalizeProblem decides it.
  standIn.addRoute("/registrations/finalize", route({requestID,
                                                     lang,
                                                     {"username", JSONType::string},
                                                     {"fullname", JSONType::string},
                                                     {"dateOfBirth", JSONType::string},
                                                     {"documentNumber", JSONType::string},
                                                     {"documentType", JSONType::string},
                                                     {"documentFront", JSONType::string},
                                                     {"documentBack", JSONType::string, false},
                                                     {"picture", JSONType::string},
                                                     {"gender", JSONType::string, false},
                                                     {"nationality", JSONType::string},
                                                     {"placeOfOrigin", JSONType::string, false},
                                                     {"placeOfResidence", JSONType::string},
                                                     {"address", JSONType::string, false},
                                                     {"ethnic", JSONType::string, false},
                                                     {"religion", JSONType::string, false},
                                                     {"registerTrialCert", JSONType::boolean},
                                                     {"handSignature", JSONType::string, false}},
                                                    finalize));
}

}  // namespace standin
