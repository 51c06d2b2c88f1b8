// The control port's seeding verbs, judged by what the service's own paths then serve the owner.

#include "service/ControlPort.h"
#include "service/StandIn.h"
#include "service/routes/Approvals.h"
#include "service/routes/History.h"
#include "service/routes/Orders.h"
#include "service/routes/PkiSimState.h"
#include "service/routes/Registrations.h"
#include "tests/service/FreshDeviceKey.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

using namespace standin;

// Starts a service with one owner, alice, whose device is activated and who holds a session token,
// and opens a control port on it. Tests mostly put data in through seed() and look at it through
// ask(), so a verb passes only if the owner's own paths serve what it stored. Members are
// destroyed in reverse order: the client and the control port go before the service, and the
// service before the clock value its lambda reads.
class ControlSeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service = StandIn::start(Config::forTests([this] { return now; }));
    ASSERT_TRUE(service);
    control = ControlPort::start(*service, 0);
    ASSERT_TRUE(control);
    port = std::make_unique<httplib::Client>("127.0.0.1", control->port());
    service->seedOwner(OwnerSeed{"alice", "pw", "device-a", "vendor-a"});
    // The owner is seeded before the device that belongs to them. The token is issued for the same
    // device, and vendor-a is also what ask() passes when it signs its headers.
    ASSERT_TRUE(service->seedActivatedDevice(DeviceSeed{"alice", "device-a", "vendor-a", freshDevicePublicKey(), ""}));
    token = service->issueToken("alice", "device-a", "session", 900);
  }

  /// The control port's answer: its status and body.
  std::pair<int, JSON> seed(const std::string& path, const JSON& body) {
    auto answer = port->Post(path, body.dump(), "application/json");
    // Status 0 means no answer came at all. A body that is not JSON gives a discarded value
    // instead of an exception, so the caller still sees the status.
    if (!answer) return {0, JSON()};
    return {answer->status, JSON::parse(answer->body, nullptr, false)};
  }

  /// The service's own path, as the owner's phone calls it; a null "requestID" sends none.
  JSON ask(const std::string& path, JSON body) {
    body["lang"] = "EN";
    // A null requestID counts as present, so it is not replaced by the default here and the next
    // line then removes it. A missing one gets the default, an explicit one goes out as given.
    if (!body.contains("requestID")) body["requestID"] = " 1.0-16.4-vendor-a";
    if (body["requestID"].is_null()) body.erase("requestID");
    // Serialised once: the headers are signed over this exact text, and the same string is posted
    // below. A second dump after any change to the body would no longer match them.
    const std::string text = body.dump();
    httplib::SSLClient client("127.0.0.1", service->port());
    client.enable_server_certificate_verification(false);  // the trust paths have their own tests
    httplib::Headers headers;
    // Content-Type is skipped because Post adds it from its own argument and the header map allows
    // duplicates.
    for (auto& [name, value] : service->signedHeaders(path, text, "Bearer " + token, "vendor-a"))
      if (name != "Content-Type") headers.emplace(name, value);
    // The headers are signed for the bare path; the configured prefix belongs to the URL only.
    auto answer = client.Post((service->config().servicePath + path).c_str(), headers, text, "application/json");
    return answer ? JSON::parse(answer->body, nullptr, false) : JSON();
  }

  // No test here moves it, so the token's 900 seconds never run out.
  double now = 1798761600;  // 2027-01-01T00:00:00Z
  std::unique_ptr<StandIn> service;
  std::unique_ptr<ControlPort> control;
  std::unique_ptr<httplib::Client> port;
  std::string token;
};

