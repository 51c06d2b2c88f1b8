#include "service/StandIn.h"

#include "service/DeviceCrypto.h"
#include "service/SigV4.h"
#include "tests/service/FreshDeviceKey.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using namespace standin;

// A request as a test describes it. sign() reads the path, body, token and clientUUID; method and
// contentType are no input to it, so a test can vary those two on the wire without touching the
// headers.
struct Outgoing {
  std::string method = "POST";
  // Relative to the configured service path, which send() puts in front. Routes, fault rules and
  // journal lookups use this short form too.
  std::string path = "/test/echo";
  std::string body = R"({"requestID":"r-1","note":"a/b"})";
  std::string token;  // security-token header value; empty: none
  std::string clientUUID;
  // Filled by sign(), which replaces the whole list. An edit made by hand has to come after it and
  // is lost at the next sign().
  HeaderList headers;
  std::string contentType = "application/json";
};

// The outcome of one send(). When no HTTP reply arrives, transportError is set and status stays 0,
// so a refusal by the server (403 with a body) can't be confused with a broken connection.
struct Received {
  int status = 0;
  std::string body;
  bool transportError = false;
  // Parses without exceptions: a body that isn't JSON gives a discarded value, which the fault
  // tests ask for with is_discarded(). Calling value() on anything but an object does throw, so
  // use that where an object is expected.
  JSON json() const { return JSON::parse(body, nullptr, false); }
};

// Builds a trust store holding exactly these DER roots, without the system's. The caller owns the
// result; send() hands it to the client, whose SSL context takes it over, so a new store is needed
// for each client.
X509_STORE* storeOf(const std::vector<Bytes>& roots) {
  X509_STORE* store = X509_STORE_new();
  for (auto& der : roots) {
    // d2i_X509 moves the pointer it is given past the bytes it read, hence a separate cursor.
    const unsigned char* cursor = der.data();
    X509* certificate = d2i_X509(nullptr, &cursor, static_cast<long>(der.size()));
    X509_STORE_add_cert(store, certificate);
    // The store keeps its own reference to the certificate, so this one has to be given back.
    X509_free(certificate);
  }
  return store;
}

// Gives each test its own server with three small routes, one for each token form, so that the
// checks in front of a handler can be tested without any real endpoint.
class StandInTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The server reads the time through this callback at the moment it needs it, so assigning to
    // `clock` ages tokens, codes, requests and signatures at once, with no waiting.
    service = StandIn::start(Config::forTests([this] { return clock.load(); }));
    // A fatal failure here keeps the test body from running, so the tests use `service` without
    // checking it.
    ASSERT_TRUE(service);
    // The main target: a bearer token of scope "session", a client identifier that may be there or
    // not, a required string requestID and an integer count that may be missing but not of another
    // type.
    service->addRoute("/test/echo", Route{TokenForm::bearer,
                                          "session",
                                          Presence::optional,
                                          {{"requestID", JSONType::string}, {"count", JSONType::integer, false}},
                                          [](Call& call, StandIn&) {
                                            // Owner and body come back in the reply, so tests can
                                            // tell that the handler really ran, whom the token was
                                            // resolved to, and whether secrets in a reply are
                                            // masked in the journal.
                                            return Reply{200, JSON{{"error", 0},
                                                                   {"errorDescription", ""},
                                                                   {"owner", call.token ? call.token->owner : ""},
                                                                   {"echo", call.body}}};
                                          }});
    // Needs Basic credentials and a client identifier. The reply shows how the credentials were
    // split but gives the password as a length, never as text.
    service->addRoute(
        "/test/basic",
        Route{TokenForm::basic, "", Presence::present, {{"requestID", JSONType::string}}, [](Call& call, StandIn&) {
                return Reply{200, JSON{{"error", 0},
                                       {"prefix", call.basicPrefix},
                                       {"id", call.basicId},
                                       {"passwordLength", call.basicPassword.size()}}};
              }});
    // The reverse of the basic route: no token, and a client identifier is refused if one is sent.
    service->addRoute(
        "/test/open",
        Route{TokenForm::none, "", Presence::absent, {{"requestID", JSONType::string}}, [](Call&, StandIn&) {
                return Reply{200, JSON{{"error", 0}}};
              }});
    // Lives 900 s on the test clock, so 901 s later it has run out.
    token = service->issueToken("alice", "device-1", "session", 900);
  }

  // A request the echo route accepts once it is signed. It carries no headers yet.
  Outgoing good() {
    Outgoing out;
    out.token = "Bearer " + token;
    return out;
  }

  // Signs with the time the test clock shows now. Call it again after any change to path, body,
  // token or clientUUID, and after moving the clock beyond the allowed skew.
  void sign(Outgoing& out) { out.headers = service->signedHeaders(out.path, out.body, out.token, out.clientUUID); }

  // Sends over a new client, so each call makes its own TLS handshake; the certificate test counts
  // on that. With no roots given, the client trusts the server's own root alone.
  Received send(const Outgoing& out, std::vector<Bytes> roots = {}) {
    if (roots.empty()) roots.push_back(service->rootCertificateDER());
    httplib::SSLClient client("127.0.0.1", service->port());
    client.set_ca_cert_store(storeOf(roots));
    client.enable_server_certificate_verification(true);
    client.set_decompress(false);
    client.set_tcp_nodelay(true);
    // A held reply has to be released within these 30 s, or the client gives up and reports a
    // transport error.
    client.set_read_timeout(30);
    httplib::Headers headers;
    // The content type goes to Post() as its own argument; passing it here too would send the
    // header twice. It also lets a case send a type other than the one in the signed headers.
    for (auto& [name, value] : out.headers)
      if (name != "Content-Type") headers.emplace(name, value);
    std::string target = service->config().servicePath + out.path;
    httplib::Result result = out.method == "POST"
                                 ? client.Post(target.c_str(), headers, out.body, out.contentType.c_str())
                                 : client.Get(target.c_str(), headers);
    Received received;
    // Covers a failed handshake as well as a connection that was dropped, reset or cut off in the
    // middle of the reply.
    if (!result) {
      received.transportError = true;
      return received;
    }
    received.status = result->status;
    received.body = result->body;
    return received;
  }

  Received sendGood() {
    auto out = good();
    sign(out);
    return send(out);
  }

  // Atomic because the server reads it while handling requests on threads other than the test's.
  // Declared before `service` so that it is destroyed after it: the server's clock callback reads
  // this member.
  std::atomic<double> clock{1798761600.0};  // 2027-01-01T00:00:00Z
  std::unique_ptr<StandIn> service;
  std::string token;
};

