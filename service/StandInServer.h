#pragma once

#include "service/Route.h"
#include "service/Values.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace standin {

class CodeLedger;
class Database;
class DeviceLedger;
class OwnerLedger;
class RequestLedger;
class TokenLedger;
enum class OTPCheck;
enum class TLSProfile;
struct CodeRule;
struct CodeVerdict;
struct Config;
struct DeviceSeed;
struct FaultRule;
struct JournalEntry;
struct OutboxItem;
struct OwnerSeed;
struct PendingRequest;
struct QrSpec;
struct RequestSpec;
struct SeededDevice;

/// The local HTTPS stand-in of the signing service on 127.0.0.1: the servers, the routes and
/// pages, and each request through its checks to its handler (Exchange.cpp). The journal, the
/// fault rules and the ledgers are pieces of their own; a route reaches the ledger it uses
/// (`tokenLedger()` ...), and the calls further down repeat the ledgers' for the tests and the
/// demo, each handing over to its piece.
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
  /// As `addPage`, and `served` runs, on the server's thread, each time the page is served.
  void addPage(const std::string& path, int status, std::string contentType, std::string body,
               std::function<void()> served);

  Database& database();
  CodeLedger& codeLedger();
  TokenLedger& tokenLedger();
  OwnerLedger& ownerLedger();
  DeviceLedger& deviceLedger();
  RequestLedger& requestLedger();

  /// Headers for a request that passes every check: the signer's job, done here so that tests
  /// and the demo can talk to the stand-in before the application's signer exists.
  HeaderList signedHeaders(const std::string& path, const std::string& body, const std::string& securityToken = "",
                           const std::string& clientUUID = "") const;

  // The fault rules (FaultRules.h).
  void addFault(FaultRule rule);
  std::vector<std::string> unusedFaults() const;
  size_t heldCount() const;
  size_t heldCount(const std::string& path) const;
  void releaseHeld();
  /// Frees the replies held on `path` alone.
  void releaseHeld(const std::string& path);

  // The journal (Journal.h).
  std::vector<JournalEntry> requests(const std::string& path = "*") const;
  std::optional<JournalEntry> last(const std::string& path = "*") const;
  std::vector<JournalEntry> authFailures() const;
  std::vector<std::string> handlerExceptions() const;

  // The codes and the outbox (CodeLedger.h); `issueCode(to, kind)` by `CodeRule{}`.
  void deliver(OutboxItem item);
  std::vector<OutboxItem> outbox(const std::string& to) const;
  std::optional<std::string> issueCode(const std::string& to, const std::string& kind);
  std::optional<std::string> issueCode(const std::string& to, const std::string& kind, const CodeRule& rule,
                                       double* wait = nullptr);
  CodeVerdict checkCode(const std::string& to, const std::string& kind, const std::string& code, bool strict = false);
  void setCodeRule(const std::string& kind, const CodeRule& rule);
  CodeRule codeRule(const std::string& kind) const;

  // Owners and tokens (OwnerLedger.h, TokenLedger.h).
  void seedOwner(const OwnerSeed& seed);
  void setOwnerState(const std::string& username, const std::string& state);
  std::string issueToken(const std::string& owner, const std::string& device, const std::string& scope,
                         double lifetime);
  void revokeToken(const std::string& token);
  void expireToken(const std::string& token);
  size_t expireTokens(const std::string& device, const std::string& scope);
  std::optional<TokenInfo> lookupToken(const std::string& token) const;

  // Devices (DeviceLedger.h).
  std::optional<SeededDevice> seedActivatedDevice(const DeviceSeed& seed);
  void setDeviceState(const std::string& deviceUUID, const std::string& state);
  OTPCheck checkDeviceOTP(const std::string& deviceUUID, const std::string& otp, bool rotate,
                          std::string* newOtpEncrypted = nullptr);
  std::optional<std::string> rotateDeviceOTP(const std::string& deviceUUID);
  JSON makeChallenge(const std::string& deviceUUID, const std::string& hashOID = "2.16.840.1.101.3.4.2.1",
                     bool pss = false);
  bool verifyDeviceSignature(const std::string& deviceUUID, const std::string& signatureBase64);
  void setPushSink(std::function<void(const std::string& firebaseID, const JSON& payload)> sink);
  bool push(const std::string& owner, const JSON& payload);

  // Requests (RequestLedger.h); without a spec, by `RequestSpec{}` and `QrSpec{}`.
  std::string createRequest(const std::string& owner);
  std::string createRequest(const std::string& owner, const RequestSpec& spec);
  std::string createQr();
  std::string createQr(const QrSpec& spec);
  std::optional<PendingRequest> pendingRequest(const std::string& id) const;
  bool settleRequest(const std::string& id, const std::string& state, const std::string& owner = "");

 private:
  struct Impl;
  explicit StandIn(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace standin
