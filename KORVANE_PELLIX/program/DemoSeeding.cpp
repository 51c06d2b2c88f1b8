/*
 * Prepares a phone for a demo owner by creating records through a control service and storing the
 * matching state locally. The order matters: launch and first-run steps, language, owner, device
 * keys, then the holdings, which name the owner created before them. Requests are asynchronous
 * underneath but waited for on the main run loop, so the steps read as a plain sequence. One
 * reason string travels through them, and the first failure prints it and resets the activation. A
 * separate entry gives the identity back end the owner's kept document number.
 */
#include "KORVANE_PELLIX/program/DemoSeeding.h"

#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/pkisim/DatabaseHelper.h"
#include "KORVANE_PELLIX/pkisim/SimReplies.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/shell/AppDelegate.h"
#include "KORVANE_PELLIX/shell/LanguageList.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/shell/SceneDelegate.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/RunLoop.h"
#include "platform/urlloading/URLResponse.h"
#include "platform/urlloading/URLSession.h"
#include "platform/vendor/veriko/VerikoBackend.h"

#include <atomic>
#include <cstdio>
#include <ctime>

// The session's callback fills a shared answer while this function turns the main run loop, so
// other work on that loop can run before it returns. `seconds` bounds both the request and the
// wait. `why` may be null.
std::optional<JSON> askControl(const std::string& method, const std::string& url, const std::optional<JSON>& body,
                               std::string* why, double seconds) {
  auto endpoint = URL::make(url);
  // Without a body, empty data takes its place, so a missing value here means a body that could
  // not be serialised.
  auto bytes = body ? JSONSerialization::data(*body) : std::optional<Data>(Data());
  if (!endpoint || !bytes) {
    if (why) *why = "no request for " + url;
    return std::nullopt;
  }
  URLRequest request(*endpoint, URLRequest::CachePolicy::reloadIgnoringLocalCacheData, seconds);
  request.setHTTPMethod(method);
  if (body) {
    request.setValue("application/json", "Content-Type");
    request.setHTTPBody(*bytes);
  }
  struct Answer {
    // Set last by the callback and atomic: the plain fields below are complete once the waiting
    // loop sees it true.
    std::atomic<bool> done{false};
    int status = 0;
    std::optional<Data> data;
    std::string error;
  };
  // Shared: an answer that comes after the wait gave up still lands somewhere alive.
  auto answer = std::make_shared<Answer>();
  URLSession::shared()
      ->dataTask(
          request,
          [answer](std::optional<Data> data, std::shared_ptr<URLResponse> response, std::optional<NSError> error) {
            // A transport failure without an HTTP response leaves the status at 0, which the check
            // for 200 refuses.
            if (auto http = std::dynamic_pointer_cast<HTTPURLResponse>(response)) answer->status = http->statusCode();
            answer->data = std::move(data);
            if (error) answer->error = error->localizedDescription;
            answer->done = true;
          })
      ->resume();
  if (!Environment::current().mainRunLoop().runUntil([&] { return answer->done.load(); }, seconds)) {
    if (why) *why = url + " did not answer";
    return std::nullopt;
  }
  auto reply = answer->data ? JSONSerialization::jsonObject(*answer->data) : std::nullopt;
  if (answer->status != 200 || !reply) {
    // The reason carries the status, then the transport error in brackets or, without one, the
    // reply if it parsed: a 404 with an empty object reads "<url> answered 404 {}".
    if (why)
      *why = url + " answered " + std::to_string(answer->status) +
             (answer->error.empty() ? (reply ? " " + reply->dump() : std::string()) : " (" + answer->error + ")");
    return std::nullopt;
  }
  return reply;
}

std::optional<JSON> postControl(const std::string& url, const JSON& body, std::string* why, double seconds) {
  auto reply = askControl("POST", url, body, why, seconds);
  // An array or a bare value can be valid JSON in a 200 answer; refusing it here lets callers look
  // up fields directly.
  if (reply && !reply->is_object()) {
    if (why) *why = url + " answered " + reply->dump();
    return std::nullopt;
  }
  return reply;
}

namespace {

/// The demo owner's number, whose SIM the service binds to them.
constexpr char kDemoSimNumber[] = "84912345678";

/// `seconds` since 1970 as the service writes a time: "yyyyMMddHHmmss" in UTC.
std::string serviceTime(int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&time, &utc);
  // Fourteen digits and the closing zero fit: 86400 gives "19700102000000".
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &utc);
  return text;
}