// Removes each header of exactly this name, case included, then appends the new value at the end.
// With nullopt the header is just gone.
void setHeader(HeaderList& headers, const std::string& name, std::optional<std::string> value) {
  std::erase_if(headers, [&](auto& header) { return header.first == name; });
  if (value) headers.emplace_back(name, *value);
}

// Walks the checks in front of a handler with one fault per case. Malformed or unauthorised
// requests get HTTP 403 with a 94xx code, while a well-formed request whose token is no good gets
// HTTP 200 with a 32xx code.
TEST_F(StandInTest, EachCheckAcceptsTheGoodRequestAndRefusesItsFault) {
  struct Case {
    const char* name;
    // For faults that must still carry a valid signature, such as a body lacking a member:
    // otherwise the signature's 9403 could answer instead of the check under test.
    std::function<void(StandInTest&, Outgoing&)> before;  // before signing
    // For faults of the sent request itself, and for letting time pass between signing and
    // sending.
    std::function<void(StandInTest&, Outgoing&)> after;   // on the signed request
    int status;
    int error;
  };
  // The codes also fix the order of the checks. Removing X-Api-key after signing spoils the
  // signature too, yet the answer is 9401 and not 9403, so the key is looked at first; method,
  // content type, version and date likewise. The "body bytes changed" case sends a\/b for a/b, the
  // same JSON value, and is refused because the signature covers bytes, not meaning.
  const Case cases[] = {
      {"accepted", {}, {}, 200, 0},
      {"date within skew", {}, [](StandInTest& t, Outgoing&) { t.clock = t.clock + 299; }, 200, 0},
      {"GET", {}, [](StandInTest&, Outgoing& o) { o.method = "GET"; }, 403, 9405},
      {"text/plain", {}, [](StandInTest&, Outgoing& o) { o.contentType = "text/plain"; }, 403, 9405},
      {"not UTF-8", [](StandInTest&, Outgoing& o) { o.body = "{\"requestID\":\"\xff\"}"; }, {}, 403, 9405},
      {"no API key", {}, [](StandInTest&, Outgoing& o) { setHeader(o.headers, "X-Api-key", std::nullopt); }, 403, 9401},
      {"wrong API key", {}, [](StandInTest&, Outgoing& o) { setHeader(o.headers, "X-Api-key", "nope"); }, 403, 9401},
      {"wrong version",
       {},
       [](StandInTest&, Outgoing& o) { setHeader(o.headers, "X-Version-Dorv", "0.9"); },
       403,
       9426},
      {"date outside skew", {}, [](StandInTest& t, Outgoing&) { t.clock = t.clock + 301; }, 403, 9408},
      {"date malformed",
       {},
       [](StandInTest&, Outgoing& o) { setHeader(o.headers, "X-Amz-Date", "2027-01-01T00:00:00Z"); },
       403,
       9408},
      {"unknown access key",
       {},
       [](StandInTest& t, Outgoing& o) {
         // Signs once more with the right secret, region and service name but under an access key
         // the server doesn't know, so the 9403 is due to the key alone.
         SigV4Request r{"POST", t.service->config().servicePath + o.path, "", o.headers, o.body};
         // The header from the first signing is no part of what gets signed the second time.
         std::erase_if(r.headers, [](auto& h) { return h.first == "Authorization"; });
         setHeader(o.headers, "Authorization",
                   authorizationFor(
                       r, "AKUNKNOWN", t.service->config().secretKey, t.service->config().region,
                       t.service->config().serviceName,
                       {"host", "x-amz-date", "content-type", "x-api-key", "x-version-dorv", "x-amz-security-token"}));
       },
       403,
       9403},
      {"unsigned header",
       {},
       [](StandInTest&, Outgoing& o) { o.headers.emplace_back("X-Cluster-Name", "c1"); },
       403,
       9403},
      {"body bytes changed",
       {},
       [](StandInTest&, Outgoing& o) { o.body = R"({"requestID":"r-1","note":"a\/b"})"; },
       403,
       9403},
      {"bearer path without token", [](StandInTest&, Outgoing& o) { o.token.clear(); }, {}, 403, 9402},
      {"Basic on a bearer path", [](StandInTest&, Outgoing& o) { o.token = "Basic dTp1OnA="; }, {}, 403, 9402},
      {"member missing", [](StandInTest&, Outgoing& o) { o.body = "{}"; }, {}, 403, 9400},
      {"member of another type", [](StandInTest&, Outgoing& o) { o.body = R"({"requestID":5})"; }, {}, 403, 9400},
      {"optional member of another type",
       [](StandInTest&, Outgoing& o) { o.body = R"({"requestID":"r","count":"1"})"; },
       {},
       403,
       9400},
      {"not an object", [](StandInTest&, Outgoing& o) { o.body = "[]"; }, {}, 403, 9400},
      {"unknown token", [](StandInTest&, Outgoing& o) { o.token = "Bearer nope"; }, {}, 200, 3209},
      {"token of another scope",
       [](StandInTest& t, Outgoing& o) {
         // The token is valid and alive, but for another scope; the route answers as if it had
         // never been issued.
         o.token = "Bearer " + t.service->issueToken("alice", "d", "activation", 900);
       },
       {},
       200,
       3209},
      {"expired token", [](StandInTest& t, Outgoing&) { t.clock = t.clock + 901; }, {}, 200, 3208},
  };
  double start = clock;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases move the clock, and without this the steps would add up: 299 s and then 301 s would
    // already make 600 s of the token's 900.
    clock = start;
    auto out = good();
    if (c.before) c.before(*this, out);
    sign(out);
    if (c.after) c.after(*this, out);
    auto received = send(out);
    ASSERT_FALSE(received.transportError);
    EXPECT_EQ(received.status, c.status);
    EXPECT_EQ(received.json().value("error", -1), c.error) << received.body;
    auto entry = service->last("/test/echo");
    ASSERT_TRUE(entry);
    // The journal's refusal holds the 403 codes only. A bad token's 3208 or 3209 leaves it 0,
    // although the reply carries that error.
    EXPECT_EQ(entry->refusal, c.status == 403 ? c.error : 0);
  }
  // The first two cases are the accepted ones. The remaining 20 all count as auth failures,
  // including the three that were answered with HTTP 200.
  EXPECT_EQ(service->authFailures().size(), std::size(cases) - 2);
  EXPECT_TRUE(service->handlerExceptions().empty());
}