TEST_F(ControlSeedTest, SeededCredentialsAreWhatTheCredentialPathsServe) {
  // The backslash keeps the comma inside the OU value, so the subject has four parts, not five.
  auto [status, full] = seed(
      "/credentials", JSON{{"owner", "alice"},
                           {"status", "valid"},
                           {"subject", "CN=Nguyen Van An,OU=Personal\\, remote,O=Example,C=VN"},
                           {"issuer", "CN=Example Signing CA,O=Example,C=VN"},
                           {"validDays", 30},
                           {"SCAL", 2},
                           {"multisign", 5},
                           {"email", "an@example.vn"},
                           {"phone", "84912345678"},
                           {"passphrase", "Secret-22"},
                           {"profile", {{"name", "PERSONAL.1Y"}, {"description", "One year"}, {"type", "PERSONAL"}}},
                           {"authority", {{"name", "EXAMPLE-CA"}, {"description", "Example authority"}}}});
  ASSERT_EQ(status, 200) << full;
  // Besides the owner only kakChanged is given, as false: the credential is left waiting for its
  // activation, unlike the first.
  auto [waitingStatus, waiting] = seed("/credentials", JSON{{"owner", "alice"}, {"kakChanged", false}});
  ASSERT_EQ(waitingStatus, 200) << waiting;
  ASSERT_TRUE(full["credentialID"].is_number_integer());
  const int64_t id = full["credentialID"], waitingID = waiting["credentialID"];
  EXPECT_NE(id, waitingID);

  JSON list = ask("/credentials/list", JSON{{"certInfo", true}});
  ASSERT_EQ(list["error"], 0) << list;
  ASSERT_EQ(list["certs"].size(), 2u);
  EXPECT_EQ(list["certs"][0]["credentialID"], id);
  EXPECT_EQ(list["certs"][0]["subjectDN"], "CN=Nguyen Van An,OU=Personal\\, remote,O=Example,C=VN");
  EXPECT_EQ(list["certs"][0]["issuerDN"], "CN=Example Signing CA,O=Example,C=VN");
  // The days count from the service's clock: 30 times 86400 is 2592000 seconds after now.
  EXPECT_EQ(list["certs"][0]["validTo"], serviceTimestamp(now + 30 * 86400));
  EXPECT_EQ(list["certs"][1]["kakChanged"], false);

  JSON info = ask("/credentials/info", JSON{{"credentialID", std::to_string(id)},
                                            {"certificates", "single"},
                                            {"certInfo", "true"},
                                            {"authInfo", "true"}});
  ASSERT_EQ(info["error"], 0) << info;
  EXPECT_EQ(info["SCAL"], 2);
  EXPECT_EQ(info["multisign"], 5);
  EXPECT_EQ(info["authorizationEmail"], "an@example.vn");
  EXPECT_EQ(info["authorizationPhone"], "84912345678");
  EXPECT_EQ(info["cert"]["certificateProfile"]["type"], "PERSONAL");
  EXPECT_EQ(info["cert"]["certificateAuthority"]["name"], "EXAMPLE-CA");
  EXPECT_TRUE(credentialPassphraseIs(*service, id, "Secret-22"));

  // The certificate names the subject in its order, a comma inside a value kept.
  JSON parsed = ask("/utilities/x509/parse", JSON{{"credentialID", id}});
  ASSERT_EQ(parsed["error"], 0) << parsed;
  EXPECT_NE(parsed.dump().find("Personal, remote"), std::string::npos) << parsed["subject"];

  EXPECT_EQ(ask("/credentials/activate/request", JSON{{"credentialID", waitingID}})["error"], 0)
      << "the second waits for its activation on the device";
  // The first credential is past its activation, so the same request is refused with 3905.
  EXPECT_EQ(ask("/credentials/activate/request", JSON{{"credentialID", id}})["error"], 3905);
}

TEST_F(ControlSeedTest, AnActivationCodeAddsTheAuthoritysCredential) {
  auto [status, seeded] = seed("/credentials/code", JSON{{"owner", "alice"},
                                                         {"authority", "EXAMPLE-CA"},
                                                         {"subject", "CN=Nguyen Van An,C=VN"},
                                                         {"profile", {{"name", "PERSONAL.2Y"}}},
                                                         {"duration", 730}});
  ASSERT_EQ(status, 200) << seeded;
  const std::string code = seeded["activationCode"];
  auto sent = service->outbox("alice");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().code, code) << "the owner reads it off their messages too";

  // A code belongs to its authority: the right code under another name gives 3901 and is not used
  // up, since the next call succeeds with it.
  JSON wrongAuthority =
      ask("/credentials/sendActivationCode",
          JSON{{"requestID", "1.0-16.4-vendor-a"}, {"caName", "STANDIN-CA"}, {"activationCode", code}});
  EXPECT_EQ(wrongAuthority["error"], 3901);
  JSON added = ask("/credentials/sendActivationCode",
                   JSON{{"requestID", "1.0-16.4-vendor-a"}, {"caName", "EXAMPLE-CA"}, {"activationCode", code}});
  ASSERT_EQ(added["error"], 0) << added;
  EXPECT_EQ(added["certificateProfile"]["name"], "PERSONAL.2Y");
  EXPECT_EQ(added["subject"]["CN"], JSON::array({"Nguyen Van An"}));
  EXPECT_EQ(added["duration"], 730);
}

