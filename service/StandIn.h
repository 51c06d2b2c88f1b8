#pragma once

#include "service/Database.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

using JSON = nlohmann::ordered_json;
using Bytes = std::vector<uint8_t>;
using HeaderList = std::vector<std::pair<std::string, std::string>>;

/// The chain the stand-in presents on a handshake, all on the same port: what a real service
/// sends and what an attacker tries.
enum class TLSProfile {
  good,              // a leaf of the root
  otherCA,           // a leaf of the other CA (trusted by the default store, not pinned)
  unknownCA,         // a leaf of a CA nobody trusts
  expired,           // a leaf of the root, past its validity
  wrongHost,         // a leaf of the root for another host
  abortHandshake,    // no certificate at all
  withIntermediate,  // a leaf of the intermediate, then the intermediate (under the root)
  rootAppended,      // a leaf of the unknown CA, the unknown CA, then the root appended
  sameNameOtherKey,  // a leaf of a root named as the root but with another key, then that root
  selfSignedLeaf,    // a server certificate that signs itself
  notYetValid,       // a leaf of the root whose validity starts tomorrow
  clientAuthOnly,    // a leaf of the root for client authentication only
  nonCAIssuer,       // a leaf signed by a leaf of the root (no CA), then that leaf
};
std::string_view profileName(TLSProfile profile);

struct Config {
  std::string accessKey;
  std::string secretKey;
  std::string region = "ap-southeast-1";
  std::string serviceName = "execute-api";
  std::string apiKey;
  std::string version = "1.0";
  std::string servicePath = "/vexa/v1";
  /// Seconds since 1970. Tests pass their manual clock; empty means the system clock.
  std::function<double()> now;
  std::string database = ":memory:";
  int port = 0;  // 0: a free port
  double dateSkew = 300;
  double accessTokenLifetime = 900;
  double refreshTokenLifetime = 2592000;
  /// Host names the certificates carry besides localhost and 127.0.0.1.
  std::vector<std::string> extraHostNames;
  /// The root authority in PEM, certificate and private key, so that a root a client pins lasts
  /// across starts (the demo keeps it in its folder); both empty: a fresh root for this run.
  std::string rootCertificatePEM;
  std::string rootKeyPEM;
  /// The identity service's public key (PEM) its evidence tokens (ES256) verify under; empty: no
  /// face-check evidence is accepted.
  std::string evidencePublicKeyPEM;

  /// Fresh random keys for one run, so no key is built into the code.
  static Config forTests(std::function<double()> now);
  /// The "vexaapi" property list the application reads, pointing at `baseURL`. It holds the
  /// signing keys, so it is written only into a test's or the demo's own bundle folder.
  std::string vexaapiPlist(const std::string& baseURL) const;
};

/// How a path expects the caller to authenticate, beyond the signature.
enum class TokenForm {
  none,    // no X-Amz-Security-Token
  bearer,  // "Bearer " + a token the stand-in issued
  basic,   // "Basic " + Base64 of prefix ":" id ":" password
};
enum class Presence { absent, present, optional };

enum class JSONType { string, integer, boolean, number, object, array, any };
struct Field {
  std::string name;
  JSONType type = JSONType::string;
  bool required = true;
};

/// An issued token's row.
struct TokenInfo {
  std::string owner;
  std::string device;
  std::string scope;  // "session", "activation", "sendDevice", "refresh"
  double expires = 0;
};

/// What a handler sees of one request that passed every check.
struct Call {
  std::string path;  // the REST path, after the service path
  JSON body;
  std::map<std::string, std::string> headers;  // lower-case names
  /// The token form of the route that the request matched, and for the bearer form its scope.
  TokenForm tokenForm = TokenForm::none;
  std::string tokenScope;
  std::optional<TokenInfo> token;  // bearer form
  std::string basicPrefix, basicId, basicPassword;
  double now = 0;
  std::vector<std::string> warnings;  // unknown members and the like
  /// From "requestID" (version "-" system version "-" vendor identifier, maybe after a blank).
  std::string vendorID;
};

struct Reply {
  int status = 200;
  JSON body = JSON::object();
};

class StandIn;
using Handler = std::function<Reply(Call&, StandIn&)>;

/// A further way into a route: a token form and, for the bearer form, the token scope.
struct TokenOption {
  TokenForm token = TokenForm::bearer;
  std::string scope = "session";
};