// Owner and device states are looked up at the time of the call and are not fixed in the token:
// one access token gives a different answer after each change.
TEST_F(StandInTest, TokenStateFollowsTheOwnerAndTheDevice) {
  const std::string publicKey = freshDevicePublicKey();
  service->seedOwner(OwnerSeed{"carol", "pw", "device-c", "vendor-c"});
  auto seeded = service->seedActivatedDevice(DeviceSeed{"carol", "device-c", "vendor-c", publicKey, ""});
  ASSERT_TRUE(seeded);
  // Yields the error code of a signed echo call made with this token, or -1 if the reply has none.
  auto callWith = [&](const std::string& accessToken) {
    Outgoing out;
    out.token = "Bearer " + accessToken;
    sign(out);
    return send(out).json().value("error", -1);
  };
  EXPECT_EQ(callWith(seeded->accessToken), 0);
  EXPECT_EQ(callWith(seeded->refreshToken), 3209) << "a refresh token is no session token";
  // Each row gives owner state, device state and expected code. The last row returns both to
  // ACTIVE and expects 0, which shows that a block or deactivation doesn't destroy the token.
  const std::tuple<const char*, const char*, int> states[] = {{"ACTIVE", "DEACTIVATED", 3211},
                                                              {"ACTIVE", "REPLACED", 3212},
                                                              {"BLOCKED", "ACTIVE", 3213},
                                                              {"DELETED", "ACTIVE", 3213},
                                                              {"ACTIVE", "ACTIVE", 0}};
  for (auto [owner, device, expected] : states) {
    service->setOwnerState("carol", owner);
    service->setDeviceState("device-c", device);
    EXPECT_EQ(callWith(seeded->accessToken), expected) << owner << " " << device;
  }
  service->expireToken(seeded->accessToken);
  EXPECT_EQ(callWith(seeded->accessToken), 3208) << "an expired token is told apart from an unknown one";
}