/// What the demo owner holds at the service, so that the settings' screens show something to
/// manage: a credential active on this phone and one that waits for its activation here (both
/// with the owner's password as their passphrase), a SIM (its certificates and PIN stored on the
/// phone, as the binding stores them), a message and yesterday's activity.
bool seedDemoHoldings(const std::string& controlURL, const ActivatedDeviceSeed& seed, const std::string& password,
                      std::string* why) {
  const std::string subject = "CN=" + seed.fullName + ",OU=Personal,O=KORVANE_PELLIX demo,C=VN";
  // Fields that the first entry leaves out, such as "kakChanged" and "validDays", are left to the
  // service.
  const JSON credentials[] = {
      {{"owner", seed.username},
       {"subject", subject},
       {"issuer", "CN=Demo Signing CA,O=KORVANE_PELLIX demo,C=VN"},
       {"email", "an.nguyen@example.vn"},
       {"phone", kDemoSimNumber},
       {"passphrase", password},
       {"profile", {{"name", "PERSONAL.1Y"}, {"description", "Personal signing, one year"}, {"type", "PERSONAL"}}},
       {"authority", {{"name", "STANDIN-CA"}, {"description", "The demo's authority"}}}},
      {{"owner", seed.username},
       {"subject", "CN=KORVANE_PELLIX Demo Company,OU=Company seal,O=KORVANE_PELLIX demo,C=VN"},
       {"issuer", "CN=Demo Signing CA,O=KORVANE_PELLIX demo,C=VN"},
       {"kakChanged", false},
       {"passphrase", password},
       {"validDays", 730},
       {"SCAL", 2},
       {"profile", {{"name", "ENTERPRISE.2Y"}, {"description", "Company signing, two years"}, {"type", "ENTERPRISE"}}},
       {"authority", {{"name", "STANDIN-CA"}, {"description", "The demo's authority"}}}}};
  std::vector<int64_t> ids;
  for (const auto& credential : credentials) {
    auto seeded = postControl(controlURL + "/credentials", credential, why);
    if (!seeded) return false;
    // The identifiers keep the order of the credentials, so the front one is the personal
    // credential named in the history below. An answer without an identifier counts as 0 and does
    // not stop the seeding.
    ids.push_back(integerField(*seeded, "credentialID").value_or(0));
  }

  // Drawn here so that the same PIN goes to the service with the SIM and into the phone's
  // keystore.
  const std::string pin = newSimPin();
  // From here on `why` is written without a null check, so the caller must pass a string.
  if (pin.empty()) {
    *why = "no SIM PIN could be drawn";
    return false;
  }
  auto sim =
      postControl(controlURL + "/sims",
                  JSON{{"owner", seed.username},
                       {"msisdn", kDemoSimNumber},
                       {"pin", pin},
                       {"certificates", JSON::array({"CN=" + seed.fullName + " signing,OU=SIM,O=KORVANE_PELLIX demo",
                                                     "CN=" + seed.fullName + " login,OU=SIM,O=KORVANE_PELLIX demo"})}},
                  why);
  if (!sim) return false;
  std::vector<std::string> certificates;
  // Entries that are not text are skipped; the check below fails if no certificate is left.
  if (auto texts = arrayField(*sim, "certificates"))
    for (const auto& text : *texts)
      if (auto certificate = stringValue(text)) certificates.push_back(*certificate);
  auto iccid = stringField(*sim, "iccid");
  // The order of the tests matters: the PIN is stored only once there is an ICCID and at least one
  // certificate, and the certificates are recorded only after the PIN has been kept.
  if (!iccid || certificates.empty() || !VexaKeystore::shared()->store(pin, "pkiSimPin")) {
    *why = "the SIM could not be kept on the phone";
    return false;
  }
  DatabaseHelper::shared()->updateData(*iccid, certificates);

  // Exactly 86400 seconds back, with the later entries 600 and 1200 seconds after it. At
  // 1700000000 this is 1699913600, and the message below is dated "20231113223320".
  const auto yesterday = static_cast<int64_t>(Date().timeIntervalSince1970()) - 86400;
  const JSON records[] = {{{"owner", seed.username}, {"action", "LOGIN"}, {"actionDesc", "Login"}, {"at", yesterday}},
                          {{"owner", seed.username},
                           {"action", "AUTHORIZE"},
                           {"actionDesc", "Sign the lease"},
                           {"relyingParty", "Example Bank"},
                           {"credentialID", std::to_string(ids.front())},
                           {"at", yesterday + 600}}};
  for (const auto& record : records)
    if (!postControl(controlURL + "/history", record, why)) return false;

  // The last post decides the result; the fields of its answer are not needed.
  return postControl(controlURL + "/messages",
                     JSON{{"owner", seed.username},
                          {"message",
                           {{"type", "INFO"},
                            {"title", "Welcome to the demo"},
                            {"name", "Service desk"},
                            {"description", "Two credentials and a SIM are yours to manage in the settings."},
                            {"date", serviceTime(yesterday + 1200)}}}},
                     why)
      .has_value();
}

}  // namespace

