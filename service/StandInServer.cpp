/*
 * Starts and stops two loopback servers, one HTTPS and one plain HTTP, which pass each request
 * they route to the same handler, `Impl::handle`. `start` builds the state, registers the service
 * routes, binds and starts the HTTPS server and then the plain one, and gives up with null at the
 * first step that fails. Both servers share one `Impl`, so their requests meet the same routes,
 * pages, journal, fault rules and ledgers. `stop` takes the servers down in the same order and
 * leaves that state readable. The ledger, journal and fault calls further down hand over to the
 * pieces held in `Impl`, while `signedHeaders` builds a signed request's headers here.
 */
#include "service/StandInServer.h"

#include "service/ServerSupport.h"
#include "service/SigV4.h"
#include "service/StandInImpl.h"
#include "service/routes/Routes.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <ctime>
#include <utility>

namespace standin {
namespace {

// Drops the fraction of a second and formats in UTC, so 0.9 gives "19700101T000000Z". That is 16
// characters plus the terminator for a four-digit year, which fits the 20 bytes.
std::string formatAmzDate(double seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char out[20];
  std::strftime(out, sizeof out, "%Y%m%dT%H%M%SZ", &tm);
  return out;
}

}  // namespace

// Members are initialised in the order the struct declares them, so `config` and `db` must stay
// declared ahead of the ledgers, and `tokens` ahead of `devices` and `devices` ahead of
// `requests`, which take them. `database` must not be null, as it is dereferenced here. `clock()`
// captures `this`, so an `Impl` has to stay at one address; holding it by `unique_ptr` ensures
// that.
StandIn::Impl::Impl(Config configuration, std::unique_ptr<Database> database)
    : config(std::move(configuration)),
      db(std::move(database)),
      tokens(*db, clock()),
      owners(*db),
      devices(*db, tokens, config),
      codes(*db, clock()),
      requests(*db, clock(), devices) {}

StandIn::StandIn(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Destroying a `std::thread` that is still joinable ends the process, so the threads are joined
// here first. After an explicit `stop` this call returns at once.
StandIn::~StandIn() { stop(); }

std::unique_ptr<StandIn> StandIn::start(Config config) {
  // The database is opened while `config` is still whole; the next step moves it into `Impl`, and
  // from there on `impl->config` is the one to read.
  auto db = Database::open(config.database);
  if (!db) return nullptr;
  auto impl = std::make_unique<Impl>(std::move(config), std::move(db));
  impl->chains = ServedChains::make(impl->config, impl->now());
  if (!impl->chains) return nullptr;

  // The raw pointer stays good when `impl` is moved into the service, because the `ServedChains`
  // object itself does not move. `Impl` declares `chains` before `server`, so the server is
  // destroyed first.
  ServedChains* chains = impl->chains.get();
  impl->server = std::make_unique<httplib::SSLServer>([chains](SSL_CTX& context) {
    SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION);
    chains->serveOn(context);
    return true;
  });
  // The context is set up inside the constructor, so a failure there shows up here, before
  // anything is bound.
  if (!impl->server->is_valid()) return nullptr;
  // One exchange per connection: every request makes a new handshake, so a profile change and
  // the client's trust challenge apply to each.
  impl->server->set_keep_alive_max_count(1);
  impl->server->set_tcp_nodelay(true);
  impl->server->set_write_timeout(30);
  // 64 shifted left by 20 is 67,108,864 bytes, or 64 MiB; httplib refuses a larger body before the
  // handler sees it.
  impl->server->set_payload_max_length(64u << 20);
  // The constructor is private, so `make_unique` cannot call it. From here on an early return also
  // runs `~StandIn`, which cleans up whatever has been started.
  std::unique_ptr<StandIn> service(new StandIn(std::move(impl)));
  StandIn* self = service.get();
  // Done before any port is bound, so no request can arrive ahead of the service's routes.
  addServiceRoutes(*self);
  // Holds a bare pointer to the service, which is valid for as long as the server threads run
  // because `stop` joins them before `impl_` is destroyed.
  auto handler = [self](const httplib::Request& request, httplib::Response& response) {
    self->impl_->handle(request, response, *self);
  };
  auto& server = *self->impl_->server;
  // The pattern matches every path, so httplib does no routing by path; that is left to `handle`.
  server.Post(".*", handler);
  server.Get(".*", handler);
  server.Put(".*", handler);
  server.Delete(".*", handler);
  server.Patch(".*", handler);
  listenAlone(server);
  // Both branches report failure as a port that is not positive: a configured port that is taken
  // becomes -1, so the one check below covers them. With 0 configured, the port the system picked
  // is stored, and `port()` and `origin()` report that one.
  if (self->impl_->config.port == 0) {
    self->impl_->port = server.bind_to_any_port("127.0.0.1");
  } else {
    self->impl_->port = server.bind_to_port("127.0.0.1", self->impl_->config.port) ? self->impl_->config.port : -1;
  }
  if (self->impl_->port <= 0) return nullptr;
  // Binding happened on the calling thread, so the port is already known and a failure could still
  // be returned. The lambda refers to the server object owned by `Impl`, not to a local of this
  // function.
  self->impl_->thread = std::thread([&server] { server.listen_after_bind(); });
  // Stop must not race the start of the accept loop; the loop starts at once.
  waitUntilRunning(server);

  // Takes the same handler but registers GET and POST alone, and its port is always a free one,
  // whatever `config.port` says.
  self->impl_->plainServer = std::make_unique<httplib::Server>();
  auto& plain = *self->impl_->plainServer;
  plain.set_keep_alive_max_count(1);
  plain.set_tcp_nodelay(true);
  plain.set_write_timeout(30);
  plain.Get(".*", handler);
  plain.Post(".*", handler);
  listenAlone(plain);
  self->impl_->plainPort = plain.bind_to_any_port("127.0.0.1");
  // The HTTPS server is already running at this point; destroying `service` on this return stops
  // it and joins its thread.
  if (self->impl_->plainPort <= 0) return nullptr;
  self->impl_->plainThread = std::thread([&plain] { plain.listen_after_bind(); });
  waitUntilRunning(plain);
  return service;
}

// Can be called again: resetting `server` marks the service as stopped, and a later call returns
// at the first line. `impl_` itself is kept, so the journal and the ledgers can still be read
// afterwards, and `port()` keeps its last value.
void StandIn::stop() {
  if (!impl_ || !impl_->server) return;
  // The joins below wait for requests still in their handlers, because httplib finishes its
  // workers before the listen call returns. The fault rules are therefore stopped ahead of the
  // servers.
  impl_->faults.stop();
  // A server that never listened (its port was taken) has no accept loop to wait for.
  if (impl_->thread.joinable()) waitUntilRunning(*impl_->server);
  impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  // Only after the join, since the thread's lambda uses this object until it ends.
  impl_->server.reset();
  if (impl_->plainServer) {
    if (impl_->plainThread.joinable()) waitUntilRunning(*impl_->plainServer);
    impl_->plainServer->stop();
    if (impl_->plainThread.joinable()) impl_->plainThread.join();
    impl_->plainServer.reset();
  }
}

const Config& StandIn::config() const { return impl_->config; }
int StandIn::port() const { return impl_->port; }
std::string StandIn::origin() const { return "https://127.0.0.1:" + std::to_string(impl_->port); }
int StandIn::plainPort() const { return impl_->plainPort; }
std::string StandIn::plainOrigin() const { return "http://127.0.0.1:" + std::to_string(impl_->plainPort); }
std::string StandIn::baseURL() const { return origin() + impl_->config.servicePath; }
double StandIn::now() const { return impl_->now(); }
Bytes StandIn::rootCertificateDER() const { return impl_->chains->rootCertificateDER(); }
Bytes StandIn::otherCACertificateDER() const { return impl_->chains->otherCACertificateDER(); }
Bytes StandIn::intermediateCertificateDER() const { return impl_->chains->intermediateCertificateDER(); }
std::string StandIn::rootCertificatePEM() const { return impl_->chains->rootCertificatePEM(); }
void StandIn::setTLSProfile(TLSProfile profile, int handshakes) { impl_->chains->setProfile(profile, handshakes); }

// The lock lets a route be added while the servers are running. A path that is already present
// gets the new route in place of the old one.
void StandIn::addRoute(const std::string& path, Route route) {
  std::lock_guard lock(impl_->routesMutex);
  impl_->routes[path] = std::move(route);
}

// Passes an empty function for `served`, meaning there is nothing to run when the page is served.
void StandIn::addPage(const std::string& path, int status, std::string contentType, std::string body) {
  addPage(path, status, std::move(contentType), std::move(body), {});
}

void StandIn::addPage(const std::string& path, int status, std::string contentType, std::string body,
                      std::function<void()> served) {
  std::lock_guard lock(impl_->routesMutex);
  impl_->pages[path] = Impl::Page{status, std::move(contentType), std::move(body), std::move(served)};
}

// These references point into `impl_`, so they last as long as the `StandIn` does, including after
// `stop`.
Database& StandIn::database() { return *impl_->db; }
CodeLedger& StandIn::codeLedger() { return impl_->codes; }
TokenLedger& StandIn::tokenLedger() { return impl_->tokens; }
OwnerLedger& StandIn::ownerLedger() { return impl_->owners; }
DeviceLedger& StandIn::deviceLedger() { return impl_->devices; }
RequestLedger& StandIn::requestLedger() { return impl_->requests; }

// Signs for POST to the HTTPS port, with `path` given without the service path. The caller has to
// send exactly this body and these headers, as the signature is computed over them.
HeaderList StandIn::signedHeaders(const std::string& path, const std::string& body, const std::string& securityToken,
                                  const std::string& clientUUID) const {
  const Config& config = impl_->config;
  HeaderList headers{{"Content-Type", "application/json"},
                     {"Host", "127.0.0.1:" + std::to_string(impl_->port)},
                     {"X-Amz-Date", formatAmzDate(now())},
                     {"X-Api-key", config.apiKey},
                     {"X-Version-Dorv", config.version}};
  // The optional headers go in before the names are collected, so they are signed when present. An
  // empty value leaves the header out altogether rather than sending it blank.
  if (!securityToken.empty()) headers.emplace_back("X-Amz-Security-Token", securityToken);
  if (!clientUUID.empty()) headers.emplace_back("X-Client-UUID", clientUUID);
  std::vector<std::string> names;
  // Signs every header gathered so far, by lower-case name as SigV4 requires: with neither
  // optional value these are content-type, host, x-amz-date, x-api-key and x-version-dorv.
  // `Authorization` is appended afterwards, since it carries the signature and cannot be part of
  // it.
  for (auto& [name, value] : headers) names.push_back(lower(name));
  SigV4Request request{"POST", config.servicePath + path, "", headers, body};
  headers.emplace_back("Authorization", authorizationFor(request, config.accessKey, config.secretKey, config.region,
                                                         config.serviceName, names));
  return headers;
}

void StandIn::addFault(FaultRule rule) { impl_->faults.addFault(std::move(rule)); }
std::vector<std::string> StandIn::unusedFaults() const { return impl_->faults.unusedFaults(); }
size_t StandIn::heldCount() const { return impl_->faults.heldCount(); }
void StandIn::releaseHeld() { impl_->faults.releaseHeld(); }
size_t StandIn::heldCount(const std::string& path) const { return impl_->faults.heldCount(path); }
void StandIn::releaseHeld(const std::string& path) { impl_->faults.releaseHeld(path); }

std::vector<JournalEntry> StandIn::requests(const std::string& path) const { return impl_->journal.requests(path); }
std::optional<JournalEntry> StandIn::last(const std::string& path) const { return impl_->journal.last(path); }
std::vector<JournalEntry> StandIn::authFailures() const { return impl_->journal.authFailures(); }
std::vector<std::string> StandIn::handlerExceptions() const { return impl_->journal.handlerExceptions(); }

void StandIn::deliver(OutboxItem item) { impl_->codes.deliver(std::move(item)); }
std::vector<OutboxItem> StandIn::outbox(const std::string& to) const { return impl_->codes.outbox(to); }
// Hands over a default `CodeRule{}` without asking `codeRule(kind)` for the one set for this kind;
// a caller who wants another rule uses the overload below.
std::optional<std::string> StandIn::issueCode(const std::string& to, const std::string& kind) {
  return impl_->codes.issueCode(to, kind, CodeRule{});
}
// `wait` is null when the caller leaves it out, and is passed on as it is.
std::optional<std::string> StandIn::issueCode(const std::string& to, const std::string& kind, const CodeRule& rule,
                                              double* wait) {
  return impl_->codes.issueCode(to, kind, rule, wait);
}
CodeVerdict StandIn::checkCode(const std::string& to, const std::string& kind, const std::string& code, bool strict) {
  return impl_->codes.checkCode(to, kind, code, strict);
}
void StandIn::setCodeRule(const std::string& kind, const CodeRule& rule) { impl_->codes.setCodeRule(kind, rule); }
CodeRule StandIn::codeRule(const std::string& kind) const { return impl_->codes.codeRule(kind); }

void StandIn::seedOwner(const OwnerSeed& seed) { impl_->owners.seedOwner(seed); }
void StandIn::setOwnerState(const std::string& username, const std::string& state) {
  impl_->owners.setOwnerState(username, state);
}
std::string StandIn::issueToken(const std::string& owner, const std::string& device, const std::string& scope,
                                double lifetime) {
  return impl_->tokens.issueToken(owner, device, scope, lifetime);
}
void StandIn::revokeToken(const std::string& token) { impl_->tokens.revokeToken(token); }
void StandIn::expireToken(const std::string& token) { impl_->tokens.expireToken(token); }
size_t StandIn::expireTokens(const std::string& device, const std::string& scope) {
  return impl_->tokens.expireTokens(device, scope);
}
std::optional<TokenInfo> StandIn::lookupToken(const std::string& token) const {
  return impl_->tokens.lookupToken(token);
}

std::optional<SeededDevice> StandIn::seedActivatedDevice(const DeviceSeed& seed) {
  return impl_->devices.seedActivatedDevice(seed);
}
void StandIn::setDeviceState(const std::string& deviceUUID, const std::string& state) {
  impl_->devices.setDeviceState(deviceUUID, state);
}
// With `newOtpEncrypted` left out, a null pointer goes on to the ledger.
OTPCheck StandIn::checkDeviceOTP(const std::string& deviceUUID, const std::string& otp, bool rotate,
                                 std::string* newOtpEncrypted) {
  return impl_->devices.checkDeviceOTP(deviceUUID, otp, rotate, newOtpEncrypted);
}
std::optional<std::string> StandIn::rotateDeviceOTP(const std::string& deviceUUID) {
  return impl_->devices.rotateDeviceOTP(deviceUUID);
}
JSON StandIn::makeChallenge(const std::string& deviceUUID, const std::string& hashOID, bool pss) {
  return impl_->devices.makeChallenge(deviceUUID, hashOID, pss);
}
bool StandIn::verifyDeviceSignature(const std::string& deviceUUID, const std::string& signatureBase64) {
  return impl_->devices.verifyDeviceSignature(deviceUUID, signatureBase64);
}
void StandIn::setPushSink(std::function<void(const std::string&, const JSON&)> sink) {
  impl_->devices.setPushSink(std::move(sink));
}
bool StandIn::push(const std::string& owner, const JSON& payload) { return impl_->devices.push(owner, payload); }

// Goes through the overload with a spec, so both forms create a request in the same way.
std::string StandIn::createRequest(const std::string& owner) { return createRequest(owner, RequestSpec{}); }
std::string StandIn::createRequest(const std::string& owner, const RequestSpec& spec) {
  return impl_->requests.createRequest(owner, spec);
}
std::string StandIn::createQr() { return createQr(QrSpec{}); }
std::string StandIn::createQr(const QrSpec& spec) { return impl_->requests.createQr(spec); }
std::optional<PendingRequest> StandIn::pendingRequest(const std::string& id) const {
  return impl_->requests.pendingRequest(id);
}
bool StandIn::settleRequest(const std::string& id, const std::string& state, const std::string& owner) {
  return impl_->requests.settleRequest(id, state, owner);
}

}  // namespace standin