// For a refresh token, running out and being revoked share the code 3210, while a session token
// that ran out gives 3208. A token that is unknown or of the wrong scope gives 3209 on either
// route.
TEST_F(StandInTest, ARefreshTokenThatRanOutOrWasRevokedIsToldApartFromAnUnknownOne) {
  // Routes can be added while the server is running. This one differs from the echo route in the
  // scope it wants.
  service->addRoute(
      "/test/renew",
      Route{TokenForm::bearer, "refresh", Presence::optional, {{"requestID", JSONType::string}}, [](Call&, StandIn&) {
              return Reply{200, JSON{{"error", 0}}};
            }});
  auto callWith = [&](const std::string& path, const std::string& bearer) {
    Outgoing out;
    out.path = path;
    out.token = bearer.empty() ? "Bearer " : "Bearer " + bearer;
    sign(out);
    return send(out).json().value("error", -1);
  };
  const std::string refresh = service->issueToken("alice", "device-1", "refresh", 3600);
  const std::string revoked = service->issueToken("alice", "device-1", "refresh", 3600);
  // Same owner and scope on another device, to show below that expiry by device leaves it alone.
  const std::string otherDevice = service->issueToken("alice", "device-2", "refresh", 3600);
  service->revokeToken(revoked);
  EXPECT_EQ(callWith("/test/renew", refresh), 0);
  EXPECT_EQ(callWith("/test/renew", revoked), 3210);
  EXPECT_EQ(callWith("/test/renew", "nope"), 3209);
  // The header is there in bearer form with nothing behind it, so this is an unknown token (3209)
  // and not a missing one, which would be 9402.
  EXPECT_EQ(callWith("/test/renew", ""), 3209) << "none stored";
  EXPECT_EQ(callWith("/test/renew", token), 3209) << "a session token renews nothing";

  // The tokens of one device and scope run out together; the others live on.
  EXPECT_EQ(service->expireTokens("device-1", "refresh"), 1u) << "the revoked one is not counted";
  // Gave 0 a few lines up; after expireTokens() it answers as the revoked one does.
  EXPECT_EQ(callWith("/test/renew", refresh), 3210);
  EXPECT_EQ(callWith("/test/renew", otherDevice), 0);
  EXPECT_EQ(callWith("/test/echo", token), 0);
  // The one counted is the token issued in SetUp(). The refresh tokens of device-1 belong to
  // another scope and play no part.
  EXPECT_EQ(service->expireTokens("device-1", "session"), 1u);
  EXPECT_EQ(callWith("/test/echo", token), 3208);
  EXPECT_EQ(service->expireTokens("device-1", "session"), 0u) << "nothing left alive";
}

TEST_F(StandInTest, TokenFormsAndClientIdentifierFollowThePath) {
  // Sends `text` as Basic credentials; an empty text sends no token at all, and an empty
  // clientUUID no client identifier.
  auto basic = [&](std::string text, std::string clientUUID) {
    Outgoing out;
    out.path = "/test/basic";
    out.body = R"({"requestID":"r"})";
    out.token = text.empty() ? "" : "Basic " + base64(Bytes(text.begin(), text.end()));
    out.clientUUID = std::move(clientUUID);
    sign(out);
    return send(out);
  };
  // Only the first two colons separate: prefix "USERNAME", id "alice", and the rest, "pa:ss", is
  // the password with its 5 characters.
  auto ok = basic("USERNAME:alice:pa:ss", "vendor-1").json();
  EXPECT_EQ(ok.value("prefix", ""), "USERNAME");
  EXPECT_EQ(ok.value("id", ""), "alice");
  EXPECT_EQ(ok.value("passwordLength", 0), 5) << "the password keeps its colons";
  EXPECT_EQ(basic("USERNAME:alice:pw", "").json().value("error", 0), 9402) << "client identifier required";
  EXPECT_EQ(basic("alice", "vendor-1").json().value("error", 0), 9402) << "no id:password";
  EXPECT_EQ(basic("", "vendor-1").json().value("error", 0), 9402);

  Outgoing open;
  open.path = "/test/open";
  open.body = R"({"requestID":"r"})";
  sign(open);
  EXPECT_EQ(send(open).json().value("error", -1), 0);
  open.clientUUID = "vendor-1";
  // The client identifier is among the things signed, so the headers have to be made anew.
  sign(open);
  EXPECT_EQ(send(open).json().value("error", -1), 9402) << "this path takes no client identifier";

  // Secrets never reach the journal.
  for (auto& entry : service->requests("/test/basic"))
    for (auto& [name, value] : entry.headers) {
      EXPECT_EQ(value.find("YWxpY2"), std::string::npos) << name;
      // The API key's header stays in the entry under its name, with its value replaced.
      if (name == "X-Api-key") {
        EXPECT_EQ(value, "<redacted>");
      }
    }
}

TEST_F(StandInTest, JournalMasksSecretsInTheBytesAsReceived) {
  auto out = good();
  // Puts secrets at the top level, in a nested object, as a number and as an array. currencyCode
  // must survive although it ends like authorizeCode, and the escaped slash in the note shows
  // whether the body was rewritten from its parsed form.
  out.body = R"({"requestID":"r-1","password":"hunter2","nested":{"otp":"123456"},"authorizeCode":"AC-77",)"
             R"("pkiSimPin":1234,"tokens":["t-1","t-2"],"currencyCode":"VND","note":"a\/b"})";
  sign(out);
  send(out);
  auto entry = service->last("/test/echo");
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->bodyRedacted);
  EXPECT_EQ(entry->body,
            R"({"requestID":"r-1","password":"<redacted>","nested":{"otp":"<redacted>"},"authorizeCode":"<redacted>",)"
            R"("pkiSimPin":"<redacted>","tokens":"<redacted>","currencyCode":"VND","note":"a\/b"})")
      << "the bytes as received, secret values masked in place";
  // The masked number has become a string here as well, so the parsed form doesn't keep the type
  // of a secret.
  EXPECT_EQ(entry->parsedBody["pkiSimPin"], "<redacted>");
  EXPECT_EQ(entry->parsedBody["currencyCode"], "VND");
  for (const char* secret : {"hunter2", "123456", "AC-77", "1234", "t-1"})
    EXPECT_EQ(entry->reply.find(secret), std::string::npos) << "the echoed reply is masked too: " << secret;
  // The hash is taken over the body before masking, so a test can still prove which bytes arrived.
  EXPECT_EQ(entry->bodySHA256, sha256Hex(out.body));
  for (auto& [name, value] : entry->headers) EXPECT_EQ(value.find(token), std::string::npos) << name;

  // A name written with escapes hides from the masking, not from the parsed form.
  out.body = R"({"requestID":"r-2","pass\u0077ord":"hunter3"})";
  sign(out);
  send(out);
  EXPECT_EQ(service->last("/test/echo")->body.find("hunter3"), std::string::npos);

  // A body that is not JSON may hold anything: only its length and hash are kept.
  out.body = "username=alice&password=hunter4&x";
  sign(out);
  send(out);
  entry = service->last("/test/echo");
  EXPECT_EQ(entry->body,
            "<not JSON: " + std::to_string(out.body.size()) + " bytes, SHA-256 " + sha256Hex(out.body) + ">");
  EXPECT_EQ(entry->bodyLength, out.body.size());
  // The text was signed as sent, so it passes the signature check and fails as a body that is not
  // a JSON object.
  EXPECT_EQ(entry->refusal, 9400);

  auto plain = good();
  // The requestID starts with a blank and has two dashed fields before an identifier that contains
  // dashes itself. The journal must flag the blank and still return that last part whole.
  plain.body = R"({"requestID":" 1.0-15.0-6F1C2A9E-0B7D-4E47-9A58-2B1D3C4E5F60"})";
  sign(plain);
  send(plain);
  auto recorded = service->last("/test/echo");
  EXPECT_EQ(recorded->body, plain.body) << "bytes as sent when nothing is secret";
  EXPECT_TRUE(recorded->requestIDLeadingBlank);
  EXPECT_EQ(recorded->requestIDVendor, "6F1C2A9E-0B7D-4E47-9A58-2B1D3C4E5F60");
}

