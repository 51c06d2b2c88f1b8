// The seeding verbs of the control port: an owner's credentials, an authority's activation code,
// the catalogues (authorities, certificate and signing profiles), how a renewal is answered, the
// payment providers, a PKI SIM bound to an owner, activity history records, and an owner read
// back. Each writes through the test API of the area that keeps the state, so what a verb seeds
// is what the service's paths serve.

#include "service/ControlSeeds.h"

#include "service/DeviceCrypto.h"
#include "service/StandInServer.h"
#include "service/TestCA.h"
#include "service/routes/Approvals.h"
#include "service/routes/History.h"
#include "service/routes/Orders.h"
#include "service/routes/Owners.h"
#include "service/routes/PkiSimState.h"

#include <httplib.h>

#include <algorithm>
#include <functional>
#include <variant>

namespace standin {
namespace {

// What a verb hands back: an HTTP status and a JSON body. The verbs return it by value and don't
// touch the HTTP response, so the sender in addSeedVerbs is the one place that writes to the wire.
struct Answer {
  int status = 200;
  JSON body;
};

// A refusal carries "ok": false and the reason under "error". The verbs return it before they call
// a setter, so a refused request leaves the seeded state as it was.
Answer refused(int status, const std::string& why) { return Answer{status, JSON{{"ok", false}, {"error", why}}}; }
// Adds "ok": true to the members the verb wants to give, so a verb with nothing to report calls it
// bare and answers just {"ok": true}.
Answer accepted(JSON members = JSON::object()) {
  members["ok"] = true;
  return Answer{200, std::move(members)};
}

using Names = std::vector<std::pair<std::string, std::string>>;

// Strips spaces and tabs from both ends and leaves inner ones. In "  CN " the first kept index is
// 2 and the last is 3, so the length is 3 - 2 + 1 = 2. A blank text has no kept index and must
// return early.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

/// "CN=Nguyen Van An,OU=Personal,C=VN" in its order; "\," is a comma inside a value. Nothing
/// for a part without "attribute=value".
std::optional<Names> namesOfDN(const std::string& text) {
  Names out;
  std::string part;
  // Closes the part gathered so far: splits it at its first '=', so a value may hold further '='
  // signs, and trims both sides. False when the '=' is missing or either side is blank; only a
  // success clears the part for the next one.
  auto take = [&]() {
    const auto equals = part.find('=');
    if (equals == std::string::npos) return false;
    const std::string attribute = trimmed(part.substr(0, equals)), value = trimmed(part.substr(equals + 1));
    if (attribute.empty() || value.empty()) return false;
    out.emplace_back(attribute, value);
    part.clear();
    return true;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash makes the next character literal, whichever it is, by stepping over it:
    // "CN=A\,B,C=VN" gives CN "A,B" and C "VN". A backslash at the very end has nothing to escape
    // and is kept as text.
    if (text[i] == '\\' && i + 1 < text.size()) {
      part.push_back(text[++i]);
    } else if (text[i] == ',') {
      if (!take()) return std::nullopt;
    } else {
      part.push_back(text[i]);
    }
  }
  // The last part has no comma after it, so it is taken here. This is also why an empty text and
  // one with a trailing comma are refused: the part left over has no '='.
  if (!take()) return std::nullopt;
  return out;
}

/// The names as the credential replies write a name: {attribute: [values]}.
JSON namesObject(const Names& names) {
  JSON out = JSON::object();
  // A first use of an attribute creates a null, which push_back turns into an array, so a repeated
  // attribute gathers its values in order: "OU=A,OU=B" becomes {"OU": ["A", "B"]}.
  for (const auto& [attribute, value] : names) out[attribute].push_back(value);
  return out;
}

// The first value under exactly this attribute, matching case. An empty result means it is absent,
// since namesOfDN lets no empty value through.
std::string valueOf(const Names& names, const std::string& attribute) {
  for (const auto& [name, value] : names)
    if (name == attribute) return value;
  return "";
}

/// Why `body[key]`, when present, is not of the kind `check` accepts; nothing when it is.
std::optional<std::string> wrongMember(const JSON& body, const char* key, bool (JSON::*check)() const,
                                       const char* kind) {
  auto found = body.find(key);
  // An absent member passes, as the verbs treat it as optional and fall back to a default. An
  // explicit null counts as present and is refused, as none of the checks used here accepts it.
  if (found == body.end() || ((*found).*check)()) return std::nullopt;
  return std::string(key) + " must be " + kind;
}

// Checks the members by kind and gives the first complaint only, texts first, then integers,
// booleans and objects. Texts bring their own wording, so that a DN can be asked for as "a DN
// text". A member that is not listed goes unchecked.
std::optional<std::string> wrongMembers(const JSON& body,
                                        std::initializer_list<std::pair<const char*, const char*>> texts,
                                        std::initializer_list<const char*> integers = {},
                                        std::initializer_list<const char*> booleans = {},
                                        std::initializer_list<const char*> objects = {}) {
  for (auto [key, kind] : texts)
    if (auto why = wrongMember(body, key, &JSON::is_string, kind)) return why;
  for (auto key : integers)
    if (auto why = wrongMember(body, key, &JSON::is_number_integer, "a whole number")) return why;
  for (auto key : booleans)
    if (auto why = wrongMember(body, key, &JSON::is_boolean, "true or false")) return why;
  for (auto key : objects)
    if (auto why = wrongMember(body, key, &JSON::is_object, "an object")) return why;
  return std::nullopt;
}

/// The owner the body names, known to the service.
std::variant<Owner, Answer> namedOwner(StandIn& service, const JSON& body) {
  // Callers test the result for an Answer first and pass it on unchanged: 400 when no owner is
  // named, 404 when the name is unknown. After that test std::get<Owner> cannot throw.
  const std::string username = stringOr(body, "owner");
  if (username.empty()) return refused(400, "owner expected");
  auto owner = findOwner(service, username);
  if (!owner) return refused(404, "no owner " + username);
  return *owner;
}

// POST /credentials
Answer seedCredentialVerb(StandIn& service, const JSON& body) {
  if (!body.is_object()) return refused(400, "an object expected");
  auto owner = namedOwner(service, body);
  if (auto* answer = std::get_if<Answer>(&owner)) return *answer;
  if (auto why =
          wrongMembers(body,
                       {{"status", "a text"},
                        {"authMode", "a text"},
                        {"subject", "a DN text"},
                        {"issuer", "a DN text"},
                        {"email", "a text"},
                        {"phone", "a text"},
                        {"passphrase", "a text"},
                        {"iccid", "a text"}},
                       {"validTo", "validDays", "SCAL", "multisign"}, {"trialEnabled"}, {"profile", "authority"}))
    return refused(400, *why);
  // The seed starts with its own defaults, and most members are read with the current value as the
  // fallback, so a body with only "owner" yields the default credential.
  CredentialSeed seed;
  seed.owner = std::get<Owner>(owner).username;
  seed.status = stringOr(body, "status", seed.status);
  seed.authMode = stringOr(body, "authMode", seed.authMode);
  if (body.contains("kakChanged")) seed.kakChanged = body["kakChanged"];
  if (body.contains("subject")) {
    // The parsed names and the DN text are both kept: the names for structured use, the text
    // exactly as it was sent, with its own spacing and escapes.
    auto names = namesOfDN(body["subject"]);
    if (!names) return refused(400, "subject: attribute=value parts, comma separated");
    seed.subject = *names;
    seed.subjectDN = body["subject"].get<std::string>();
  }
  if (body.contains("issuer")) {
    auto names = namesOfDN(body["issuer"]);
    if (!names) return refused(400, "issuer: attribute=value parts, comma separated");
    seed.issuerDN = body["issuer"].get<std::string>();
    // The issuer's display name is its CN. An issuer without one, such as "O=Demo,C=VN", is called
    // by its whole DN text instead.
    seed.issuerName = valueOf(*names, "CN").empty() ? *seed.issuerDN : valueOf(*names, "CN");
  }
  const auto now = static_cast<int64_t>(service.now());
  // Days count from the service's clock, so 30 gives now + 2592000. The result is then the
  // fallback for "validTo", which means that an explicit "validTo" wins when both are given.
  if (body.contains("validDays")) seed.validTo = now + integerOr(body, "validDays", 0) * 86400;
  seed.validTo = integerOr(body, "validTo", seed.validTo);
  // An end up to a day in the past is let through, which allows an already expired credential:
  // "validDays" 0 ends now and passes, while -1 lands exactly on the limit and is refused. Zero
  // skips the check.
  if (seed.validTo != 0 && seed.validTo <= now - 86400) return refused(400, "the validity ends before it begins");
  seed.scal = integerOr(body, "SCAL", seed.scal);
  if (seed.scal != 1 && seed.scal != 2) return refused(400, "SCAL is 1 or 2");
  seed.multisign = integerOr(body, "multisign", seed.multisign);
  if (seed.multisign < 1) return refused(400, "multisign is 1 or more");
  seed.email = stringOr(body, "email");
  seed.phone = stringOr(body, "phone");
  seed.passphrase = stringOr(body, "passphrase", seed.passphrase);
  seed.iccid = stringOr(body, "iccid");
  seed.trialEnabled = boolOr(body, "trialEnabled", false);
  // An absent object is read as an empty one, so the lookups below need no special case and keep
  // the seed's defaults. wrongMembers has already refused a "profile" or "authority" of another
  // type.
  const JSON profile = body.value("profile", JSON::object());
  seed.profileName = stringOr(profile, "name", seed.profileName);
  seed.profileDescription = stringOr(profile, "description", seed.profileDescription);
  seed.profileType = stringOr(profile, "type", seed.profileType);
  const JSON authority = body.value("authority", JSON::object());
  seed.authorityName = stringOr(authority, "name", seed.authorityName);
  seed.authorityDescription = stringOr(authority, "description", seed.authorityDescription);
  return accepted(JSON{{"credentialID", seedCredential(service, seed)}});
}

// POST /credentials/code
Answer credentialCodeVerb(StandIn& service, const JSON& body) {
  if (!body.is_object()) return refused(400, "an object expected");
  auto owner = namedOwner(service, body);
  if (auto* answer = std::get_if<Answer>(&owner)) return *answer;
  if (auto why = wrongMembers(body,
                              {{"authority", "a text"},
                               {"iccid", "a text"},
                               {"subject", "a DN text"},
                               {"issuer", "a DN text"},
                               {"email", "a text"}},
                              {"certificates", "duration"}, {"authorizeKey"}, {"profile"}))
    return refused(400, *why);
  // As with a credential seed, the spec's own defaults stand for what the body leaves out.
  CredentialCodeSpec spec;
  spec.owner = std::get<Owner>(owner).username;
  spec.authority = stringOr(body, "authority", spec.authority);
  spec.iccid = stringOr(body, "iccid");
  spec.authorizeKey = boolOr(body, "authorizeKey", false);
  spec.certificates = static_cast<int>(integerOr(body, "certificates", spec.certificates));
  spec.duration = integerOr(body, "duration", spec.duration);
  if (spec.certificates < 1 || spec.duration < 1) return refused(400, "certificates and duration are 1 or more");
  // Both DNs go through the same parsing; each key is paired with a pointer to the spec member it
  // fills. A key that is absent leaves that member untouched.
  for (auto [key, names] : {std::pair{"subject", &spec.subject}, std::pair{"issuer", &spec.issuer}}) {
    if (!body.contains(key)) continue;
    auto parsed = namesOfDN(body[key]);
    if (!parsed) return refused(400, std::string(key) + ": attribute=value parts, comma separated");
    *names = namesObject(*parsed);
  }
  // The one address is wrapped in a list, giving {"emails": ["..."]}. Without "email" the spec
  // keeps its own value.
  if (body.contains("email")) spec.subjectAlternativeName = JSON{{"emails", JSON::array({body["email"]})}};
  const JSON profile = body.value("profile", JSON::object());
  spec.profileName = stringOr(profile, "name", spec.profileName);
  spec.profileDescription = stringOr(profile, "description", spec.profileDescription);
  auto code = issueCredentialCode(service, spec);
  // By now the input has passed its checks, so an empty result is a conflict with an earlier code
  // rather than a bad request, hence 409 and the advice to retry.
  if (!code) return refused(409, "a code of this authority was sent a moment ago; try again in a minute");
  return accepted(JSON{{"activationCode", *code}});
}

// POST /authorities
Answer authoritiesVerb(StandIn& service, const JSON& body) {
  // The order of the tests matters: a const JSON may be indexed only with a key it has, so
  // contains must come before body["authorities"].
  if (!body.is_object() || !body.contains("authorities") || !body["authorities"].is_array())
    return refused(400, "authorities: a list expected");
  // The whole list is checked before any of it is stored, so one nameless entry refuses it all. An
  // empty list passes.
  for (const auto& authority : body["authorities"])
    if (!authority.is_object() || stringOr(authority, "name").empty())
      return refused(400, "each authority is an object with a name");
  setCertificateAuthorities(service, body["authorities"]);
  return accepted();
}

// POST /catalogues
Answer catalogueVerb(StandIn& service, const JSON& body) {
  if (!body.is_object()) return refused(400, "an object expected");
  // Only "certificateProfiles" is checked here, because the loop below walks it as an object.
  // "signingProfiles" must be a list, which profileList checks.
  if (auto why = wrongMembers(body, {}, {}, {}, {"certificateProfiles"})) return refused(400, *why);
  auto profileList = [](const JSON& list) {
    if (!list.is_array()) return false;
    for (const auto& profile : list)
      if (!profile.is_object() || stringOr(profile, "name").empty()) return false;
    return true;
  };
  if (body.contains("signingProfiles") && !profileList(body["signingProfiles"]))
    return refused(400, "signingProfiles: a list of objects with a name");
  // A named copy is needed: items() refers to the object it walks and doesn't keep it alive, and
  // both loops below use it.
  const JSON byAuthority = body.value("certificateProfiles", JSON::object());
  for (const auto& [authority, profiles] : byAuthority.items())
    if (!profileList(profiles))
      return refused(400, "certificateProfiles of " + authority + ": a list of objects with a name");
  // A body that would change nothing is refused, and an empty "certificateProfiles" object counts
  // as nothing. An empty "signingProfiles" list is still a request and goes through.
  if (!body.contains("signingProfiles") && byAuthority.empty())
    return refused(400, "signingProfiles or certificateProfiles expected");
  // The writes wait until both catalogues have passed, so a fault in one can't leave the other
  // half applied.
  if (body.contains("signingProfiles")) setSigningProfiles(service, body["signingProfiles"]);
  for (const auto& [authority, profiles] : byAuthority.items()) setCertificateProfiles(service, authority, profiles);
  return accepted();
}

// POST /renewals
Answer renewalVerb(StandIn& service, const JSON& body) {
  if (!body.is_object() || !body.contains("credentialID") || !body["credentialID"].is_number_integer())
    return refused(400, "credentialID expected");
  if (auto why = wrongMembers(body, {}, {"certificates"}, {"payFirst", "authorizeKey"})) return refused(400, *why);
  const int64_t id = body["credentialID"];
  if (!credentialKakChanged(service, id)) return refused(404, "no credential " + std::to_string(id));
  // A full set of switches is handed over on each call, and what the body omits gets the default
  // written here, not the value of an earlier call. {"credentialID": 7, "certificates": 2} means
  // payFirst true, authorizeKey false and two certificates.
  UpgradeSwitches switches;
  switches.payFirst = boolOr(body, "payFirst", true);
  switches.authorizeKey = boolOr(body, "authorizeKey", false);
  switches.certificates = static_cast<int>(integerOr(body, "certificates", 1));
  if (switches.certificates < 1) return refused(400, "certificates is 1 or more");
  setUpgradeSwitches(service, id, switches);
  return accepted();
}

// POST /payment-providers
Answer paymentProvidersVerb(StandIn& service, const JSON& body) {
  if (!body.is_object() || !body.contains("providers") || !body["providers"].is_array())
    return refused(400, "providers: a list expected");
  // A provider needs the "name" key, and the walk over its members then requires a text for that
  // and every other one, so numbers, nulls and nested objects are refused.
  for (const auto& provider : body["providers"]) {
    if (!provider.is_object() || !provider.contains("name"))
      return refused(400, "each provider is an object with a name");
    for (const auto& [key, value] : provider.items())
      if (!value.is_string()) return refused(400, "provider " + key + " must be a text");
  }
  setPaymentProviders(service, body["providers"]);
  return accepted();
}

// True for an empty text as well, so callers test the length alongside it. The plain range test
// accepts ASCII digits only, whatever the locale.
bool allDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// Certificates of a SIM authority of its own for `subjects`, as Base64 of their DER.
std::optional<std::vector<std::string>> simCertificates(StandIn& service, const JSON& subjects) {
  const auto now = static_cast<int64_t>(service.now());
  // The authority is made anew on each call, so certificates from two calls share an issuer name
  // but not an issuer key. Its validity, from a day ago to 3650 days ahead, encloses that of the
  // leaves below, an hour ago to 365 days ahead.
  auto authority = TestCA::make("Demo PKI SIM CA", now - 86400, now + 10 * 365 * 86400);
  std::vector<std::string> out;
  for (const auto& subject : subjects) {
    // An entry that is not a text is treated like an unreadable DN, and either one fails the whole
    // list: the caller gets all the certificates asked for or none.
    auto names = subject.is_string() ? namesOfDN(subject.get<std::string>()) : std::nullopt;
    if (!names || !authority) return std::nullopt;
    LeafRequest leaf;
    leaf.subject = *names;
    // These are personal certificates for client login and mail, so host names and addresses that
    // the request might start with are dropped.
    leaf.dnsNames.clear();
    leaf.ipAddresses.clear();
    leaf.notBefore = now - 3600;
    leaf.notAfter = now + 365 * 86400;
    leaf.extendedKeyUsage = "clientAuth,emailProtection";
    auto issued = authority->issue(leaf);
    if (!issued) return std::nullopt;
    out.push_back(base64(issued->der()));
  }
  return out;
}

// POST /sims
Answer simVerb(StandIn& service, const JSON& body) {
  if (!body.is_object()) return refused(400, "an object expected");
  if (auto why =
          wrongMembers(body, {{"owner", "a text"}, {"msisdn", "a text"}, {"pin", "a text"}, {"iccid", "a text"}}))
    return refused(400, *why);
  // Stays empty when the body names no certificates, which later means "keep what the SIM has"
  // rather than "clear them".
  std::optional<std::vector<std::string>> certificates;
  if (body.contains("certificates")) {
    // The certificates are minted inside the condition, as its last test, so simCertificates runs
    // only on a list with at least one entry.
    if (!body["certificates"].is_array() || body["certificates"].empty() ||
        !(certificates = simCertificates(service, body["certificates"])))
      return refused(400, "certificates: a list of subject DN texts");
  }
  const std::string iccid = stringOr(body, "iccid");
  // Presence is tested apart from the text: an absent ICCID is fine and leaves the choice to the
  // steps below, but an empty one that was sent is refused for its length.
  if (body.contains("iccid") && (iccid.size() < 18 || iccid.size() > 20 || !allDigits(iccid)))
    return refused(400, "iccid is 18 to 20 digits");
  const std::string msisdn = stringOr(body, "msisdn");
  // Eleven characters in all; rfind with position 0 serves as a prefix test. An absent number
  // reads as an empty text and fails on length, so "msisdn" is in effect required.
  if (msisdn.size() != 11 || msisdn.rfind("84", 0) != 0 || !allDigits(msisdn))
    return refused(400, "msisdn is 84 and nine digits");
  // The PIN is checked even when no owner is named, though it is used only for the binding at the
  // end.
  const std::string pin = stringOr(body, "pin", "12345678");
  if (pin.size() != 8 || !allDigits(pin)) return refused(400, "pin is eight digits");
  std::string username;
  // Without "owner" the SIM isn't bound by this call. An "owner" that is present but empty is an
  // error, reported by namedOwner.
  if (body.contains("owner")) {
    auto owner = namedOwner(service, body);
    if (auto* answer = std::get_if<Answer>(&owner)) return *answer;
    username = std::get<Owner>(owner).username;
  }
  // The number identifies the SIM. One that exists is reused, provided a given ICCID matches its
  // own and it is free or already this owner's; repeating a request for the same owner therefore
  // passes these checks.
  auto sim = findPkiSimByNumber(service, msisdn);
  if (sim && !iccid.empty() && sim->iccid != iccid) return refused(409, "the number's SIM has another ICCID");
  if (sim && !username.empty() && !sim->owner.empty() && sim->owner != username)
    return refused(409, "the SIM is bound to another owner");
  // A new number with a chosen ICCID: the ICCID must not be in use, since each one stands for a
  // single SIM. Unless the body gave certificates, a signing and an authentication one are minted
  // for it.
  if (!sim && !iccid.empty()) {
    if (findPkiSim(service, iccid)) return refused(409, "the ICCID is another number's");
    sim = PkiSim{iccid, msisdn, "", {}};
    if (!certificates)
      certificates = simCertificates(service, JSON::array({"CN=SIM " + msisdn + " signing,O=Demo PKI SIM",
                                                           "CN=SIM " + msisdn + " authentication,O=Demo PKI SIM"}));
  }
  // A new number without an ICCID gets its SIM from makePkiSim. From here on the SIM exists,
  // whichever way it was come by.
  if (!sim) sim = makePkiSim(service, msisdn);
  // Certificates from the body replace the SIM's list as a whole; they are not added to it.
  if (certificates) sim->certificates = *certificates;
  // The SIM is stored first, with the owner it had. Only then is the new owner set on this copy
  // and handed to bindPkiSim with the PIN. When no owner is named, an earlier binding is left as
  // it is.
  savePkiSim(service, *sim);
  if (!username.empty()) {
    sim->owner = username;
    bindPkiSim(service, *sim, pin);
  }
  JSON texts = JSON::array();
  for (const auto& text : sim->certificates) texts.push_back(text);
  return accepted(JSON{{"iccid", sim->iccid}, {"msisdn", sim->msisdn}, {"certificates", texts}});
}

// POST /history
Answer historyVerb(StandIn& service, const JSON& body) {
  if (!body.is_object()) return refused(400, "an object expected");
  auto owner = namedOwner(service, body);
  if (auto* answer = std::get_if<Answer>(&owner)) return *answer;
  // "credentialID" is a text here, whereas POST /renewals takes it as an integer.
  if (auto why = wrongMembers(body,
                              {{"action", "a text"},
                               {"actionDesc", "a text"},
                               {"credentialID", "a text"},
                               {"relyingParty", "a text"},
                               {"responseMessage", "a text"}},
                              {"at", "responseCode"}))
    return refused(400, *why);
  if (stringOr(body, "action").empty()) return refused(400, "action expected");
  // historyRecord fills in the record first and the body's optional members go over it, so its own
  // response message stays unless the body brings one.
  HistoryRecord record = historyRecord(std::get<Owner>(owner).username, stringOr(body, "action"),
                                       stringOr(body, "actionDesc"), stringOr(body, "credentialID"));
  record.relyingParty = stringOr(body, "relyingParty");
  record.responseCode = integerOr(body, "responseCode", 0);
  record.responseMessage = stringOr(body, "responseMessage", record.responseMessage);
  // An absent "at" is passed on as 0, which also gets through the test below. A time equal to the
  // service's present is allowed; only a later one is refused.
  record.at = static_cast<double>(integerOr(body, "at", 0));
  if (record.at > service.now()) return refused(400, "at is not in the future");
  addHistoryRecord(service, record);
  return accepted();
}

// GET /owners?username=
Answer ownerVerb(StandIn& service, const std::string& username) {
  if (username.empty()) return refused(400, "username expected");
  auto owner = findOwner(service, username);
  if (!owner) return refused(404, "no owner " + username);
  // "fullName" is lifted out of the owner's info for convenience and appears again within
  // "ownerInfo". "deviceActivated" is derived: true when the owner has a device on record.
  return accepted(JSON{{"username", owner->username},
                       {"state", owner->state},
                       {"fullName", stringOr(owner->info, "fullName")},
                       {"ownerInfo", owner->info},
                       {"deviceActivated", !owner->device.empty()}});
}

}  // namespace

// Registers the verbs on a server that the caller owns. The handlers run after this function has
// returned, so they hold the service by reference, and it must outlive the server; the sender and
// the verb are copied into them.
void addSeedVerbs(httplib::Server& server, StandIn& service) {
  auto send = [](httplib::Response& response, const Answer& answer) {
    response.status = answer.status;
    response.set_content(answer.body.dump(), "application/json");
  };
  auto post = [&](const char* path, std::function<Answer(StandIn&, const JSON&)> verb) {
    server.Post(path, [&service, send, verb](const httplib::Request& request, httplib::Response& response) {
      // With exceptions off, malformed JSON parses to a discarded value, which is not an object.
      // Each verb tests is_object first, so such a body ends as an ordinary 400.
      send(response, verb(service, JSON::parse(request.body, nullptr, /*allow_exceptions=*/false)));
    });
  };
  post("/credentials", seedCredentialVerb);
  post("/credentials/code", credentialCodeVerb);
  post("/authorities", authoritiesVerb);
  post("/catalogues", catalogueVerb);
  post("/renewals", renewalVerb);
  post("/payment-providers", paymentProvidersVerb);
  post("/sims", simVerb);
  post("/history", historyVerb);
  server.Get("/owners", [&service, send](const httplib::Request& request, httplib::Response& response) {
    // A missing parameter comes back from httplib as an empty text, which ownerVerb answers with
    // 400.
    send(response, ownerVerb(service, request.get_param_value("username")));
  });
}

}  // namespace standin