TEST_F(ControlSeedTest, TheCatalogueAndTheSimAreTheOnesTheOwnerIsServed) {
  // The second entry has no description. The whole array is compared below, so the service must
  // return it as seeded, with no field filled in or dropped.
  const JSON authorities = JSON::array(
      {{{"name", "EXAMPLE-CA"}, {"description", "Example"}}, {{"name", "OTHER-CA"}, {"productionEnabled", false}}});
  ASSERT_EQ(seed("/authorities", JSON{{"authorities", authorities}}).first, 200);
  EXPECT_EQ(ask("/systems/getCertificateAuthorities", JSON{{"certificates", "none"}})["certificateAuthorities"],
            authorities);

  const JSON signing = JSON::array({{{"name", "CUSTOM_PROFILE"}, {"description", "Signatures you count"}}});
  const JSON personal = JSON::array({{{"name", "PERSONAL.3Y"}, {"description", "Three years"}, {"type", "PERSONAL"}}});
  // Certificate profiles are kept per authority name, and the name used as key here is the caName
  // asked for below; signing profiles are one list, asked for without a name.
  ASSERT_EQ(seed("/catalogues", JSON{{"signingProfiles", signing}, {"certificateProfiles", {{"EXAMPLE-CA", personal}}}})
                .first,
            200);
  EXPECT_EQ(ask("/systems/getSigningProfiles", JSON::object())["profiles"], signing);
  EXPECT_EQ(ask("/systems/getCertificateProfiles", JSON{{"caName", "EXAMPLE-CA"}})["profiles"], personal);

  // No ICCID is given, so the service makes one, and the test takes it from the reply.
  auto [status, sim] = seed("/sims", JSON{{"owner", "alice"}, {"msisdn", "84912345678"}, {"pin", "24681357"}});
  ASSERT_EQ(status, 200) << sim;
  auto kept = findPkiSim(*service, sim["iccid"]);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->owner, "alice");
  EXPECT_EQ(kept->msisdn, "84912345678");
  EXPECT_EQ(sim["certificates"].size(), kept->certificates.size());
  EXPECT_TRUE(simPinMatches(*service, kept->iccid, "24681357"));
  // The SIM reloads for its owner: the request reply carries its certificates.
  JSON reload = ask("/pki-sims/reload/request", JSON{{"requestID", "1.0-16.4-vendor-a"},
                                                     {"iccid", kept->iccid},
                                                     {"uiccEnabled", "false"},
                                                     {"pkiSimPin", "13572468"}});
  EXPECT_EQ(reload["error"], 0) << reload;

  // A SIM with its own ICCID and certificates, as the demo gives its owner.
  auto [namedStatus, named] =
      seed("/sims",
           JSON{{"owner", "alice"},
                {"msisdn", "84911111111"},
                {"iccid", "8984040000000000017"},
                {"certificates", JSON::array({"CN=Nguyen Van An,OU=SIM signing", "CN=Nguyen Van An,OU=SIM login"})}});
  ASSERT_EQ(namedStatus, 200) << named;
  EXPECT_EQ(named["iccid"], "8984040000000000017");
  ASSERT_EQ(named["certificates"].size(), 2u);
  EXPECT_EQ(findPkiSim(*service, "8984040000000000017")->certificates.front(), named["certificates"][0]);
  // The number already belongs to the SIM ending in 17. The same number with another ICCID is
  // answered with a conflict, 409.
  EXPECT_EQ(seed("/sims", JSON{{"msisdn", "84911111111"}, {"iccid", "8984040000000000025"}}).first, 409)
      << "the number's SIM has another ICCID";

  // bob has to exist: an unknown owner would be a 404, as the table of refusals below shows, and
  // would not test the conflict over alice's number.
  service->seedOwner(OwnerSeed{"bob", "pw", "", ""});
  EXPECT_EQ(seed("/sims", JSON{{"owner", "bob"}, {"msisdn", "84912345678"}}).first, 409) << "alice's SIM";
  auto [freeStatus, free] = seed("/sims", JSON{{"msisdn", "84987654321"}});
  ASSERT_EQ(freeStatus, 200);
  EXPECT_EQ(findPkiSim(*service, free["iccid"])->owner, "") << "known to the service, bound to no one";
}