// Each action is set up as a rule for one call; the following call must be normal again, which
// shows that the fault leaves nothing behind.
TEST_F(StandInTest, FaultActionsShapeTheReply) {
  struct Case {
    const char* name;
    FaultAction action;
    std::function<void(const Received&)> check;
  };
  // The first two cases differ in what happens to the handler's reply: replacing leaves just error
  // and errorDescription, merging overwrites those and keeps the other members, such as owner. The
  // last three actions leave the client without a usable HTTP reply. "huge" must exceed 20 << 20,
  // that is 20,971,520 bytes.
  const Case cases[] = {
      {"reply replaces", FaultAction::reply(3208, "expired"),
       [](const Received& r) { EXPECT_EQ(r.body, R"({"error":3208,"errorDescription":"expired"})"); }},
      {"reply merges", FaultAction::reply(3000, "wrong", JSON{{"remainingCounter", 2}}, /*replace=*/false),
       [](const Received& r) {
         auto j = r.json();
         EXPECT_EQ(j["error"], 3000);
         EXPECT_EQ(j["remainingCounter"], 2);
         EXPECT_EQ(j["owner"], "alice");
       }},
      {"field removed", FaultAction::removeField("errorDescription"),
       [](const Received& r) { EXPECT_FALSE(r.json().contains("errorDescription")); }},
      {"field retyped", FaultAction::setField("error", "0"),
       [](const Received& r) { EXPECT_EQ(r.json()["error"], "0"); }},
      {"field null", FaultAction::setField("owner", nullptr),
       [](const Received& r) { EXPECT_TRUE(r.json()["owner"].is_null()); }},
      {"status", FaultAction::httpStatus(502, "<html>bad gateway</html>", "text/html"),
       [](const Received& r) {
         EXPECT_EQ(r.status, 502);
         EXPECT_EQ(r.body, "<html>bad gateway</html>");
       }},
      {"status with JSON", FaultAction::httpStatus(500, R"({"error":1})"),
       [](const Received& r) {
         EXPECT_EQ(r.status, 500);
         EXPECT_EQ(r.body, R"({"error":1})");
       }},
      {"non-JSON", FaultAction::raw(RawBody::nonJSON), [](const Received& r) { EXPECT_TRUE(r.json().is_discarded()); }},
      {"empty", FaultAction::raw(RawBody::empty), [](const Received& r) { EXPECT_EQ(r.body, ""); }},
      {"array", FaultAction::raw(RawBody::array), [](const Received& r) { EXPECT_EQ(r.body, "[]"); }},
      {"number", FaultAction::raw(RawBody::number), [](const Received& r) { EXPECT_EQ(r.body, "0"); }},
      {"string", FaultAction::raw(RawBody::string), [](const Received& r) { EXPECT_EQ(r.body, "\"x\""); }},
      {"literal", FaultAction::raw(RawBody::refreshTokenIsExpired),
       [](const Received& r) { EXPECT_EQ(r.body, "refreshTokenIsExpired"); }},
      {"truncated", FaultAction::raw(RawBody::truncatedJSON),
       [](const Received& r) {
         EXPECT_TRUE(r.json().is_discarded());
         // The cut-off text still begins like a success, so a client that looked at the start
         // alone would be misled.
         EXPECT_EQ(r.body.rfind("{\"error\":0", 0), 0u);
       }},
      {"huge", FaultAction::raw(RawBody::huge), [](const Received& r) { EXPECT_GT(r.body.size(), 20u << 20); }},
      {"drop", FaultAction::drop(), [](const Received& r) { EXPECT_TRUE(r.transportError); }},
      {"truncate", FaultAction::truncate(), [](const Received& r) { EXPECT_TRUE(r.transportError); }},
      {"reset", FaultAction::reset(), [](const Received& r) { EXPECT_TRUE(r.transportError); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No call number and no predicate, so the next call to the path matches; the 1 spends the rule
    // after one use.
    service->addFault(FaultRule{"/test/echo", std::nullopt, {}, 1, c.action, c.name});
    c.check(sendGood());
    // The journal names the rule that fired, even where the client got no reply.
    EXPECT_EQ(service->last("/test/echo")->fault, c.name);
    auto after = sendGood();
    EXPECT_EQ(after.json().value("error", -1), 0) << "a once rule is spent";
  }
  EXPECT_TRUE(service->unusedFaults().empty());
}

TEST_F(StandInTest, RulesMatchByCallNumberPredicateAndCount) {
  // The 2 ties this rule to the second call on the path: the three calls below give 0, 1, 0.
  service->addFault(FaultRule{"/test/echo", 2, {}, 1, FaultAction::reply(1, "second"), "second"});
  // Matches on the parsed body. A count of 0 means no limit, so it fires for both r-9 requests.
  service->addFault(FaultRule{"/test/echo", std::nullopt,
                              [](const JSON& body, const HeaderList&) { return body.value("requestID", "") == "r-9"; },
                              0, FaultAction::reply(9, "predicate"), "predicate"});
  service->addFault(FaultRule{"/other", std::nullopt, {}, 1, FaultAction::reply(2, "x"), "never"});
  EXPECT_EQ(sendGood().json()["error"], 0);
  EXPECT_EQ(sendGood().json()["error"], 1);
  EXPECT_EQ(sendGood().json()["error"], 0);
  for (int i = 0; i < 2; ++i) {
    auto out = good();
    out.body = R"({"requestID":"r-9"})";
    sign(out);
    EXPECT_EQ(send(out).json()["error"], 9) << "an always rule keeps matching";
  }
  // The unlimited rule has fired and is no longer listed; the one for a path nobody called
  // remains.
  EXPECT_EQ(service->unusedFaults(), std::vector<std::string>{"never"});

  // Added after five calls, it still fires for the next two: the count is of the rule's own
  // matches, not of calls on the path.
  service->addFault(FaultRule{"/test/echo", std::nullopt, {}, 2, FaultAction::reply(3, "twice"), "twice"});
  EXPECT_EQ(sendGood().json()["error"], 3);
  EXPECT_EQ(sendGood().json()["error"], 3);
  EXPECT_EQ(sendGood().json()["error"], 0);
}

// Shows that a request can be kept waiting in the server until the test lets it go, which lets a
// test look at the state in between.
TEST_F(StandInTest, HeldReplyWaitsForRelease) {
  service->addFault(FaultRule{"/test/echo", std::nullopt, {}, 1, FaultAction::hold(), "hold"});
  Received received;
  // send() blocks until the reply arrives, so the call needs a thread of its own while this one
  // watches and releases.
  std::thread client([&] { received = sendGood(); });
  // Waits until the request has reached the hold. The limit turns a hold that never happens into a
  // failed assertion instead of an endless loop.
  for (int spin = 0; spin < 50'000'000 && service->heldCount() == 0; ++spin) std::this_thread::yield();
  ASSERT_EQ(service->heldCount(), 1u);
  EXPECT_EQ(received.status, 0) << "nothing came back while held";
  // Has to come before join(): the client thread can't finish while its reply is held.
  service->releaseHeld();
  client.join();
  EXPECT_EQ(received.status, 200);
  EXPECT_EQ(received.json()["error"], 0);
}

// Tries each certificate against two clients. The other CA's certificate separates them: it is
// accepted by a client that trusts both roots and refused by one that trusts the test root alone.
// The remaining bad profiles must fail for both.
TEST_F(StandInTest, CertificateProfilesPerHandshake) {
  struct Case {
    TLSProfile profile;
    bool pinnedAccepts;   // trusts the test root only
    bool defaultAccepts;  // trusts the test root and the other CA
  };
  const Case cases[] = {{TLSProfile::good, true, true},        {TLSProfile::otherCA, false, true},
                        {TLSProfile::unknownCA, false, false}, {TLSProfile::expired, false, false},
                        {TLSProfile::wrongHost, false, false}, {TLSProfile::abortHandshake, false, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(profileName(c.profile)));
    service->setTLSProfile(c.profile);
    auto out = good();
    sign(out);
    EXPECT_EQ(!send(out).transportError, c.pinnedAccepts);
    sign(out);
    EXPECT_EQ(!send(out, {service->rootCertificateDER(), service->otherCACertificateDER()}).transportError,
              c.defaultAccepts);
    // When the handshake fails no request is journalled, so last() would return an entry from an
    // earlier profile.
    if (c.defaultAccepts) {
      EXPECT_EQ(service->last("/test/echo")->profile, profileName(c.profile));
    }
  }
  // The count goes down with handshakes the client refuses too: two failed sends use it up and the
  // third succeeds.
  service->setTLSProfile(TLSProfile::unknownCA, /*handshakes=*/2);
  auto out = good();
  for (bool accepted : {false, false, true, true}) {
    sign(out);
    EXPECT_EQ(!send(out).transportError, accepted) << "two handshakes with the profile, then good again";
  }
}

// Looks into the database behind the service's methods to check how things are stored, and not
// only what the methods return.
TEST_F(StandInTest, OutboxAndOwnersLiveInTheDatabase) {
  service->deliver(OutboxItem{"84901234567", "registrationOTP", "123456", "XXX-XXX"});
  service->deliver(OutboxItem{"alice@example.com", "initialPassword", "pw", ""});
  auto items = service->outbox("84901234567");
  // The mail address's item isn't among them: an outbox is read per recipient.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].code, "123456");
  // Items are stamped with the test clock, not the machine's time.
  EXPECT_EQ(items[0].issuedAt, clock.load());

  service->seedOwner(OwnerSeed{"bob", "secret-pw", "dev-b", "vendor-b"});
  auto rows = service->database().query("SELECT password FROM owners WHERE username = ?", {std::string("bob")});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(textOf(rows[0][0])->find("secret-pw"), std::string::npos) << "passwords are stored hashed";
  EXPECT_TRUE(checkPassword("secret-pw", *textOf(rows[0][0])));
  EXPECT_FALSE(checkPassword("secret-pX", *textOf(rows[0][0])));

  std::string issued = service->issueToken("bob", "dev-b", "session", 60);
  EXPECT_TRUE(service->lookupToken(issued));
  // Searches the hash column for the token's plain text and must find nothing, while lookupToken()
  // finds the token from that same text.
  EXPECT_TRUE(service->database().query("SELECT 1 FROM tokens WHERE hash = ?", {issued}).empty())
      << "tokens are kept as hashes";
  service->revokeToken(issued);
  EXPECT_FALSE(service->lookupToken(issued));
}

// Compares key and value together with the line break and tab between them, so a value under the
// wrong key fails. The url is the bare origin, with the service path under its own key, and the
// host includes the port.
TEST_F(StandInTest, VexaapiPlistCarriesTheRunsSettings) {
  std::string plist = service->config().vexaapiPlist(service->baseURL());
  for (std::string expected : {"<key>url</key>\n\t<string>" + service->origin() + "</string>",
                               "<key>servicePath</key>\n\t<string>" + service->config().servicePath + "</string>",
                               "<key>accessKey</key>\n\t<string>" + service->config().accessKey + "</string>",
                               "<key>secretKey</key>\n\t<string>" + service->config().secretKey + "</string>",
                               "<key>apiKey</key>\n\t<string>" + service->config().apiKey + "</string>",
                               "<key>host</key>\n\t<string>127.0.0.1:" + std::to_string(service->port()) + "</string>",
                               "<key>region</key>\n\t<string>" + service->config().region + "</string>",
                               "<key>service</key>\n\t<string>" + service->config().serviceName + "</string>",
                               std::string("<key>version</key>\n\t<string>1.0</string>")})
    EXPECT_NE(plist.find(expected), std::string::npos) << expected;
}

TEST_F(StandInTest, PagesAnswerWithoutTheRestChecks) {
  service->addPage("/probe", 204, "text/plain", "");
  service->addPage("/terms", 200, "text/html", "<html>terms</html>");
  // Uses a bare client in place of send(): pages lie outside the service path and take no
  // signature, API key or token.
  httplib::SSLClient client("127.0.0.1", service->port());
  client.set_ca_cert_store(storeOf({service->rootCertificateDER()}));
  client.enable_server_certificate_verification(true);
  auto probe = client.Get("/probe");
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->status, 204);
  auto terms = client.Get("/terms");
  ASSERT_TRUE(terms);
  EXPECT_EQ(terms->body, "<html>terms</html>");
  EXPECT_TRUE(service->authFailures().empty());

  // The same pages over plain HTTP on the second port, journalled as such; nothing else is.
  EXPECT_NE(service->plainPort(), service->port());
  EXPECT_EQ(service->plainOrigin(), "http://127.0.0.1:" + std::to_string(service->plainPort()));
  httplib::Client plain("127.0.0.1", service->plainPort());
  auto plainTerms = plain.Get("/terms");
  ASSERT_TRUE(plainTerms);
  EXPECT_EQ(plainTerms->status, 200);
  EXPECT_EQ(plainTerms->body, "<html>terms</html>");
  ASSERT_TRUE(service->last("/terms"));
  // The same page was fetched over TLS before; last() gives the latest entry, which is the plain
  // one.
  EXPECT_EQ(service->last("/terms")->profile, "plain");
  auto rest = plain.Post(service->config().servicePath + "/login", "{}", "application/json");
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->status, 404);
}