/// A REST path: its token form, client identifier rule, body schema and handler. Adding a path
/// of the service is one of these.
///
/// A bearer token must be of the route's scope and alive, and its owner and device in good
/// standing (3208 to 3213 otherwise). A Basic token names a device ("DEVICE_UUID") or an owner
/// ("USERNAME"), whose standing is checked the same way (3211 to 3213). A route of the scope
/// "refresh" takes an empty bearer token as an unknown one (3209): the phone sends "Bearer "
/// alone when it has none stored.
struct Route {
  Route() = default;
  Route(TokenForm token, std::string scope, Presence clientUUID, std::vector<Field> schema, Handler handler,
        std::vector<TokenOption> alsoAccepts = {})
      : token(token),
        scope(std::move(scope)),
        clientUUID(clientUUID),
        schema(std::move(schema)),
        handler(std::move(handler)),
        alsoAccepts(std::move(alsoAccepts)) {}

  TokenForm token = TokenForm::bearer;
  std::string scope = "session";  // the token scope a bearer route accepts
  Presence clientUUID = Presence::optional;
  std::vector<Field> schema;
  Handler handler;
  /// Further forms the path takes, tried after the first in order; `Call::tokenForm` and
  /// `Call::tokenScope` tell the handler which one matched.
  std::vector<TokenOption> alsoAccepts;
};

/// Raw bodies a fault can answer with.
enum class RawBody { nonJSON, empty, array, number, string, truncatedJSON, refreshTokenIsExpired, huge };

struct FaultAction {
  enum class Kind { reply, removeField, setField, status, raw, hold, drop, truncate, reset, delay };
  Kind kind = Kind::reply;
  int code = 0;
  std::string description;
  JSON fields = JSON::object();
  bool replaceBody = true;
  std::string field;
  JSON value;
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::optional<RawBody> rawKind;
  double seconds = 0;

  /// {"error": code, "errorDescription": description} plus `extra`, replacing the handler's
  /// reply (the handler does not run) or merged into it.
  static FaultAction reply(int code, std::string description, JSON extra = JSON::object(), bool replace = true);
  static FaultAction removeField(std::string name);
  /// Sets a member to any JSON value: null, or another type than the handler's ("0" for 0).
  static FaultAction setField(std::string name, JSON value);
  /// Any HTTP status with any body (the handler does not run).
  static FaultAction httpStatus(int status, std::string body, std::string contentType = "application/json");
  static FaultAction raw(RawBody kind);
  /// Keeps the reply until `releaseHeld()`; late replies go to a client that may have gone.
  static FaultAction hold();
  /// Sends the headers, then closes the connection without a body.
  static FaultAction drop();
  /// Sends the headers and half the body, then closes.
  static FaultAction truncate();
  /// Resets the connection without any response.
  static FaultAction reset();
  /// Answers after `seconds` of real time. For the demo only: tests hold and advance their clock.
  static FaultAction delay(double seconds);
};

struct FaultRule {
  std::string path = "*";      // a REST path, or "*" for any
  std::optional<int> nthCall;  // 1-based count of calls on the path
  std::function<bool(const JSON& body, const HeaderList& headers)> when;
  int count = 1;  // 0: always
  FaultAction action;
  std::string label;  // shown in the journal; defaults to the path
};

/// One exchange, as the tests read it. Secrets are redacted: tokens, Basic values, the API key,
/// passwords, codes, PINs and key blobs never appear here.
struct JournalEntry {
  double time = 0;
  std::string profile;
  std::string method;
  std::string path;  // the REST path
  HeaderList headers;
  /// The bytes received, secret values masked in place; a body that is not JSON only as
  /// "<not JSON: N bytes, SHA-256 hex>".
  std::string body;
  bool bodyRedacted = false;  // `body` is not the bytes received
  std::string bodySHA256;
  size_t bodyLength = 0;
  JSON parsedBody;  // redacted
  std::string verdict = "ok";
  int refusal = 0;  // the stand-in's own code for a failed check, 0 when all passed
  std::string fault;
  int status = 0;
  std::string reply;  // redacted
  std::vector<std::string> warnings;
  /// The form of "requestID": whether a blank leads it, and the vendor identifier at its tail.
  bool requestIDLeadingBlank = false;
  std::string requestIDVendor;
};

struct OutboxItem {
  std::string to;
  std::string kind;
  std::string code;
  std::string format;
  double issuedAt = 0;
};

struct OwnerSeed {
  std::string username;
  std::string password;
  std::string deviceUUID;
  std::string clientUUID;
  bool ssoEnabled = false;
  JSON ownerInfo = JSON::object();
};