bool seedDemoDevice(const std::string& controlURL, const ActivatedDeviceSeed& seed, const std::string& password,
                    const std::string& language) {
  // Returns false so that a step can report and leave in one statement.
  auto fail = [](const std::string& why) {
    std::printf("KORVANE_PELLIX: the demo device was not seeded: %s\n", why.c_str());
    // Nothing half-activated stays: the next start is the start screen's.
    resetActivationState(nullptr, "");
    // Lets work waiting on the main loop finish before the caller goes on.
    Environment::current().mainRunLoop().runUntilIdle();
    return false;
  };
  // The launch's own steps: the push registration the activation sends, then the first run.
  auto application = std::make_shared<AppDelegate>();
  application->didFinishLaunching(*UIApplication::shared(), {});
  // The wait may end without a token; the device is then registered with an empty "firebaseID".
  Environment::current().mainRunLoop().runUntil([&] { return application->pushToken.has_value(); }, 5);
  SceneDelegate().firstConfig();
  // Checked before the first request, so an unknown language leaves no records at the service.
  auto chosen = languageNamed(language);
  if (!chosen) return fail("no language \"" + language + "\"");
  storeLanguage(*chosen);

  // The owner and the device are registered with this same client identifier, empty when the
  // device has none.
  const std::string vendor = Environment::current().device().identifierForVendor.value_or("");
  const JSON ownerInfo{{"fullName", seed.fullName},
                       {"identificationType", seed.identificationType},
                       {"identification", seed.identification}};
  std::string why;
  if (!postControl(controlURL + "/owners",
                   JSON{{"username", seed.username},
                        {"password", password},
                        {"deviceUUID", seed.deviceUUID},
                        {"clientUUID", vendor},
                        {"ssoEnabled", seed.ssoEnable},
                        {"ownerInfo", ownerInfo}},
                   &why))
    return fail(why);
  // Called with the public key of the phone's new key, which the service must have to register the
  // device. The issued object gets a zero "error", an empty description and the owner's details
  // before it is handed back. Locals are captured by reference, so the call must come before this
  // function returns.
  bool seeded = seedActivatedDevice(seed, [&](const std::string& kakPublicKey) -> std::optional<JSON> {
    auto issued = postControl(controlURL + "/devices",
                              JSON{{"username", seed.username},
                                   {"deviceUUID", seed.deviceUUID},
                                   {"clientUUID", vendor},
                                   {"kakPublicKey", kakPublicKey},
                                   {"firebaseID", application->pushToken.value_or("")}},
                              &why);
    if (!issued) return std::nullopt;
    (*issued)["error"] = 0;
    (*issued)["errorDescription"] = "";
    (*issued)["ownerInfo"] = ownerInfo;
    return issued;
  });
  // A failed post fills `why`, so an empty one here means that the requests went through and the
  // failure lies in what the phone keeps.
  if (!seeded) return fail(why.empty() ? "the device's keys or its PIN could not be kept" : why);
  if (!seedDemoHoldings(controlURL, seed, password, &why)) return fail(why);
  Environment::current().mainRunLoop().runUntilIdle();
  return true;
}

void introduceDemoOwnerToIdentityService() {
  auto keystore = VexaKeystore::shared();
  auto number = keystore->load("owner_cccd");
  // An empty number counts as none, and the identity back end is left as it was.
  if (!number || number->empty()) return;
  // A missing type, or one other than "PASSPORT", counts as a citizen card, both for the identity
  // added and for the lookup.
  const bool passport = keystore->load("owner_cccd_type") == "PASSPORT";
  VerikoIdentity owner;
  (passport ? owner.passportNumber : owner.cardNumber) = *number;
  VerikoBackend::shared()->addIdentity(owner);
  Navexv2::shared()->checkSupportAuthFace(*number, passport ? "PASSPORT" : "CITIZENCARD");
}