TEST_F(ControlSeedTest, ARegisteredOwnerReadsBackWithTheNameTheRegistrationGave) {
  RegisteredOwner registered;
  registered.username = "new.owner";
  registered.fullName = "Trần Thị Bình";
  registered.identificationType = "CITIZENCARD";
  registered.identification = "079201001234";
  registered.email = "binh@example.vn";
  // Registers through the service's own function, not a seeding verb, so the read-back covers what
  // a registration leaves behind.
  ASSERT_EQ(registerNewOwner(*service, registered).body["error"], 0);
  auto answer = port->Get("/owners?username=new.owner");
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->status, 200) << answer->body;
  JSON owner = JSON::parse(answer->body);
  EXPECT_EQ(owner["fullName"], "Trần Thị Bình");
  EXPECT_EQ(owner["state"], "REGISTERED");
  // Registering gives an owner but no activated device, so the state is REGISTERED and this flag
  // is still false.
  EXPECT_EQ(owner["deviceActivated"], false);
  EXPECT_EQ(answer->body.find("password"), std::string::npos) << answer->body;
  EXPECT_EQ(port->Get("/owners?username=nobody")->status, 404);
  EXPECT_EQ(port->Get("/owners")->status, 400);
}

TEST_F(ControlSeedTest, AHistoryRecordIsInTheOwnersHistoryAtItsTime) {
  // The time is an hour before now, so the check at the end can tell the given time from the
  // moment of seeding. The cast makes it a JSON integer, since now is a double.
  ASSERT_EQ(seed("/history", JSON{{"owner", "alice"},
                                  {"action", "SIGN"},
                                  {"actionDesc", "Signed the lease"},
                                  {"relyingParty", "Example Bank"},
                                  {"at", static_cast<int64_t>(now) - 3600}})
                .first,
            200);
  // The null makes ask() send this query without a requestID.
  JSON body{{"user", "alice"},
            {"userType", "USERNAME"},
            {"pageNumber", 1},
            {"recordCount", 10},
            {"searchConditions", JSON::object()},
            {"record", {{"relyingParty", true}}},
            {"requestID", nullptr}};
  JSON history = ask("/queries/owner/history", body);
  ASSERT_EQ(history["error"], 0) << history;
  ASSERT_EQ(history["records"].size(), 1u) << history;
  EXPECT_EQ(history["records"][0]["actionDesc"], "Signed the lease");
  EXPECT_EQ(history["records"][0]["relyingParty"], "Example Bank");
  EXPECT_EQ(history["records"][0]["createDt"], historyTimestamp(now - 3600));
}