struct DeviceSeed {
  std::string username;
  std::string deviceUUID;    // the service's identifier of the device
  std::string clientUUID;    // the vendor identifier the device sends
  std::string kakPublicKey;  // Base64: SubjectPublicKeyInfo, PKCS#1 or the bare P-256 point
  std::string firebaseID;
};

struct SeededDevice {
  std::string accessToken;
  std::string refreshToken;
  std::string otpEncrypted;  // Base64 of the current one-time code under the device key
};

enum class OTPCheck { ok, wrong, unknownDevice };

/// How a code that a person receives out of band looks and lives. In `format` each 'X' is a
/// digit and anything else a separator sent as it stands ("XX-XX-XX"); `lifetime` and `tries`
/// bound its use, `resendDelay` keeps another of its kind from being sent too soon.
struct CodeRule {
  std::string format = "XXXXXX";
  double lifetime = 300;
  int tries = 5;
  double resendDelay = 0;
};

enum class CodeCheck { ok, wrong, expired, exhausted, none };
struct CodeVerdict {
  CodeCheck result = CodeCheck::none;
  int remaining = 0;  // tries left after this one
};

/// A request a relying party sends for the owner to approve. `lifetime` sets expiredDt;
/// `details` holds whatever else the request carries (hashes, relying party, attributes).
struct RequestSpec {
  std::string type = "SIGN";
  std::string clusterName;  // empty: not clustered
  double lifetime = 300;
  JSON details = JSON::object();
  std::string title = "New request";
  std::string body = "A request is waiting for your approval";
  bool push = true;
};

/// A QR request, made by the test acting as the relying party.
struct QrSpec {
  std::string type = "AUTHENTICATE";
  double lifetime = 120;
  JSON details = JSON::object();
};

/// A signing or QR request as the stand-in keeps it.
struct PendingRequest {
  std::string id;     // transactionID, or qrCodeUUID
  std::string kind;   // "request" or "qr"
  std::string owner;  // empty for a QR request nobody has scanned
  std::string type;
  std::string clusterName;
  std::string state;  // PENDING, CONFIRMED, CANCELLED, EXPIRED
  double createdAt = 0;
  double expiresAt = 0;
  JSON details = JSON::object();
};

/// The local HTTPS stand-in of the signing service on 127.0.0.1.
class StandIn {
 public:
  /// Listens on the configured port (a free one when 0) before returning; nothing on failure.
  static std::unique_ptr<StandIn> start(Config config);
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;
  void stop();

  const Config& config() const;
  int port() const;
  /// "https://127.0.0.1:PORT" + the service path.
  std::string baseURL() const;
  std::string origin() const;
  /// The second loopback port, which serves the pages (`addPage`) over plain HTTP and nothing
  /// else; "http://127.0.0.1:PORT". Its journal entries have the profile "plain".
  int plainPort() const;
  std::string plainOrigin() const;
  double now() const;

  Bytes rootCertificateDER() const;          // the CA the test bundle pins and the default store trusts
  Bytes otherCACertificateDER() const;       // in the default store, not pinned
  Bytes intermediateCertificateDER() const;  // under the root; `withIntermediate` leaves are its
  std::string rootCertificatePEM() const;

  /// The profile of the next handshakes: `handshakes` of them, then `good` again; 0: until changed.
  void setTLSProfile(TLSProfile profile, int handshakes = 0);

  void addRoute(const std::string& path, Route route);
  /// A plain page (any method but the REST checks do not apply): probes, web pages; also served
  /// over plain HTTP on `plainPort()`.
  void addPage(const std::string& path, int status, std::string contentType, std::string body);

  void addFault(FaultRule rule);
  /// Rules that still had uses left (an "always" rule counts once it matched).
  std::vector<std::string> unusedFaults() const;
  size_t heldCount() const;
  void releaseHeld();

  std::vector<JournalEntry> requests(const std::string& path = "*") const;
  std::optional<JournalEntry> last(const std::string& path = "*") const;
  std::vector<JournalEntry> authFailures() const;
  std::vector<std::string> handlerExceptions() const;

  void deliver(OutboxItem item);
  std::vector<OutboxItem> outbox(const std::string& to) const;
  /// A fresh code of `kind` for `to`, delivered to the outbox in `rule.format`; it replaces the
  /// one before. Nothing while the resend delay of the last one runs (`*wait`: seconds left).
  std::optional<std::string> issueCode(const std::string& to, const std::string& kind, const CodeRule& rule = {},
                                       double* wait = nullptr);
  /// Checks `code` against the latest of `kind` sent to `to`, on the stand-in's clock. The
  /// separators of the format are ignored unless `strict`. A right code is spent; a wrong one
  /// costs a try, and none is accepted once the tries are gone.
  CodeVerdict checkCode(const std::string& to, const std::string& kind, const std::string& code, bool strict = false);
  /// The rule the paths issue `kind`'s codes by from now on (how they look, live and resend), as
  /// a test or an area's defaults set it; `CodeRule{}` for a kind never set.
  void setCodeRule(const std::string& kind, const CodeRule& rule);
  CodeRule codeRule(const std::string& kind) const;