// Follows three codes in turn: one is used up correctly, one runs out, and one is lost to wrong
// tries.
TEST_F(StandInTest, CodesKeepTheirFormatLifetimeTriesAndResendDelay) {
  // In order: format, lifetime in seconds, tries, and seconds before another code may be sent.
  // "XX-XX-XX" gives 8 characters, six of them digits.
  CodeRule rule{"XX-XX-XX", 300, 3, 60};
  auto code = service->issueCode("84901234567", "activation", rule);
  ASSERT_TRUE(code);
  ASSERT_EQ(code->size(), 8u);
  EXPECT_EQ((*code)[2], '-');
  auto items = service->outbox("84901234567");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].code, *code) << "the outbox shows the code as issued, separators included";
  EXPECT_EQ(items[0].format, "XX-XX-XX");
  EXPECT_EQ(items[0].kind, "activation");

  double wait = 0;
  EXPECT_FALSE(service->issueCode("84901234567", "activation", rule, &wait)) << "within the resend delay";
  // The clock hasn't moved since the first code, so the whole delay is still to come.
  EXPECT_EQ(wait, 60);

  std::string digits;
  for (char c : *code)
    if (c != '-') digits.push_back(c);
  std::string wrongDigits = digits;
  // Moves the first digit on by one, 9 going to 0, so the result is sure to differ from the real
  // code whatever was issued.
  wrongDigits[0] = wrongDigits[0] == '9' ? '0' : static_cast<char>(wrongDigits[0] + 1);
  EXPECT_EQ(service->checkCode("84901234567", "activation", digits, /*strict=*/true).result, CodeCheck::wrong)
      << "a strict check wants the separators";
  auto wrong = service->checkCode("84901234567", "activation", wrongDigits);
  EXPECT_EQ(wrong.result, CodeCheck::wrong);
  // Of three tries the strict check above took one and this took another. A strict mismatch in the
  // separators alone therefore costs a try too.
  EXPECT_EQ(wrong.remaining, 1);
  EXPECT_EQ(service->checkCode("84901234567", "other", digits).result, CodeCheck::none) << "codes are per kind";
  EXPECT_EQ(service->checkCode("84901234567", "activation", digits).result, CodeCheck::ok)
      << "separators are ignored by default";
  EXPECT_EQ(service->checkCode("84901234567", "activation", digits).result, CodeCheck::none)
      << "a code is spent once used";

  // Exactly the delay: at 60 s a new code may be issued, not just after it.
  clock = clock.load() + 60;
  auto second = service->issueCode("84901234567", "activation", rule);
  ASSERT_TRUE(second) << "the resend delay has passed";
  // Exactly the lifetime: a code is already expired when its 300 s are reached.
  clock = clock.load() + 300;
  EXPECT_EQ(service->checkCode("84901234567", "activation", *second).result, CodeCheck::expired);

  auto third = service->issueCode("alice@example.com", "passwordReset", CodeRule{"XXXXXX", 300, 2, 0});
  ASSERT_TRUE(third);
  std::string wrongCode = *third;
  wrongCode[5] = wrongCode[5] == '9' ? '0' : static_cast<char>(wrongCode[5] + 1);
  EXPECT_EQ(service->checkCode("alice@example.com", "passwordReset", wrongCode).result, CodeCheck::wrong);
  // With two tries allowed, the second wrong one is itself reported as exhausted, not as wrong
  // with 0 remaining.
  EXPECT_EQ(service->checkCode("alice@example.com", "passwordReset", wrongCode).result, CodeCheck::exhausted);
  EXPECT_EQ(service->checkCode("alice@example.com", "passwordReset", *third).result, CodeCheck::exhausted)
      << "no code is accepted once the tries are gone";
  EXPECT_EQ(service->checkCode("alice@example.com", "passwordReset", "").result, CodeCheck::exhausted);
}