TEST_F(ControlSeedTest, SeededPaymentProvidersAreTheOnesAnOrdersPaymentIsOffered) {
  const std::string uuid = seedOrder(*service, "alice", defaultOrder());
  // Chains two calls: the responseID of the order's info becomes the requestID of the provider
  // query. It starts a new chain each time, so it can be called again after the list has changed.
  auto providersOffered = [&] {
    JSON info = ask("/orders/info", JSON{{"requestID", "1.0-16.4-vendor-a"}, {"orderUUID", uuid}});
    JSON offered = ask("/systems/getPaymentProviders", JSON{{"requestID", info["responseID"]}});
    EXPECT_EQ(offered["error"], 0) << offered;
    return offered["paymentProviders"];
  };
  const JSON one = JSON::array({{{"code", "DEMOPAY"}, {"name", "DEMOPAY"}, {"returnUrl", "DorvTarnwell://payment"}}});
  ASSERT_EQ(seed("/payment-providers", JSON{{"providers", one}}).first, 200);
  EXPECT_EQ(providersOffered(), one);
  // A refused list leaves the seeded one.
  for (const char* body : {R"({"providers":{}})", R"({"providers":[{"code":"NONAME"}]})",
                           R"({"providers":[{"name":"X","image":7}]})", R"({"providers":["X"]})", "[]"}) {
    auto answer = port->Post("/payment-providers", body, "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400) << body;
    EXPECT_FALSE(JSON::parse(answer->body).value("error", "").empty()) << body;
  }
  EXPECT_EQ(providersOffered(), one);
  // An empty array is a valid list and replaces the old one; an empty object in its place was
  // refused above.
  ASSERT_EQ(seed("/payment-providers", JSON{{"providers", JSON::array()}}).first, 200);
  EXPECT_EQ(providersOffered(), JSON::array()) << "no provider at all is a list a test may want";
}

TEST_F(ControlSeedTest, TheCheckoutsPaymentPageShowsTheOrdersTextsAsText) {
  JSON made = defaultOrder();
  // The markup goes into a field that the payment page prints, and it holds angle brackets, quotes
  // and an ampersand, each with its own escape.
  made["typeDesc"] = R"(<script>alert("x")</script> & co)";
  const std::string uuid = seedOrder(*service, "alice", made);
  // Three linked calls: the second and third take the responseID of the one before as their
  // requestID, and the last names a provider the second offered.
  JSON info = ask("/orders/info", JSON{{"requestID", "1.0-16.4-vendor-a"}, {"orderUUID", uuid}});
  JSON offered = ask("/systems/getPaymentProviders", JSON{{"requestID", info["responseID"]}});
  JSON checkout = ask("/orders/checkout", JSON{{"requestID", offered["responseID"]},
                                               {"orderUUID", uuid},
                                               {"paymentProvider", offered["paymentProviders"][0]["name"]}});
  ASSERT_EQ(checkout["error"], 0) << checkout;
  const std::string url = checkout["paymentUrl"];
  httplib::SSLClient client("127.0.0.1", service->port());
  client.enable_server_certificate_verification(false);
  // Only the part from /pay/ on is used, and it is fetched from the local port whatever host the
  // URL names. Without /pay/ in the URL substr throws and the test fails.
  auto page = client.Get(url.substr(url.find("/pay/")).c_str());
  ASSERT_TRUE(page && page->status == 200);
  EXPECT_NE(page->body.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; co"), std::string::npos)
      << page->body;
  EXPECT_EQ(page->body.find("<script>"), std::string::npos);
}

TEST_F(ControlSeedTest, BodiesOfTheWrongShapeAreRefusedAndSeedNothing) {
  // Path, body and the status expected. 400 is for a body of the wrong shape or range, 404 for a
  // well-formed one that names an unknown owner or credential. SCAL as the string "2" is refused
  // although the number 2 is accepted, and the time in the last entry lies past the service's
  // clock.
  const std::tuple<const char*, const char*, int> cases[] = {
      {"/credentials", R"([])", 400},
      {"/credentials", R"({"status":"valid"})", 400},
      {"/credentials", R"({"owner":"nobody"})", 404},
      {"/credentials", R"({"owner":"alice","SCAL":3})", 400},
      {"/credentials", R"({"owner":"alice","SCAL":"2"})", 400},
      {"/credentials", R"({"owner":"alice","multisign":0})", 400},
      {"/credentials", R"({"owner":"alice","subject":"Nguyen Van An"})", 400},
      {"/credentials", R"({"owner":"alice","subject":"CN=A,,O=B"})", 400},
      {"/credentials", R"({"owner":"alice","validDays":-2})", 400},
      {"/credentials", R"({"owner":"alice","profile":"PERSONAL"})", 400},
      {"/credentials/code", R"({"owner":"alice","certificates":0})", 400},
      {"/credentials/code", R"({"owner":"alice","issuer":"=x"})", 400},
      {"/authorities", R"({"authorities":{}})", 400},
      {"/authorities", R"({"authorities":[{"description":"no name"}]})", 400},
      {"/sims", R"({"msisdn":"0912345678"})", 400},
      {"/sims", R"({"msisdn":"84912345678","pin":"1234"})", 400},
      {"/sims", R"({"msisdn":"84912345678","owner":"nobody"})", 404},
      {"/sims", "not JSON", 400},
      {"/sims", R"({"msisdn":"84912345678","iccid":"89-84"})", 400},
      {"/sims", R"({"msisdn":"84912345678","certificates":["no DN"]})", 400},
      {"/sims", R"({"msisdn":"84912345678","certificates":[]})", 400},
      {"/history", R"({"owner":"alice"})", 400},
      {"/catalogues", R"({})", 400},
      {"/catalogues", R"({"signingProfiles":[{"description":"no name"}]})", 400},
      {"/catalogues", R"({"certificateProfiles":{"EXAMPLE-CA":{}}})", 400},
      {"/renewals", R"({"credentialID":"1"})", 400},
      {"/renewals", R"({"credentialID":99})", 404},
      {"/history", R"({"owner":"alice","action":"SIGN","at":4102444800})", 400},
  };
  for (auto [path, body, expected] : cases) {
    // Posts the raw text and not through seed(), because one entry is not JSON and could not be
    // built as a value.
    auto answer = port->Post(path, body, "application/json");
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, expected) << path << " " << body;
    // Every refusal must explain itself in a JSON body, the one for unreadable input included; a
    // reply that is not JSON makes parse throw.
    EXPECT_FALSE(JSON::parse(answer->body).value("error", "").empty()) << path << " " << body;
  }
  // The fixture gives alice no credentials, so a refused credential body that stored something
  // before failing would show up here.
  EXPECT_TRUE(ask("/credentials/list", JSON{{"certInfo", true}})["certs"].empty());
}

}  // namespace