  /// Owners, devices and tokens.
  void seedOwner(const OwnerSeed& seed);
  std::string issueToken(const std::string& owner, const std::string& device, const std::string& scope,
                         double lifetime);
  void revokeToken(const std::string& token);
  /// The token runs out now (3208 for an access token), as its lifetime would on the clock.
  void expireToken(const std::string& token);
  /// Every live token of `scope` issued to the service's device `device` runs out now: the tokens
  /// a real login issued, which the application keeps only in its encrypted store. How many.
  size_t expireTokens(const std::string& device, const std::string& scope);
  std::optional<TokenInfo> lookupToken(const std::string& token) const;

  /// An owner's device as if activated: its key registered, a session and a refresh token
  /// issued, the first one-time code made. Nothing when the key cannot be read.
  std::optional<SeededDevice> seedActivatedDevice(const DeviceSeed& seed);
  /// "ACTIVE", "DEACTIVATED" (its tokens then get 3211) or "REPLACED" (3212).
  void setDeviceState(const std::string& deviceUUID, const std::string& state);
  /// "REGISTERED", "PENDING" (waiting for the operator's approval), "ACTIVE", "BLOCKED" or
  /// "DELETED" (the last two: 3213 for its tokens and its Basic logins).
  void setOwnerState(const std::string& username, const std::string& state);
  /// Checks `otp` against the device's current code (the code is kept hashed). With `rotate` a
  /// new code replaces it, also after a wrong one, and `newOtpEncrypted` gets it.
  OTPCheck checkDeviceOTP(const std::string& deviceUUID, const std::string& otp, bool rotate,
                          std::string* newOtpEncrypted = nullptr);
  /// A new code replaces the device's current one: how a route that accepted a code spends it.
  /// The new code as "otpEncrypted" (Base64) gives it, or nothing for an unknown device.
  std::optional<std::string> rotateDeviceOTP(const std::string& deviceUUID);
  /// A fresh challenge for the device: {"hashAlgorithmOID", "signAlgo", "signAlgoParams" (only
  /// for PSS, its content is not read), "challenge": Base64 of 32 random bytes}. It replaces the
  /// device's pending one.
  JSON makeChallenge(const std::string& deviceUUID, const std::string& hashOID = "2.16.840.1.101.3.4.2.1",
                     bool pss = false);
  /// The device's signature (Base64) over its pending challenge, by its registered key. The
  /// challenge is spent either way.
  bool verifyDeviceSignature(const std::string& deviceUUID, const std::string& signatureBase64);

  /// Where pushes go: the test's or the demo's push stand-in. Without one nothing is pushed.
  void setPushSink(std::function<void(const std::string& firebaseID, const JSON& payload)> sink);
  /// Pushes to the owner's latest device that gave a firebaseID; false when there is none.
  bool push(const std::string& owner, const JSON& payload);

  /// A PENDING request for `owner`; its transactionID. Unless `spec.push` is false it is pushed
  /// to the owner's latest device as {"transactionID", "x-cluster-name" (when clustered),
  /// "aps": {"alert": {"title", "body"}}}.
  std::string createRequest(const std::string& owner, const RequestSpec& spec = {});
  /// A PENDING QR request; its qrCodeUUID, which the test shows the device as a QR code.
  std::string createQr(const QrSpec& spec = {});
  /// The request (either kind) with its state as of the stand-in's clock: PENDING turns EXPIRED
  /// at expiresAt. Nothing for an unknown id.
  std::optional<PendingRequest> pendingRequest(const std::string& id) const;
  /// Moves a PENDING request to `state` (CONFIRMED or CANCELLED), binding a QR request to
  /// `owner` when given. False, and nothing changed, unless it is PENDING (expired included).
  bool settleRequest(const std::string& id, const std::string& state, const std::string& owner = "");

  Database& database();

  /// Headers for a request that passes every check: the signer's job, done here so that tests
  /// and the demo can talk to the stand-in before the application's signer exists.
  HeaderList signedHeaders(const std::string& path, const std::string& body, const std::string& securityToken = "",
                           const std::string& clientUUID = "") const;

 private:
  struct Impl;
  explicit StandIn(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace standin