// Follows requests from creation through push to settlement or expiry. A request leaves PENDING
// once, either by being settled or by the clock.
TEST_F(StandInTest, RequestsArePushedAndExpireOnTheClock) {
  const std::string publicKey = freshDevicePublicKey();
  std::vector<std::pair<std::string, JSON>> pushed;
  service->setPushSink(
      [&](const std::string& firebaseID, const JSON& payload) { pushed.emplace_back(firebaseID, payload); });

  service->seedOwner(OwnerSeed{"dave", "pw", "device-d", "vendor-d"});
  // Made while dave has no device to push to. It stays pending and is settled by hand below.
  std::string quiet = service->createRequest("dave");
  EXPECT_TRUE(pushed.empty()) << "no device with a firebaseID: nothing is pushed";
  ASSERT_TRUE(service->seedActivatedDevice(DeviceSeed{"dave", "device-d", "vendor-d", publicKey, "fcm-d"}));

  RequestSpec spec;
  spec.clusterName = "cluster-2";
  spec.lifetime = 120;
  spec.details = JSON{{"hashes", JSON::array({"AAAA"})}};
  std::string id = service->createRequest("dave", spec);
  // Still just one: seeding the device didn't push the earlier request after the fact.
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].first, "fcm-d");
  EXPECT_EQ(pushed[0].second["transactionID"], id);
  EXPECT_EQ(pushed[0].second["x-cluster-name"], "cluster-2");
  EXPECT_TRUE(pushed[0].second["aps"]["alert"].contains("title"));

  auto request = service->pendingRequest(id);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->state, "PENDING");
  EXPECT_EQ(request->owner, "dave");
  EXPECT_EQ(request->expiresAt - request->createdAt, 120);
  EXPECT_EQ(request->details["hashes"][0], "AAAA");

  EXPECT_TRUE(service->settleRequest(quiet, "CANCELLED"));
  EXPECT_FALSE(service->settleRequest(quiet, "CONFIRMED")) << "only a PENDING request moves on";
  EXPECT_EQ(service->pendingRequest(quiet)->state, "CANCELLED");

  std::string qr = service->createQr();
  // A QR request starts without an owner; one is named when it is settled.
  EXPECT_EQ(service->pendingRequest(qr)->kind, "qr");
  EXPECT_EQ(service->pendingRequest(qr)->owner, "");
  // One second beyond the 120 s of both open requests. Expiry shows on the next read, with no call
  // needed to bring it about.
  clock = clock.load() + 121;
  EXPECT_EQ(service->pendingRequest(id)->state, "EXPIRED");
  EXPECT_FALSE(service->settleRequest(id, "CONFIRMED")) << "an expired request cannot be confirmed";
  EXPECT_FALSE(service->settleRequest(qr, "CONFIRMED", "dave")) << "the QR request's 120 s are over too";
  EXPECT_FALSE(service->pendingRequest("no-such-id"));
  EXPECT_NE(id, quiet);
}

}  // namespace
