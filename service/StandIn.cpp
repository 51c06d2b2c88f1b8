/*
 * Runs a scriptable HTTPS service on the loopback address, with a plain-HTTP twin for fixed pages.
 * StandIn::start opens the database, builds a certificate chain for each TLS profile and starts
 * both listeners; Impl::handle then takes every request through recording, checks, handler, fault
 * and answer. Callers steer it through routes, pages, faults and profiles, and read the journal
 * afterwards. In-memory state is split into groups with a mutex each, while owners, devices,
 * tokens and codes live in the database, whose own mutex spans read-then-write sequences. The
 * server threads hold raw pointers into Impl, so stop() has to join them before it is freed.
 */
#include "service/StandIn.h"

#include "service/DeviceCrypto.h"
#include "service/ServerSupport.h"
#include "service/SigV4.h"
#include "service/TestCA.h"
#include "service/routes/Routes.h"

#include "KORVANE_PELLIX/core/LogRedaction.h"

#include <httplib.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

namespace standin {
namespace {

// The form under which journalIn files header names and redactedHeader compares them, since HTTP
// header names ignore case.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Seconds since the Unix epoch, with their fraction. Used when the configuration brings no clock,
// and by start() to cover the real time as well.
double systemNow() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Takes the sequence length from the lead byte, then wants each following byte to begin with the
// bits 10. For 0xC3 0xA9, 0xC3 >> 5 is 6, so one more byte is due, and 0xA9 >> 6 is 2, so the pair
// passes.
bool validUTF8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t extra;
    if (c < 0x80)
      extra = 0;
    else if ((c >> 5) == 6)
      extra = 1;
    else if ((c >> 4) == 14)
      extra = 2;
    else if ((c >> 3) == 30)
      extra = 3;
    else
      return false;
    // The text is not empty inside the loop, so size() - 1 cannot wrap. A three-byte lead with one
    // byte after it gives 0 + 2 > 1 and is refused before the reads below run past the end.
    if (i + extra > text.size() - 1) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    i += extra + 1;
  }
  return true;
}

// The values of secret names (the application log's rule, `isSecretName`) replaced; true when
// one was.
bool redact(JSON& value) {
  bool changed = false;
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      // A null stays null. Anything else under a secret name, a whole object included, is replaced
      // without being descended into.
      if (isSecretName(it.key()) && !it.value().is_null()) {
        // A value that already is the mark does not count as a change, so a second pass over the
        // same JSON returns false.
        changed |= it.value() != "<redacted>";
        it.value() = "<redacted>";
      } else {
        changed |= redact(it.value());
      }
    }
  } else if (value.is_array()) {
    for (auto& item : value) changed |= redact(item);
  }
  return changed;
}

// Whether a secret name still holds a value (not null, empty or masked).
bool holdsSecret(const JSON& value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      const JSON& member = it.value();
      // A number, object or array under a secret name counts as held too, because it equals
      // neither string.
      if (isSecretName(it.key()) && !member.is_null() && member != "<redacted>" && member != "") return true;
      if (holdsSecret(member)) return true;
    }
  } else if (value.is_array()) {
    for (const auto& item : value)
      if (holdsSecret(item)) return true;
  }
  return false;
}

struct JournalText {
  std::string text;
  // True when `text` no longer equals the bytes that came in.
  bool redacted = false;
};

// A JSON body as received, with the secret values masked in place (a sent "\/" stays "\/").
// A name the masking cannot see (written with escapes) is caught by the parsed form, and the
// body is then written from it. Anything else is kept only as its length and hash: it may hold
// anything, a password included.
JournalText journalBody(const std::string& bytes, const JSON& parsed) {
  // Must come before the discarded test: empty input does not parse as JSON either, and would be
  // journalled as "not JSON".
  if (bytes.empty()) return {};
  if (parsed.is_discarded())
    return {"<not JSON: " + std::to_string(bytes.size()) + " bytes, SHA-256 " + sha256Hex(bytes) + ">", true};
  JournalText out{redactSecrets(bytes), false};
  // The masking works on text, so its result is parsed again to see whether it is still JSON and
  // whether a secret is left. If not sound, the text is rebuilt from `parsed`, at the price of the
  // sender's spacing and escapes.
  JSON masked = JSON::parse(out.text, nullptr, /*allow_exceptions=*/false);
  if (masked.is_discarded() || holdsSecret(masked)) {
    // Masks a copy, because the caller goes on to hand the unmasked `parsed` to the handlers.
    JSON copy = parsed;
    redact(copy);
    out.text = copy.dump();
  }
  out.redacted = out.text != bytes;
  return out;
}

// Keeps the scheme word of the token header, so the journal still shows which form was sent:
// "Bearer abc" becomes "Bearer <redacted>". A value without a blank is masked whole.
std::string redactedHeader(const std::string& name, const std::string& value) {
  std::string key = lower(name);
  if (key == "x-amz-security-token") {
    auto blank = value.find(' ');
    return (blank == std::string::npos ? std::string() : value.substr(0, blank + 1)) + "<redacted>";
  }
  if (key == "x-api-key") return "<redacted>";
  return value;
}

// `integer` takes a number written without fraction or exponent: 5 fits both integer and number,
// 5.0 only number. A null fits none but `any`.
bool hasType(const JSON& value, JSONType type) {
  switch (type) {
    case JSONType::string: return value.is_string();
    case JSONType::integer: return value.is_number_integer();
    case JSONType::boolean: return value.is_boolean();
    case JSONType::number: return value.is_number();
    case JSONType::object: return value.is_object();
    case JSONType::array: return value.is_array();
    case JSONType::any: return true;
  }
  return false;
}

// Reads yyyyMMddTHHmmssZ as seconds since the epoch, or gives nothing. All digits are checked
// before the first std::stoi, which would otherwise throw on other text.
std::optional<double> parseAmzDate(const std::string& text) {
  if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z') return std::nullopt;
  for (size_t i = 0; i < 15; ++i)
    if (i != 8 && !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, hence the two subtractions.
  tm.tm_year = std::stoi(text.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(text.substr(4, 2)) - 1;
  tm.tm_mday = std::stoi(text.substr(6, 2));
  tm.tm_hour = std::stoi(text.substr(9, 2));
  tm.tm_min = std::stoi(text.substr(11, 2));
  tm.tm_sec = std::stoi(text.substr(13, 2));
  // Second 60 is let through, as std::tm allows it for a leap second.
  if (tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60)
    return std::nullopt;
  // timegm reads the fields as UTC; mktime would shift them by the machine's time zone.
  return static_cast<double>(timegm(&tm));
}

// The inverse of parseAmzDate; the fraction of a second is dropped. The 16 characters and their
// terminator fit the buffer.
std::string formatAmzDate(double seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char out[20];
  std::strftime(out, sizeof out, "%Y%m%dT%H%M%SZ", &tm);
  return out;
}

// The slot on each SSL object in which the certificate callback leaves the profile it chose and
// journalIn finds it again. The function-local static allocates it once, even when several threads
// arrive together.
int profileIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// The common shape of refused checks, token states and failed handlers. The `reply` fault writes
// the same two members.
JSON refusalBody(int code, const std::string& description) {
  return JSON{{"error", code}, {"errorDescription", description}};
}

// The profiles that need a leaf; start() fails when one of these has none. abortHandshake is left
// out because it presents no certificate. A new profile that presents one needs an entry here, a
// name in profileName and a chain in start(), since the callback's served.at() throws for a
// profile without a chain.
constexpr TLSProfile kProfiles[] = {
    TLSProfile::good,           TLSProfile::otherCA,          TLSProfile::unknownCA,      TLSProfile::expired,
    TLSProfile::wrongHost,      TLSProfile::withIntermediate, TLSProfile::rootAppended,   TLSProfile::sameNameOtherKey,
    TLSProfile::selfSignedLeaf, TLSProfile::notYetValid,      TLSProfile::clientAuthOnly, TLSProfile::nonCAIssuer};

}  // namespace

// These names are what a journal entry carries for a TLS request; a plain one is marked "plain"
// instead.
std::string_view profileName(TLSProfile profile) {
  switch (profile) {
    case TLSProfile::good: return "good";
    case TLSProfile::otherCA: return "otherCA";
    case TLSProfile::unknownCA: return "unknownCA";
    case TLSProfile::expired: return "expired";
    case TLSProfile::wrongHost: return "wrongHost";
    case TLSProfile::abortHandshake: return "abortHandshake";
    case TLSProfile::withIntermediate: return "withIntermediate";
    case TLSProfile::rootAppended: return "rootAppended";
    case TLSProfile::sameNameOtherKey: return "sameNameOtherKey";
    case TLSProfile::selfSignedLeaf: return "selfSignedLeaf";
    case TLSProfile::notYetValid: return "notYetValid";
    case TLSProfile::clientAuthOnly: return "clientAuthOnly";
    case TLSProfile::nonCAIssuer: return "nonCAIssuer";
  }
  return "?";
}

// Draws fresh credentials for each call, so nothing has to be agreed beforehand: the client must
// take them from this Config. The clock passed in drives every expiry that reads now().
Config Config::forTests(std::function<double()> now) {
  Config config;
  std::string access = base64(randomBytes(15));
  // Base64 may contain '+' and '/'. Those become 'X', which matters because parseAuthorization
  // splits the credential at slashes. Fifteen bytes encode to 20 characters without padding, so
  // the whole key has 22.
  for (char& c : access) c = std::isalnum(static_cast<unsigned char>(c)) ? std::toupper(c) : 'X';
  config.accessKey = "AK" + access;
  config.secretKey = base64(randomBytes(30));
  config.apiKey = newToken();
  config.now = std::move(now);
  return config;
}

// Writes the settings a client needs as an XML property list. The URL is split into base and
// service path, which the reader of the file has to join again.
std::string Config::vexaapiPlist(const std::string& baseURL) const {
  // Enough for element content; quotes need escaping only inside attributes, and no value is
  // written there.
  auto escape = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '&')
        out += "&amp;";
      else if (c == '<')
        out += "&lt;";
      else if (c == '>')
        out += "&gt;";
      else
        out.push_back(c);
    }
    return out;
  };
  std::string host = baseURL;
  if (auto scheme = host.find("://"); scheme != std::string::npos) host = host.substr(scheme + 3);
  host = host.substr(0, host.find('/'));
  std::string base = baseURL.substr(
      0, baseURL.size() - (baseURL.size() >= servicePath.size() && baseURL.compare(baseURL.size() - servicePath.size(),
                                                                                   servicePath.size(), servicePath) == 0
                               ? servicePath.size()
                               : 0));
  // The keys the application's configuration reader takes; all strings.
  const std::pair<const char*, std::string> entries[] = {{"url", base},
                                                         {"servicePath", servicePath},
                                                         {"host", host},
                                                         {"region", region},
                                                         {"service", serviceName},
                                                         {"accessKey", accessKey},
                                                         {"secretKey", secretKey},
                                                         {"apiKey", apiKey},
                                                         {"version", version}};
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n";
  for (auto& [key, value] : entries)
    out += "\t<key>" + std::string(key) + "</key>\n\t<string>" + escape(value) + "</string>\n";
  return out + "</dict>\n</plist>\n";
}

// With `replace` the handler is skipped and the body is built from these values alone. Without it
// the handler runs, its effects stay, and the code, text and extra members are laid over its
// reply.
FaultAction FaultAction::reply(int code, std::string description, JSON extra, bool replace) {
  FaultAction action;
  action.kind = Kind::reply;
  action.code = code;
  action.description = std::move(description);
  action.fields = std::move(extra);
  action.replaceBody = replace;
  return action;
}
// The handler runs as usual; the member is taken out of its reply afterwards.
FaultAction FaultAction::removeField(std::string name) {
  FaultAction action;
  action.kind = Kind::removeField;
  action.field = std::move(name);
  return action;
}
// Overwrites the member, or adds it when the handler's reply has none. The handler still runs.
FaultAction FaultAction::setField(std::string name, JSON value) {
  FaultAction action;
  action.kind = Kind::setField;
  action.field = std::move(name);
  action.value = std::move(value);
  return action;
}
// The body goes out exactly as given under this status, and the handler does not run.
FaultAction FaultAction::httpStatus(int status, std::string body, std::string contentType) {
  FaultAction action;
  action.kind = Kind::status;
  action.status = status;
  action.body = std::move(body);
  action.contentType = std::move(contentType);
  return action;
}
namespace {
// The actions that carry nothing but their kind.
FaultAction ofKind(FaultAction::Kind kind) {
  FaultAction action;
  action.kind = kind;
  return action;
}
}  // namespace

// Every kind but truncatedJSON stands in for the whole reply and skips the handler. truncatedJSON
// cuts the handler's own reply in half, so there the handler has to run.
FaultAction FaultAction::raw(RawBody kind) {
  FaultAction action;
  action.kind = Kind::raw;
  action.rawKind = kind;
  return action;
}
// Of these four, hold, drop and truncate let the handler run, so the service changes state
// although the client may not learn of it. Reset skips the handler.
FaultAction FaultAction::hold() { return ofKind(Kind::hold); }
FaultAction FaultAction::drop() { return ofKind(Kind::drop); }
FaultAction FaultAction::truncate() { return ofKind(Kind::truncate); }
FaultAction FaultAction::reset() { return ofKind(Kind::reset); }

// The wait uses real time, whatever clock the configuration supplies, and ends early when the
// service stops.
FaultAction FaultAction::delay(double seconds) {
  FaultAction action;
  action.kind = Kind::delay;
  action.seconds = seconds;
  return action;
}

// The state shared by the server threads and the callers of StandIn. The configuration and
// certificate chains are filled before a listener runs and only read afterwards, so they take no
// lock; the other groups name their mutex.
struct StandIn::Impl {
  Config config;
  std::unique_ptr<Database> db;
  std::unique_ptr<TestCA> root, otherRoot, unknownRoot;
  /// What a profile presents: its leaf, then the certificates sent after it (owned by `issuers`
  /// and the roots).
  struct ServedChain {
    std::unique_ptr<CertifiedKey> leaf;
    std::vector<X509*> rest;
  };
  std::map<TLSProfile, ServedChain> served;
  std::unique_ptr<TestCA> intermediate;
  std::vector<std::unique_ptr<TestCA>> issuers;  // the others that sign served chains
  std::mutex profileMutex;                       // guards profile, profileHandshakes
  TLSProfile profile = TLSProfile::good;
  int profileHandshakes = 0;  // 0: until changed

  // Called by the certificate callback for the connection being set up. With a count of 2, the
  // first call leaves 1; the second reaches 0 and resets the profile to good, yet still returns
  // the old one because it was copied first.
  TLSProfile takeProfile() {
    std::lock_guard lock(profileMutex);
    TLSProfile current = profile;
    if (profileHandshakes > 0 && --profileHandshakes == 0) profile = TLSProfile::good;
    return current;
  }
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;
  // The same pages over plain HTTP, so a client that would follow an http: address can be caught.
  std::unique_ptr<httplib::Server> plainServer;
  std::thread plainThread;
  int plainPort = 0;

  std::mutex routesMutex;  // guards routes and pages
  // Keyed by the path after the service path, whereas `pages` is keyed by the raw path as sent.
  std::map<std::string, Route> routes;
  struct Page {
    int status;
    std::string contentType, body;
  };
  std::map<std::string, Page> pages;

  // `remaining` starts at the rule's count and falls with each use. A count of 0 means no limit;
  // `remaining` then has no meaning, and `used` alone tells whether the rule fired.
  struct RuleState {
    FaultRule rule;
    int remaining;
    bool used = false;
  };
  mutable std::mutex faultsMutex;  // guards rules and callCounts
  std::vector<RuleState> rules;
  // Requests so far for each journalled path, counted from 1 and compared with a rule's nthCall.
  std::map<std::string, int> callCounts;

  mutable std::mutex journalMutex;  // guards journal and exceptions
  std::vector<JournalEntry> journal;
  std::vector<std::string> exceptions;

  std::mutex pushMutex;  // guards pushSink
  std::function<void(const std::string&, const JSON&)> pushSink;
  mutable std::mutex codeRulesMutex;  // guards codeRules
  std::map<std::string, CodeRule> codeRules;

  mutable std::mutex holdMutex;  // guards held, releases and stopping
  // Signalled when a request starts to wait, when held ones are released and on stop. Both held
  // and delayed requests sleep on it.
  std::condition_variable holdChanged;
  size_t held = 0;
  // A counter and not a flag: each waiter compares it with the value it saw on arrival, so one
  // release frees all who wait and nobody has to reset it.
  uint64_t releases = 0;
  bool stopping = false;

  // The one clock for token expiry, code lifetimes, date skew and journal times. A test can move
  // time by moving config.now.
  double now() const { return config.now ? config.now() : systemNow(); }

  // Rules are tried in the order they were added, and the first that fits is the only one spent.
  // The predicate comes last, so it runs only for a rule that fits otherwise. It runs under
  // faultsMutex, which is not recursive, so it must not call addFault or unusedFaults. The rule is
  // returned as a copy, to be used without the lock.
  std::optional<FaultRule> takeFault(const std::string& path, int call, const JSON& body, const HeaderList& headers) {
    std::lock_guard lock(faultsMutex);
    for (auto& state : rules) {
      if (state.rule.path != "*" && state.rule.path != path) continue;
      if (state.rule.nthCall && *state.rule.nthCall != call) continue;
      if (state.rule.count != 0 && state.remaining <= 0) continue;
      if (state.rule.when && !state.rule.when(body, headers)) continue;
      if (state.rule.count != 0) --state.remaining;
      state.used = true;
      return state.rule;
    }
    return std::nullopt;
  }

  // Blocks the server thread until a release made after its arrival, or until stop. The counter is
  // read under the same lock that releaseHeld takes, so no release can slip in between reading and
  // waiting.
  void waitForRelease() {
    std::unique_lock lock(holdMutex);
    ++held;
    holdChanged.notify_all();
    uint64_t seen = releases;
    holdChanged.wait(lock, [&] { return releases != seen || stopping; });
    --held;
  }

  /// 3213 for an owner deleted or blocked, 3211 for a device deactivated, 3212 for one
  /// replaced; nothing while both stand (or are unknown: the handler answers those).
  std::optional<Reply> standing(const std::string& owner, const std::string& device) {
    auto ownerRow = db->query("SELECT state FROM owners WHERE username = ?", {owner});
    auto deviceRow = db->query("SELECT state FROM devices WHERE uuid = ?", {device});
    std::string ownerState = ownerRow.empty() ? "" : textOf(ownerRow[0][0]).value_or("");
    std::string deviceState = deviceRow.empty() ? "" : textOf(deviceRow[0][0]).value_or("");
    // The owner is judged before the device: a blocked owner with a replaced device gets 3213. A
    // missing row leaves an empty state, which matches none of these tests.
    if (ownerState == "DELETED" || ownerState == "BLOCKED")
      return Reply{200, refusalBody(3213, "The owner no longer exists or is blocked")};
    if (deviceState == "DEACTIVATED") return Reply{200, refusalBody(3211, "The device has been deactivated")};
    if (deviceState == "REPLACED") return Reply{200, refusalBody(3212, "Another device has been activated")};
    return std::nullopt;
  }

  // The scope is part of the search, so a revoked session token shown where a refresh token is due
  // counts as unknown, not as revoked.
  bool isRevoked(const std::string& token, const std::string& scope) {
    return !db->query("SELECT 1 FROM tokens WHERE hash = ? AND scope = ? AND revoked = 1", {sha256Hex(token), scope})
                .empty();
  }

  // Hides revoked tokens but still returns expired ones. The caller has to compare `expires`,
  // which is how authorise tells "expired" from "not valid".
  std::optional<TokenInfo> lookupToken(const std::string& token) {
    auto rows = db->query("SELECT owner, device, scope, expires FROM tokens WHERE hash = ? AND revoked = 0",
                          {sha256Hex(token)});
    if (rows.empty()) return std::nullopt;
    return TokenInfo{textOf(rows[0][0]).value_or(""), textOf(rows[0][1]).value_or(""), textOf(rows[0][2]).value_or(""),
                     realOf(rows[0][3]).value_or(0)};
  }

  /// One request through the stages, in order: `journalIn` records it and picks its fault,
  /// `authenticate` checks who signed it, `authorise` what the path lets the caller do, `dispatch`
  /// runs the path's handler, `applyFault` shapes the answer and `answer` journals and sends it.
  /// A stage that refuses leaves the reply for the later ones; faults apply whatever it said.
  struct Exchange;
  Exchange journalIn(const httplib::Request& request);
  bool authenticate(Exchange& exchange);
  bool authorise(Exchange& exchange);
  void dispatch(Exchange& exchange, StandIn& self);
  void applyFault(Exchange& exchange);
  void answer(Exchange& exchange, httplib::Response& response);
  void handle(const httplib::Request& request, httplib::Response& response, StandIn& self);
};

// What the stages hand on to each other for one request. It refers to httplib's request without
// owning it, so it must not outlive the handler call; handle() keeps it on its stack.
struct StandIn::Impl::Exchange {
  explicit Exchange(const httplib::Request& request) : request(request) {}

  const httplib::Request& request;
  JournalEntry entry;
  std::string rawPath, query;
  // Unmasked names and values, which the signature check needs. The masked copies go into the
  // journal entry.
  HeaderList headers;
  std::map<std::string, std::string> lowerHeaders;  // repeated headers joined with ","
  JSON parsed;                                      // null when the body is not JSON
  std::optional<Page> page;
  std::optional<FaultRule> fault;
  bool faultReplaces = false;  // the handler does not run
  std::optional<Route> route;
  Call call;
  Reply reply;
  std::string contentType = "application/json";
  std::optional<std::string> bytes;  // set by a page or a fault; otherwise the reply's body

  // The name must be given in lower case. Nothing means the header was not sent; an empty string
  // means it was sent without a value.
  std::optional<std::string> header(std::string_view name) const {
    auto found = lowerHeaders.find(std::string(name));
    if (found == lowerHeaders.end()) return std::nullopt;
    return found->second;
  }
  // Sets the answer and the journal together. A non-zero `refusal` is what authFailures() looks
  // for. The text is copied into the body first and moved into the verdict last; the other order
  // would send an empty description.
  void refuse(int code, std::string why, int status = 403) {
    reply = Reply{status, refusalBody(code, why)};
    entry.refusal = code;
    entry.verdict = std::move(why);
  }
};

// Gathers everything before a check is made, so refused requests are journalled and can meet a
// fault as well. The entry is only filled here; answer() adds it to the journal once the reply is
// known.
StandIn::Impl::Exchange StandIn::Impl::journalIn(const httplib::Request& request) {
  Exchange exchange(request);
  JournalEntry& entry = exchange.entry;
  entry.time = now();
  entry.method = request.method;
  // A null SSL marks the plain listener. On TLS the certificate callback has stored the profile on
  // the SSL object during the handshake.
  if (!request.ssl)
    entry.profile = "plain";
  else
    entry.profile = profileName(static_cast<TLSProfile>(
        reinterpret_cast<intptr_t>(SSL_get_ex_data(const_cast<SSL*>(request.ssl), profileIndex()))));
  // The target is the URI as sent, still encoded and with its query, which is what the client
  // signed; httplib has already decoded request.path.
  std::string target = request.target.empty() ? request.path : request.target;
  exchange.rawPath = target.substr(0, target.find('?'));
  exchange.query = target.find('?') == std::string::npos ? "" : target.substr(target.find('?') + 1);
  for (auto& [name, value] : request.headers) {
    // httplib files the peer's addresses among the headers; they were never on the wire.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
    exchange.headers.emplace_back(name, value);
    entry.headers.emplace_back(name, redactedHeader(name, value));
    auto& slot = exchange.lowerHeaders[lower(name)];
    // "a" and then "b" become "a,b". An empty first value leaves the slot empty, and the next
    // value simply takes its place.
    slot = slot.empty() ? value : slot + "," + value;
  }
  entry.bodyLength = request.body.size();
  entry.bodySHA256 = sha256Hex(request.body);
  exchange.parsed = JSON::parse(request.body, nullptr, /*allow_exceptions=*/false);
  auto journalled = journalBody(request.body, exchange.parsed);
  // Only after journalBody, which has to see the discarded value to recognise a body that is not
  // JSON. From here on such a body looks like a JSON null and fails the schema check as no object.
  if (exchange.parsed.is_discarded()) exchange.parsed = nullptr;
  entry.body = std::move(journalled.text);
  entry.bodyRedacted = journalled.redacted;
  // The entry gets its own masked copy; exchange.parsed keeps the real values for the handler.
  entry.parsedBody = exchange.parsed;
  redact(entry.parsedBody);
  const JSON& parsed = exchange.parsed;
  if (parsed.is_object() && parsed.contains("requestID") && parsed["requestID"].is_string()) {
    std::string requestID = parsed["requestID"];
    // Everything after the second dash is kept: "a-b-c-d" gives "c-d". With fewer than two dashes
    // the field stays as it was.
    entry.requestIDLeadingBlank = !requestID.empty() && requestID[0] == ' ';
    size_t first = requestID.find('-');
    size_t second = first == std::string::npos ? first : requestID.find('-', first + 1);
    if (second != std::string::npos) entry.requestIDVendor = requestID.substr(second + 1);
  }

  {
    std::lock_guard lock(routesMutex);
    // Copied under the lock, so that addPage can replace the page while this request is still
    // being answered.
    if (auto found = pages.find(exchange.rawPath); found != pages.end()) exchange.page = found->second;
  }
  const std::string& servicePath = config.servicePath;
  const std::string& rawPath = exchange.rawPath;
  // With a service path of "/api", "/api/login" is journalled, routed and matched by faults as
  // "/login". A page, or a path without the prefix, keeps its full path.
  entry.path =
      exchange.page
          ? rawPath
          : (rawPath.compare(0, servicePath.size(), servicePath) == 0 ? rawPath.substr(servicePath.size()) : rawPath);
  int call;
  {
    std::lock_guard lock(faultsMutex);
    // Raised before takeFault, so the first request to a path is call 1. Requests that a check
    // refuses later are counted too.
    call = ++callCounts[entry.path];
  }
  exchange.fault = takeFault(entry.path, call, parsed, exchange.headers);
  if (auto& fault = exchange.fault) {
    entry.fault = fault->label.empty() ? fault->path : fault->label;
    auto kind = fault->action.kind;
    // True for faults that would throw the handler's reply away; its effects on the database are
    // then avoided as well. The checks still run.
    exchange.faultReplaces = (kind == FaultAction::Kind::reply && fault->action.replaceBody) ||
                             kind == FaultAction::Kind::status || kind == FaultAction::Kind::reset ||
                             (kind == FaultAction::Kind::raw && fault->action.rawKind != RawBody::truncatedJSON);
  }
  exchange.call.path = entry.path;
  exchange.call.headers = exchange.lowerHeaders;
  exchange.call.now = entry.time;
  return exchange;
}

// Returns true when the request may go on; otherwise the refusal is already in place. The first
// failing check decides the code, so a request with both a wrong API key and a wrong signature
// gets 9401. The signature comes last because it relies on the date having been read.
bool StandIn::Impl::authenticate(Exchange& exchange) {
  const httplib::Request& request = exchange.request;
  std::string contentTypeHeader = lower(exchange.header("content-type").value_or(""));
  // "application/json; charset=utf-8" is cut to "application/json", and blanks before the
  // semicolon are dropped below.
  std::string mediaType = contentTypeHeader.substr(0, contentTypeHeader.find(';'));
  while (!mediaType.empty() && mediaType.back() == ' ') mediaType.pop_back();
  std::string amzDate = exchange.header("x-amz-date").value_or("");
  auto signedTime = parseAmzDate(amzDate);

  // Gives the reason the signature fails, or nothing. It is called only from the last branch,
  // after the cheaper checks have passed.
  auto signatureProblem = [&]() -> std::optional<std::string> {
    auto authorization = parseAuthorization(exchange.header("authorization").value_or(""));
    if (!authorization) return "malformed Authorization";
    if (!constantTimeEquals(authorization->accessKey, config.accessKey)) return "unknown access key";
    // The key is derived from the date in the scope, while the signed text holds X-Amz-Date, so
    // both have to name the same day.
    if (authorization->date != amzDate.substr(0, 8) || authorization->region != config.region ||
        authorization->service != config.serviceName)
      return "wrong credential scope";
    // Names are compared as listed, so a client has to list them in lower case.
    auto& list = authorization->signedHeaders;
    // These two must be signed whether sent or not; the ones below need signing only when they are
    // present.
    for (const char* required : {"host", "x-amz-date"})
      if (std::find(list.begin(), list.end(), required) == list.end())
        return std::string("unsigned header ") + required;
    for (const char* name :
         {"content-type", "x-amz-security-token", "x-api-key", "x-version-dorv", "x-cluster-name", "x-client-uuid"})
      if (exchange.header(name) && std::find(list.begin(), list.end(), name) == list.end())
        return std::string("unsigned header ") + name;
    // canonicalRequest would write an empty value for a header that was not sent, so a listed but
    // absent one is refused before that.
    for (auto& name : list)
      if (!exchange.header(name)) return "signed header missing: " + name;
    // Built from the raw path, query, headers and body bytes, not from decoded or parsed forms,
    // because the client signed what it sent.
    SigV4Request signedRequest{request.method, exchange.rawPath, exchange.query, exchange.headers, request.body};
    std::string canonical = canonicalRequest(signedRequest, list);
    std::string expected = signature(config.secretKey, authorization->date, config.region, config.serviceName,
                                     stringToSign(amzDate, authorization->scope(), canonical));
    if (!constantTimeEquals(expected, authorization->signature)) return "signature does not match";
    return std::nullopt;
  };

  if (request.method != "POST" || mediaType != "application/json" || !validUTF8(request.body)) {
    exchange.refuse(9405, "POST with a UTF-8 application/json body expected");
  } else if (!constantTimeEquals(exchange.header("x-api-key").value_or(""), config.apiKey)) {
    exchange.refuse(9401, "missing or wrong API key");
  } else if (exchange.header("x-version-dorv").value_or("") != config.version) {
    exchange.refuse(9426, "unsupported version");
  } else if (!signedTime || std::abs(*signedTime - exchange.entry.time) > config.dateSkew) {
    // Measured against the configured clock; a difference of exactly dateSkew still passes. A
    // missing or malformed date ends here as well, since parseAmzDate then gave nothing.
    exchange.refuse(9408, "X-Amz-Date missing or outside the allowed skew");
  } else if (auto problem = signatureProblem()) {
    exchange.refuse(9403, *problem);
  } else {
    return true;
  }
  return false;
}

namespace {

/// Whether the security token has the form the path expects; a Basic token's parts go to `call`.
bool tokenFormFits(const TokenOption& option, const std::string& securityToken, Call& call) {
  switch (option.token) {
    // A path without a token refuses any token that comes along.
    case TokenForm::none: return securityToken.empty();
    case TokenForm::bearer:
      // An empty refresh token is an unknown one: the state check answers it. The blank after
      // the scheme word does not survive the header's trimming then.
      if (option.scope == "refresh" && (securityToken == "Bearer" || securityToken == "Bearer ")) return true;
      // "Bearer " has seven characters, so at least one more has to follow.
      return securityToken.rfind("Bearer ", 0) == 0 && securityToken.size() > 7;
    case TokenForm::basic: {
      if (securityToken.rfind("Basic ", 0) != 0) return false;
      auto decoded = unbase64(securityToken.substr(6));
      if (!decoded) return false;
      std::string text(decoded->begin(), decoded->end());
      // The text is prefix:id:password, cut at the first two colons only, so a password may
      // contain colons: "USERNAME:u1:p:q" gives the password "p:q". An empty password passes here,
      // an empty id does not.
      size_t first = text.find(':');
      size_t second = first == std::string::npos ? first : text.find(':', first + 1);
      if (second == std::string::npos) return false;
      call.basicPrefix = text.substr(0, first);
      call.basicId = text.substr(first + 1, second - first - 1);
      call.basicPassword = text.substr(second + 1);
      return !call.basicId.empty();
    }
  }
  return false;
}

/// The first way `body` breaks `schema`, or nothing; members the schema does not name become
/// warnings.
std::optional<std::string> schemaProblem(const JSON& body, const std::vector<Field>& schema,
                                         std::vector<std::string>& warnings) {
  if (!body.is_object()) return "the body is not a JSON object";
  std::optional<std::string> problem;
  for (auto& field : schema) {
    auto found = body.find(field.name);
    // A missing optional member is fine, but one that is present must have the right type; a null
    // does not pass for a string.
    if (found == body.end()) {
      if (field.required) problem = "missing member " + field.name;
    } else if (!hasType(*found, field.type)) {
      problem = "wrong type of member " + field.name;
    }
    if (problem) break;
  }
  // Runs even after a problem was found, so the journal lists the unknown members of a refused
  // body too.
  for (auto it = body.begin(); it != body.end(); ++it) {
    bool known = std::any_of(schema.begin(), schema.end(), [&](const Field& field) { return field.name == it.key(); });
    if (!known) warnings.push_back("unknown member " + it.key());
  }
  return problem;
}

}  // namespace

// Goes from route to token form, client UUID and schema, and only then to the token's state in the
// database. The first four refuse with an error code; the last gives a reply with status 200. On
// false the reply is already in place.
bool StandIn::Impl::authorise(Exchange& exchange) {
  JournalEntry& entry = exchange.entry;
  {
    std::lock_guard lock(routesMutex);
    // Copied, so the handler later runs without the lock and addRoute may replace the route in the
    // meantime.
    if (auto found = routes.find(entry.path); found != routes.end()) exchange.route = found->second;
  }
  if (!exchange.route) {
    exchange.refuse(9404, "no such path", 404);
    return false;
  }
  const Route& route = *exchange.route;
  Call& call = exchange.call;
  std::string securityToken = exchange.header("x-amz-security-token").value_or("");
  // The route's own form is tried first, then the alternatives in their order. The first that fits
  // decides the form and scope the handler sees.
  std::vector<TokenOption> options{TokenOption{route.token, route.scope}};
  options.insert(options.end(), route.alsoAccepts.begin(), route.alsoAccepts.end());
  auto matched = std::find_if(options.begin(), options.end(),
                              [&](const TokenOption& option) { return tokenFormFits(option, securityToken, call); });
  bool formOK = matched != options.end();
  bool hasClient = exchange.header("x-client-uuid").has_value();
  if (route.clientUUID == Presence::present && !hasClient) formOK = false;
  if (route.clientUUID == Presence::absent && hasClient) formOK = false;
  // This return also keeps `matched` from being dereferenced below when no option fitted.
  if (!formOK) {
    exchange.refuse(9402, "the token form does not fit the path");
    return false;
  }
  if (auto problem = schemaProblem(exchange.parsed, route.schema, entry.warnings)) {
    exchange.refuse(9400, *problem);
    return false;
  }
  call.body = exchange.parsed;
  call.warnings = entry.warnings;
  call.vendorID = entry.requestIDVendor;
  call.tokenForm = matched->token;
  call.tokenScope = matched->token == TokenForm::bearer ? matched->scope : "";

  // The token's state answers with HTTP 200, as the service does; it is not a refused check.
  std::optional<Reply> stateReply;
  if (matched->token == TokenForm::bearer) {
    // Cuts "Bearer ". The bare word, let through for refresh paths, becomes an empty string; no
    // token issued by issueToken has its hash unless newToken returned an empty one.
    const std::string presented = securityToken.size() > 7 ? securityToken.substr(7) : "";
    auto token = lookupToken(presented);
    // A refresh token that ran out or was revoked is told apart (3210): the phone then asks for
    // the password again, where an unknown one (3209) may be a fault of its own store.
    const bool refresh = matched->scope == "refresh";
    // lookupToken hides revoked tokens, so a second query is needed to tell a revoked refresh
    // token from one that was never issued.
    if (refresh && !token && isRevoked(presented, matched->scope)) {
      stateReply = Reply{200, refusalBody(3210, "The refresh token is no longer valid")};
    } else if (!token || token->scope != matched->scope) {
      stateReply = Reply{200, refusalBody(3209, "The token is not valid")};
    } else if (token->expires <= entry.time) {
      // An expiry equal to the present moment counts as run out; expireToken depends on that.
      stateReply = refresh ? Reply{200, refusalBody(3210, "The refresh token is no longer valid")}
                           : Reply{200, refusalBody(3208, "The access token has expired")};
    } else {
      // A token that is itself in order can still be stopped by the state of its owner or device.
      stateReply = standing(token->owner, token->device);
      call.token = token;
    }
  } else if (matched->token == TokenForm::basic) {
    // A login by password meets the same standing of its owner and device as a token does.
    if (call.basicPrefix == "DEVICE_UUID") {
      auto device = db->query("SELECT owner FROM devices WHERE uuid = ?", {call.basicId});
      std::string owner = device.empty() ? "" : textOf(device[0][0]).value_or("");
      if (owner.empty()) {
        // A device with no row of its own may already be named in an owner's row, so the owner's
        // state is looked up through that.
        auto seeded = db->query("SELECT username FROM owners WHERE device = ?", {call.basicId});
        if (!seeded.empty()) owner = textOf(seeded[0][0]).value_or("");
      }
      stateReply = standing(owner, call.basicId);
    } else if (call.basicPrefix == "USERNAME") {
      // A login by user name brings no device, so the empty id leaves only the owner's state to
      // judge.
      stateReply = standing(call.basicId, "");
    }
  }
  if (!stateReply) return true;
  // authFailures() finds these entries by the words "token state", since `refusal` stays 0 here.
  // Both places have to change together.
  entry.verdict = "token state " + std::to_string(stateReply->body["error"].get<int>());
  exchange.reply = std::move(*stateReply);
  return false;
}

void StandIn::Impl::dispatch(Exchange& exchange, StandIn& self) {
  // The fault will supply the whole answer, so running the handler would only change state behind
  // it.
  if (exchange.faultReplaces) return;
  try {
    // Called with none of the Impl locks held, so a handler can use StandIn's methods freely. A
    // route without a handler answers with a default Reply.
    exchange.reply = exchange.route->handler ? exchange.route->handler(exchange.call, self) : Reply{};
  } catch (const std::exception& error) {
    // A std::exception from a handler becomes a 500 reply and a line in handlerExceptions(), where
    // a test can find it even if the client hides the failure.
    std::lock_guard lock(journalMutex);
    exceptions.push_back(exchange.entry.path + ": " + error.what());
    exchange.reply = Reply{500, refusalBody(9500, "handler failed")};
  }
}

// Settles the bytes to send, starting from a page's text or else the reply's JSON. It has to run
// without a fault too, because answer() reads exchange.bytes unconditionally.
void StandIn::Impl::applyFault(Exchange& exchange) {
  Reply& reply = exchange.reply;
  std::string bytes = exchange.bytes ? std::move(*exchange.bytes) : reply.body.dump();
  if (exchange.fault) {
    const auto& action = exchange.fault->action;
    switch (action.kind) {
      case FaultAction::Kind::reply: {
        // Members can be set only on an object, so any other body is replaced by an empty one
        // first.
        JSON body = action.replaceBody || !reply.body.is_object() ? JSON::object() : reply.body;
        body["error"] = action.code;
        body["errorDescription"] = action.description;
        // Written last, so an extra field named "error" wins over the code.
        for (auto it = action.fields.begin(); it != action.fields.end(); ++it) body[it.key()] = it.value();
        // A refusal's 403 is overwritten here too: the client sees an application error under HTTP
        // 200.
        reply.status = 200;
        bytes = body.dump();
        break;
      }
      case FaultAction::Kind::removeField:
        if (reply.body.is_object()) reply.body.erase(action.field);
        bytes = reply.body.dump();
        break;
      case FaultAction::Kind::setField:
        if (reply.body.is_object()) reply.body[action.field] = action.value;
        bytes = reply.body.dump();
        break;
      case FaultAction::Kind::status:
        reply.status = action.status;
        bytes = action.body;
        exchange.contentType = action.contentType;
        break;
      case FaultAction::Kind::raw:
        reply.status = 200;
        switch (*action.rawKind) {
          case RawBody::nonJSON: bytes = "<html><body>Service Unavailable</body></html>"; break;
          case RawBody::empty: bytes.clear(); break;
          case RawBody::array: bytes = "[]"; break;
          case RawBody::number: bytes = "0"; break;
          case RawBody::string: bytes = "\"x\""; break;
          // A body of 40 bytes leaves with its first 20, under a length that matches them. This
          // differs from the truncate fault, which announces the full length.
          case RawBody::truncatedJSON: bytes = bytes.substr(0, bytes.size() / 2); break;
          case RawBody::refreshTokenIsExpired: bytes = "refreshTokenIsExpired"; break;
          case RawBody::huge:
            // 20u << 20 is 20,971,520 bytes of padding in otherwise valid JSON, well above the
            // size up to which answer() journals a body.
            bytes = "{\"error\":0,\"errorDescription\":\"\",\"padding\":\"" + std::string(20u << 20, 'a') + "\"}";
            break;
        }
        break;
      // The wait comes before the entry is journalled, so a held request shows in heldCount() but
      // not yet in requests().
      case FaultAction::Kind::hold: waitForRelease(); break;
      case FaultAction::Kind::delay: {
        std::unique_lock lock(holdMutex);
        // Only stopping ends the wait early; a releaseHeld() wakes the thread, finds the condition
        // false and lets it sleep on.
        holdChanged.wait_for(lock, std::chrono::duration<double>(action.seconds), [&] { return stopping; });
        break;
      }
      // The kinds left over act on the connection and not on the bytes; answer() carries them out.
      default: break;
    }
  }
  exchange.bytes = std::move(bytes);
}

// Journals first and hands the response to httplib afterwards, so a client that has its answer can
// rely on the entry being there.
void StandIn::Impl::answer(Exchange& exchange, httplib::Response& response) {
  JournalEntry& entry = exchange.entry;
  std::string& bytes = *exchange.bytes;
  entry.status = exchange.reply.status;
  // Above 1 MiB only the size is noted, which spares parsing and storing the text.
  if (bytes.size() > (1u << 20)) {
    entry.reply = "<" + std::to_string(bytes.size()) + " bytes>";  // only injected bodies are this big
  } else {
    JSON replyJSON = JSON::parse(bytes, nullptr, /*allow_exceptions=*/false);
    // The stand-in's own replies and injected bodies: masked in place, a page kept as text.
    entry.reply = replyJSON.is_discarded() ? redactSecrets(bytes.substr(0, 4096)) : journalBody(bytes, replyJSON).text;
  }
  {
    std::lock_guard lock(journalMutex);
    journal.push_back(entry);
  }

  response.status = exchange.reply.status;
  // Without a fault the ordinary path at the end applies, as it does for every kind not named
  // below.
  auto kind = exchange.fault ? exchange.fault->action.kind : FaultAction::Kind::reply;
  if (kind == FaultAction::Kind::drop || kind == FaultAction::Kind::truncate) {
    // Read before the bytes are moved into the lambda, which would leave nothing to measure. It is
    // announced as the full length; the provider then returns false and httplib gives the body up.
    // A body of 100 bytes arrives as 50 with truncate and as none with drop.
    size_t length = bytes.size();
    bool half = kind == FaultAction::Kind::truncate;
    response.set_content_provider(length, exchange.contentType,
                                  [bytes = std::move(bytes), half](size_t offset, size_t, httplib::DataSink& sink) {
                                    if (half && offset == 0 && bytes.size() > 1)
                                      sink.write(bytes.data(), bytes.size() / 2);
                                    return false;
                                  });
  } else if (kind == FaultAction::Kind::reset && exchange.request.ssl) {
    // Linger switched on with a time of zero makes closing the socket discard unsent data and
    // reset the connection. The shutdown ends both directions at once, so the empty response set
    // below does not reach the client.
    int fd = SSL_get_fd(const_cast<SSL*>(exchange.request.ssl));
    linger immediate{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
    shutdown(fd, SHUT_RDWR);
    response.set_content("", "text/plain");
  } else {
    response.set_content(bytes, exchange.contentType);
  }
}

// Runs one request through its stages. A page needs neither signature nor token, on either
// listener. The && matters: dispatch reads exchange.route, which is set only once authorise has
// succeeded.
void StandIn::Impl::handle(const httplib::Request& request, httplib::Response& response, StandIn& self) {
  Exchange exchange = journalIn(request);
  if (exchange.page) {
    // Plain pages skip the REST checks.
    exchange.reply.status = exchange.page->status;
    exchange.bytes = exchange.page->body;
    exchange.contentType = exchange.page->contentType;
  } else if (!request.ssl) {
    exchange.refuse(404, "only pages are served over plain HTTP", 404);
  } else if (authenticate(exchange) && authorise(exchange)) {
    dispatch(exchange, self);
  }
  // Both run on every path through this function, so a fault can also reshape a page or a refusal.
  applyFault(exchange);
  answer(exchange, response);
}

StandIn::StandIn(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Joins the server threads before Impl goes; destroying a joinable std::thread would end the
// process.
StandIn::~StandIn() { stop(); }

// Gives null when the database, a certificate or a port cannot be had. Everything a request needs
// is in place before the listeners run: tables, chains, routes, then handlers. Once Impl belongs
// to `service`, an early return runs the destructor, whose stop() ends whatever had been started.
std::unique_ptr<StandIn> StandIn::start(Config config) {
  auto impl = std::make_unique<Impl>();
  impl->config = std::move(config);
  impl->db = Database::open(impl->config.database);
  if (!impl->db) return nullptr;
  // IF NOT EXISTS leaves the rows of a database that already has these tables, so tokens and
  // devices outlast a restart when the database does.
  impl->db->execute(
      "CREATE TABLE IF NOT EXISTS owners (username TEXT PRIMARY KEY, password TEXT, device TEXT, client TEXT,"
      " sso INTEGER, info TEXT, state TEXT);"
      "CREATE TABLE IF NOT EXISTS tokens (hash TEXT PRIMARY KEY, owner TEXT, device TEXT, scope TEXT,"
      " expires REAL, revoked INTEGER DEFAULT 0);"
      "CREATE TABLE IF NOT EXISTS devices (uuid TEXT PRIMARY KEY, owner TEXT, client TEXT, key TEXT,"
      " otp TEXT, challenge TEXT, oid TEXT, pss INTEGER, firebase TEXT, state TEXT, seq INTEGER);"
      "CREATE TABLE IF NOT EXISTS outbox (id INTEGER PRIMARY KEY, recipient TEXT, kind TEXT, code TEXT,"
      " format TEXT, issued REAL);"
      "CREATE TABLE IF NOT EXISTS codes (recipient TEXT, kind TEXT, exact TEXT, digits TEXT, issued REAL,"
      " expires REAL, remaining INTEGER, resend REAL, spent INTEGER DEFAULT 0, PRIMARY KEY (recipient, kind));"
      "CREATE TABLE IF NOT EXISTS requests (id TEXT PRIMARY KEY, kind TEXT, owner TEXT, type TEXT, cluster TEXT,"
      " state TEXT, created REAL, expires REAL, details TEXT);");

  // Validity around both the run's clock and the real one, so trust evaluation on either passes.
  double clockNow = impl->now();
  double realNow = systemNow();
  // 86400 seconds give a day of margin on either side of the two clocks.
  int64_t earliest = static_cast<int64_t>(std::min(clockNow, realNow)) - 86400;
  int64_t latest = static_cast<int64_t>(std::max(clockNow, realNow)) + 86400;
  int64_t year = 365 * 86400;
  const Config& kept = impl->config;
  // A new root is made only when both PEM texts are empty. With either one given, both go to
  // fromPEM, and a failure there ends the start.
  impl->root = kept.rootCertificatePEM.empty() && kept.rootKeyPEM.empty()
                   ? TestCA::make("KORVANE_PELLIX test root", earliest - year, latest + 10 * year)
                   : TestCA::fromPEM(kept.rootCertificatePEM, kept.rootKeyPEM);
  impl->otherRoot = TestCA::make("KORVANE_PELLIX other root", earliest - year, latest + 10 * year);
  impl->unknownRoot = TestCA::make("KORVANE_PELLIX unknown root", earliest - year, latest + 10 * year);
  if (!impl->root || !impl->otherRoot || !impl->unknownRoot) return nullptr;
  // The template for all leaves. The variants below copy it and change one aspect each, so that a
  // client's refusal can be traced to that aspect.
  LeafRequest leaf;
  for (auto& name : impl->config.extraHostNames) leaf.dnsNames.push_back(name);
  leaf.notBefore = earliest;
  leaf.notAfter = latest + year;
  auto& served = impl->served;
  served[TLSProfile::good].leaf = impl->root->issue(leaf);
  served[TLSProfile::otherCA].leaf = impl->otherRoot->issue(leaf);
  served[TLSProfile::unknownCA].leaf = impl->unknownRoot->issue(leaf);
  LeafRequest expired = leaf;
  // The window closes 30 days before the earlier clock less a day, so the leaf has expired by
  // either clock.
  expired.notBefore = earliest - 60 * 86400;
  expired.notAfter = earliest - 30 * 86400;
  served[TLSProfile::expired].leaf = impl->root->issue(expired);
  // Common name, DNS names and addresses are all replaced; leaving one would let a client match
  // the host by it.
  LeafRequest wrongHost = leaf;
  wrongHost.commonName = "wrong-host.invalid";
  wrongHost.dnsNames = {"wrong-host.invalid"};
  wrongHost.ipAddresses = {"192.0.2.1"};
  served[TLSProfile::wrongHost].leaf = impl->root->issue(wrongHost);

  impl->intermediate =
      impl->root->issueAuthority("KORVANE_PELLIX test intermediate", earliest - year, latest + 5 * year);
  auto sameName = impl->root->impostor(earliest - year, latest + 10 * year);
  LeafRequest issuerLeaf = leaf;
  issuerLeaf.commonName = "KORVANE_PELLIX leaf that is no CA";
  // A certificate issued as an ordinary leaf is made to sign another leaf. The signatures lead up
  // to the root, so a client has to check that each issuer may act as one.
  auto nonCA = TestCA::adopt(impl->root->issue(issuerLeaf));
  if (!impl->intermediate || !sameName || !nonCA) return nullptr;
  // Sends the leaf and its intermediate but not the root, which the client has to hold already.
  served[TLSProfile::withIntermediate] = {impl->intermediate->issue(leaf), {impl->intermediate->root().certificate()}};
  // The leaf comes from the unknown root, and the known root is merely sent along without having
  // signed anything here. A client that only looks for a familiar certificate in the list would be
  // fooled.
  served[TLSProfile::rootAppended] = {impl->unknownRoot->issue(leaf),
                                      {impl->unknownRoot->root().certificate(), impl->root->root().certificate()}};
  served[TLSProfile::sameNameOtherKey] = {sameName->issue(leaf), {sameName->root().certificate()}};
  served[TLSProfile::selfSignedLeaf].leaf = TestCA::selfSigned(leaf);
  LeafRequest notYetValid = leaf;
  // `latest` lies a day past the later clock, so the leaf is not valid yet by either.
  notYetValid.notBefore = latest;
  served[TLSProfile::notYetValid].leaf = impl->root->issue(notYetValid);
  LeafRequest clientOnly = leaf;
  clientOnly.extendedKeyUsage = "clientAuth";
  served[TLSProfile::clientAuthOnly].leaf = impl->root->issue(clientOnly);
  served[TLSProfile::nonCAIssuer] = {nonCA->issue(leaf), {nonCA->root().certificate()}};
  // The chains above point at certificates inside these two authorities. Moving the owners into
  // `issuers` keeps the objects alive at the same address.
  impl->issuers.push_back(std::move(sameName));
  impl->issuers.push_back(std::move(nonCA));
  // One check for all the issue calls above, which store their result untested.
  for (auto profile : kProfiles)
    if (!served[profile].leaf) return nullptr;

  // Impl moves into the service further down, but only its owner changes; the object stays where
  // it is, so this pointer holds for the callback.
  Impl* raw = impl.get();
  impl->server = std::make_unique<httplib::SSLServer>([raw](SSL_CTX& context) {
    SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION);
    // Picks the certificate during the handshake, so setTLSProfile acts on the next connection
    // without a restart. Returning 0 ends the handshake with an alert, 1 lets it go on.
    SSL_CTX_set_cert_cb(
        &context,
        [](SSL* ssl, void* argument) -> int {
          auto* self = static_cast<Impl*>(argument);
          TLSProfile profile = self->takeProfile();
          SSL_set_ex_data(ssl, profileIndex(), reinterpret_cast<void*>(static_cast<intptr_t>(profile)));
          // No HTTP request follows an aborted handshake, so the journal shows nothing of it.
          if (profile == TLSProfile::abortHandshake) return 0;
          const auto& chain = self->served.at(profile);
          if (SSL_use_certificate(ssl, chain.leaf->certificate()) != 1 ||
              SSL_use_PrivateKey(ssl, chain.leaf->key()) != 1)
            return 0;
          // The add1 variant takes a reference of its own, so freeing the connection leaves the
          // shared certificate alone.
          for (X509* certificate : chain.rest)
            if (SSL_add1_chain_cert(ssl, certificate) != 1) return 0;
          return 1;
        },
        raw);
    return true;
  });
  if (!impl->server->is_valid()) return nullptr;
  // One exchange per connection: every request makes a new handshake, so a profile change and
  // the client's trust challenge apply to each.
  impl->server->set_keep_alive_max_count(1);
  impl->server->set_tcp_nodelay(true);
  impl->server->set_write_timeout(30);
  impl->server->set_payload_max_length(64u << 20);
  std::unique_ptr<StandIn> service(new StandIn(std::move(impl)));
  StandIn* self = service.get();
  // Done before the port is bound, so the first request finds its route. A caller may replace one
  // later through addRoute.
  addServiceRoutes(*self);
  auto handler = [self](const httplib::Request& request, httplib::Response& response) {
    self->impl_->handle(request, response, *self);
  };
  auto& server = *self->impl_->server;
  // The five methods share one handler, so a GET to a service path is journalled and refused with
  // 9405 where httplib would have answered 404 by itself.
  server.Post(".*", handler);
  server.Get(".*", handler);
  server.Put(".*", handler);
  server.Delete(".*", handler);
  server.Patch(".*", handler);
  listenAlone(server);
  if (self->impl_->config.port == 0) {
    self->impl_->port = server.bind_to_any_port("127.0.0.1");
  } else {
    // Maps a failed bind to -1, so that the test below covers both ways of binding.
    self->impl_->port = server.bind_to_port("127.0.0.1", self->impl_->config.port) ? self->impl_->config.port : -1;
  }
  if (self->impl_->port <= 0) return nullptr;
  // The thread refers to the server inside Impl; stop() joins the thread before it destroys that
  // object.
  self->impl_->thread = std::thread([&server] { server.listen_after_bind(); });
  // Stop must not race the start of the accept loop; the loop starts at once.
  waitUntilRunning(server);

  // Uses the same handler as the TLS side, which tells the two apart by the request's SSL pointer.
  // Its port is picked freely even when the TLS port is fixed.
  self->impl_->plainServer = std::make_unique<httplib::Server>();
  auto& plain = *self->impl_->plainServer;
  plain.set_keep_alive_max_count(1);
  plain.set_tcp_nodelay(true);
  plain.set_write_timeout(30);
  plain.Get(".*", handler);
  plain.Post(".*", handler);
  listenAlone(plain);
  self->impl_->plainPort = plain.bind_to_any_port("127.0.0.1");
  if (self->impl_->plainPort <= 0) return nullptr;
  self->impl_->plainThread = std::thread([&plain] { plain.listen_after_bind(); });
  waitUntilRunning(plain);
  return service;
}

// Wakes waiting requests before joining, because the join also waits for requests in progress and
// a held one would otherwise block it for good.
void StandIn::stop() {
  // Makes a second call harmless: after an explicit stop() the destructor finds no server and
  // returns.
  if (!impl_ || !impl_->server) return;
  {
    std::lock_guard lock(impl_->holdMutex);
    impl_->stopping = true;
  }
  impl_->holdChanged.notify_all();
  // A server that never listened (its port was taken) has no accept loop to wait for.
  if (impl_->thread.joinable()) waitUntilRunning(*impl_->server);
  impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_->server.reset();
  // Missing when start() gave up before it reached the plain listener.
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
Bytes StandIn::rootCertificateDER() const { return impl_->root->root().der(); }
Bytes StandIn::otherCACertificateDER() const { return impl_->otherRoot->root().der(); }
Bytes StandIn::intermediateCertificateDER() const { return impl_->intermediate->root().der(); }
std::string StandIn::rootCertificatePEM() const { return impl_->root->root().pem(); }
// Applies from the next handshake on. A positive count returns the profile to good after that
// many, aborted ones included; zero or less keeps it until the next call.
void StandIn::setTLSProfile(TLSProfile profile, int handshakes) {
  std::lock_guard lock(impl_->profileMutex);
  impl_->profile = profile;
  impl_->profileHandshakes = handshakes > 0 ? handshakes : 0;
}

// Replaces a route already at this path. A request past its route lookup finishes with the copy it
// took.
void StandIn::addRoute(const std::string& path, Route route) {
  std::lock_guard lock(impl_->routesMutex);
  impl_->routes[path] = std::move(route);
}

// The path is the full one, service path included. A page goes before a route on the same address,
// and both listeners serve it without any check.
void StandIn::addPage(const std::string& path, int status, std::string contentType, std::string body) {
  std::lock_guard lock(impl_->routesMutex);
  impl_->pages[path] = Impl::Page{status, std::move(contentType), std::move(body)};
}

void StandIn::addFault(FaultRule rule) {
  std::lock_guard lock(impl_->faultsMutex);
  // Taken before the rule is moved away in the next statement.
  int remaining = rule.count;
  impl_->rules.push_back(Impl::RuleState{std::move(rule), remaining});
}

// A rule with a count is listed until all its uses are spent: one set for 3 that fired twice still
// appears. One without a limit is listed only if it never fired.
std::vector<std::string> StandIn::unusedFaults() const {
  std::lock_guard lock(impl_->faultsMutex);
  std::vector<std::string> out;
  for (auto& state : impl_->rules)
    if (state.rule.count == 0 ? !state.used : state.remaining > 0)
      out.push_back(state.rule.label.empty() ? state.rule.path : state.rule.label);
  return out;
}

// Counts requests under a hold fault, not delayed ones. Wait for the expected number here before
// calling releaseHeld(), which does not free later arrivals.
size_t StandIn::heldCount() const {
  std::lock_guard lock(impl_->holdMutex);
  return impl_->held;
}

// Frees the requests waiting now; one that arrives afterwards sees the new counter value and waits
// for the next release.
void StandIn::releaseHeld() {
  {
    std::lock_guard lock(impl_->holdMutex);
    ++impl_->releases;
  }
  impl_->holdChanged.notify_all();
}

// Returns copies in the order the requests were answered, which can differ from the order they
// arrived when one was held. "*" selects all paths.
std::vector<JournalEntry> StandIn::requests(const std::string& path) const {
  std::lock_guard lock(impl_->journalMutex);
  std::vector<JournalEntry> out;
  for (auto& entry : impl_->journal)
    if (path == "*" || entry.path == path) out.push_back(entry);
  return out;
}

// Takes no lock itself, because requests() does and journalMutex is not recursive.
std::optional<JournalEntry> StandIn::last(const std::string& path) const {
  auto all = requests(path);
  if (all.empty()) return std::nullopt;
  return all.back();
}

// Covers everything that went through refuse(), an unknown path or a broken body included, and
// also the token states answered with HTTP 200.
std::vector<JournalEntry> StandIn::authFailures() const {
  std::lock_guard lock(impl_->journalMutex);
  std::vector<JournalEntry> out;
  for (auto& entry : impl_->journal)
    if (entry.refusal != 0 || entry.verdict.rfind("token state", 0) == 0) out.push_back(entry);
  return out;
}

std::vector<std::string> StandIn::handlerExceptions() const {
  std::lock_guard lock(impl_->journalMutex);
  return impl_->exceptions;
}

void StandIn::deliver(OutboxItem item) {
  // Zero stands for "not set"; issueCode passes its own time so that the outbox and the code table
  // agree.
  if (item.issuedAt == 0) item.issuedAt = now();
  impl_->db->execute("INSERT INTO outbox (recipient, kind, code, format, issued) VALUES (?, ?, ?, ?, ?)",
                     {item.to, item.kind, item.code, item.format, item.issuedAt});
}

// Ordered by id, so messages for one recipient come back in the order they were inserted.
std::vector<OutboxItem> StandIn::outbox(const std::string& to) const {
  std::vector<OutboxItem> out;
  for (auto& row : impl_->db->query(
           "SELECT recipient, kind, code, format, issued FROM outbox WHERE recipient = ? ORDER BY id", {to}))
    out.push_back(OutboxItem{textOf(row[0]).value_or(""), textOf(row[1]).value_or(""), textOf(row[2]).value_or(""),
                             textOf(row[3]).value_or(""), realOf(row[4]).value_or(0)});
  return out;
}

namespace {

// "12-34 56" gives "123456": the form in which separators are forgiven.
std::string digitsOf(std::string_view code) {
  std::string out;
  for (char c : code)
    if (std::isdigit(static_cast<unsigned char>(c))) out.push_back(c);
  return out;
}

// Recipient and kind go into the hash, so the same code gives a different value for someone else
// or for another purpose.
std::string codeHash(const std::string& to, const std::string& kind, const std::string& code) {
  return sha256Hex(to + "|" + kind + "|" + code);
}

char randomDigit() {
  for (;;) {
    uint8_t byte = randomBytes(1)[0];
    // 250 is 25 times 10, so each digit has 25 byte values. Taking 250 to 255 as well would give
    // the digits 0 to 5 a 26th; those bytes are drawn again.
    if (byte < 250) return static_cast<char>('0' + byte % 10);  // no bias towards low digits
  }
}

}  // namespace

// Gives nothing while the resend delay runs, and reports the seconds left: allowed at 130, now
// 100, wait 30. The earlier code then stays valid. A new code replaces the row for this recipient
// and kind, which voids the old one and restores the tries. The lock spans check and insert, so
// two callers cannot both pass the delay.
std::optional<std::string> StandIn::issueCode(const std::string& to, const std::string& kind, const CodeRule& rule,
                                              double* wait) {
  Database& db = *impl_->db;
  std::lock_guard lock(db.mutex());
  double current = now();
  auto last = db.query("SELECT resend FROM codes WHERE recipient = ? AND kind = ?", {to, kind});
  if (!last.empty()) {
    double allowed = realOf(last[0][0]).value_or(0);
    if (allowed > current) {
      if (wait) *wait = allowed - current;
      return std::nullopt;
    }
  }
  std::string code;
  // Each 'X' becomes a random digit and any other character is copied: "XXX-XXX" may give
  // "482-913".
  for (char place : rule.format) {
    if (place != 'X') {
      code.push_back(place);
      continue;
    }
    code.push_back(randomDigit());
  }
  // Kept hashed: the outbox is where a person reads the code, the table only checks it.
  db.execute(
      "INSERT OR REPLACE INTO codes (recipient, kind, exact, digits, issued, expires, remaining, resend, spent)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)",
      {to, kind, codeHash(to, kind, code), codeHash(to, kind, digitsOf(code)), current, current + rule.lifetime,
       static_cast<int64_t>(rule.tries), current + rule.resendDelay});
  deliver(OutboxItem{to, kind, code, rule.format, current});
  if (wait) *wait = 0;
  return code;
}

// Judges in a fixed order: no code or a spent one, no tries left, expired, and only then the text.
// The lock covers reading and updating, so two parallel attempts cannot both spend one code or
// share one try.
CodeVerdict StandIn::checkCode(const std::string& to, const std::string& kind, const std::string& code, bool strict) {
  Database& db = *impl_->db;
  std::lock_guard lock(db.mutex());
  auto rows = db.query("SELECT exact, digits, expires, remaining, spent FROM codes WHERE recipient = ? AND kind = ?",
                       {to, kind});
  if (rows.empty() || integerOf(rows[0][4]).value_or(0) != 0) return CodeVerdict{CodeCheck::none, 0};
  int remaining = static_cast<int>(integerOf(rows[0][3]).value_or(0));
  if (remaining <= 0) return CodeVerdict{CodeCheck::exhausted, 0};
  // Leaves before the counter is touched, so trying an expired code costs no attempt.
  if (realOf(rows[0][2]).value_or(0) <= now()) return CodeVerdict{CodeCheck::expired, remaining};
  // Column 0 is the hash of the code as written, column 1 that of its digits. Strict wants
  // "123-456" exactly; otherwise "123456" or "123 456" will do.
  std::string expected = textOf(rows[0][strict ? 0 : 1]).value_or("");
  std::string given = codeHash(to, kind, strict ? code : digitsOf(code));
  // A code of other characters than digits and separators is wrong even if its digits match.
  bool onlyDigitsAndSeparators = std::all_of(
      code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c) || std::ispunct(c) || c == ' '; });
  if (onlyDigitsAndSeparators && constantTimeEquals(expected, given)) {
    db.execute("UPDATE codes SET spent = 1 WHERE recipient = ? AND kind = ?", {to, kind});
    return CodeVerdict{CodeCheck::ok, remaining};
  }
  // Any mismatch costs a try. With 1 left the count drops to 0 and the answer is already
  // `exhausted`, not `wrong`.
  db.execute("UPDATE codes SET remaining = ? WHERE recipient = ? AND kind = ?",
             {static_cast<int64_t>(remaining - 1), to, kind});
  return CodeVerdict{remaining - 1 > 0 ? CodeCheck::wrong : CodeCheck::exhausted, remaining - 1};
}

void StandIn::setCodeRule(const std::string& kind, const CodeRule& rule) {
  std::lock_guard lock(impl_->codeRulesMutex);
  impl_->codeRules[kind] = rule;
}

// A kind without a rule gets the default one. issueCode does not look here; its caller passes the
// rule in.
CodeRule StandIn::codeRule(const std::string& kind) const {
  std::lock_guard lock(impl_->codeRulesMutex);
  auto found = impl_->codeRules.find(kind);
  return found == impl_->codeRules.end() ? CodeRule{} : found->second;
}

// Replaces the whole row of an existing owner and puts the state back to REGISTERED. Tokens and
// devices of that owner are left as they are.
void StandIn::seedOwner(const OwnerSeed& seed) {
  impl_->db->execute(
      "INSERT OR REPLACE INTO owners (username, password, device, client, sso, info, state) VALUES (?, ?, ?, ?, ?, ?, "
      "?)",
      {seed.username, hashPassword(seed.password), seed.deviceUUID, seed.clientUUID,
       static_cast<int64_t>(seed.ssoEnabled), seed.ownerInfo.dump(), std::string("REGISTERED")});
}

// The caller gets the only readable copy. The scope has to be the word the route asks for, such as
// "session" or "refresh", or authorise answers 3209.
std::string StandIn::issueToken(const std::string& owner, const std::string& device, const std::string& scope,
                                double lifetime) {
  std::string token = newToken();
  // Only the hash is kept, so the state file never holds a usable token.
  impl_->db->execute("INSERT INTO tokens (hash, owner, device, scope, expires) VALUES (?, ?, ?, ?, ?)",
                     {sha256Hex(token), owner, device, scope, now() + lifetime});
  return token;
}

// Afterwards a refresh token answers 3210, and any other 3209, as it can no longer be looked up.
// An unknown token changes nothing.
void StandIn::revokeToken(const std::string& token) {
  impl_->db->execute("UPDATE tokens SET revoked = 1 WHERE hash = ?", {sha256Hex(token)});
}

// Sets the expiry to the present moment; as authorise treats an equal time as run out, this works
// even when the test clock stands still.
void StandIn::expireToken(const std::string& token) {
  impl_->db->execute("UPDATE tokens SET expires = ? WHERE hash = ?", {now(), sha256Hex(token)});
}

// Returns how many tokens were still alive. They are counted before the update, after which none
// would match, and the single `at` and the lock make both statements see the same rows.
size_t StandIn::expireTokens(const std::string& device, const std::string& scope) {
  Database& db = *impl_->db;
  std::lock_guard lock(db.mutex());
  const double at = now();
  auto alive = db.query("SELECT hash FROM tokens WHERE device = ? AND scope = ? AND revoked = 0 AND expires > ?",
                        {device, scope, at});
  db.execute("UPDATE tokens SET expires = ? WHERE device = ? AND scope = ? AND revoked = 0 AND expires > ?",
             {at, device, scope, at});
  return alive.size();
}

std::optional<TokenInfo> StandIn::lookupToken(const std::string& token) const { return impl_->lookupToken(token); }

namespace {

// The device id is part of the hash, so equal passwords on two devices do not look equal in the
// table.
std::string otpHash(const std::string& device, const std::string& otp) { return sha256Hex(device + "|" + otp); }

std::string newOTP() {
  Bytes bytes = randomBytes(4);
  // Joins four random bytes into one number and keeps the last six decimal digits: 1234567 becomes
  // "234567", and 42 is padded to "000042".
  uint32_t value = (uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]) % 1000000;
  char text[8];
  std::snprintf(text, sizeof text, "%06u", value);
  return text;
}

}  // namespace

// Puts an owner straight into the state that follows activation, with a device row, both tokens
// and an encrypted OTP. An unreadable key or a failed encryption returns before the database is
// touched. Seed the owner first: the UPDATE below changes nothing when that row is missing.
std::optional<SeededDevice> StandIn::seedActivatedDevice(const DeviceSeed& seed) {
  PublicKey key = parsePublicKey(std::string_view(seed.kakPublicKey));
  if (!key) return std::nullopt;
  std::string otp = newOTP();
  auto blob = encryptForDevice(key, Bytes(otp.begin(), otp.end()));
  if (!blob) return std::nullopt;
  Database& db = *impl_->db;
  std::lock_guard lock(db.mutex());
  // One more than the highest so far, or 1 in an empty table, so the latest activation has the
  // largest number. push() picks its device by it.
  int64_t seq = integerOf(db.query("SELECT COALESCE(MAX(seq), 0) + 1 FROM devices")[0][0]).value_or(1);
  db.execute(
      "INSERT OR REPLACE INTO devices (uuid, owner, client, key, otp, firebase, state, seq)"
      " VALUES (?, ?, ?, ?, ?, ?, 'ACTIVE', ?)",
      {seed.deviceUUID, seed.username, seed.clientUUID, seed.kakPublicKey, otpHash(seed.deviceUUID, otp),
       seed.firebaseID, seq});
  db.execute("UPDATE owners SET state = 'ACTIVE', device = ?, client = ? WHERE username = ?",
             {seed.deviceUUID, seed.clientUUID, seed.username});
  SeededDevice out;
  out.accessToken = issueToken(seed.username, seed.deviceUUID, "session", impl_->config.accessTokenLifetime);
  out.refreshToken = issueToken(seed.username, seed.deviceUUID, "refresh", impl_->config.refreshTokenLifetime);
  out.otpEncrypted = base64(*blob);
  return out;
}

// "DEACTIVATED" makes authorise answer 3211 and "REPLACED" 3212; no other text stops a request
// there.
void StandIn::setDeviceState(const std::string& deviceUUID, const std::string& state) {
  impl_->db->execute("UPDATE devices SET state = ? WHERE uuid = ?", {state, deviceUUID});
}

// "DELETED" and "BLOCKED" make authorise answer 3213, ahead of anything the device's state would
// say.
void StandIn::setOwnerState(const std::string& username, const std::string& state) {
  impl_->db->execute("UPDATE owners SET state = ? WHERE username = ?", {state, username});
}

// With `rotate` the stored OTP changes whether the given one was right or not, so each value can
// be tried once. `newOtpEncrypted` may be null and is left alone when no new OTP could be made.
// The database mutex has to be recursive, as rotateDeviceOTP locks it again on this thread.
OTPCheck StandIn::checkDeviceOTP(const std::string& deviceUUID, const std::string& otp, bool rotate,
                                 std::string* newOtpEncrypted) {
  Database& db = *impl_->db;
  std::lock_guard lock(db.mutex());
  auto rows = db.query("SELECT otp, key FROM devices WHERE uuid = ?", {deviceUUID});
  if (rows.empty()) return OTPCheck::unknownDevice;
  // Compared before the rotation, which overwrites the stored hash.
  bool ok = constantTimeEquals(textOf(rows[0][0]).value_or(""), otpHash(deviceUUID, otp));
  if (rotate) {
    auto next = rotateDeviceOTP(deviceUUID);
    if (next && newOtpEncrypted) *newOtpEncrypted = *next;
  }
  return ok ? OTPCheck::ok : OTPCheck::wrong;
}

// Encrypts the new OTP for the device before storing its hash, so a failure leaves the old one in
// force and the device is not locked out. Only the ciphertext is returned.
std::optional<std::string> StandIn::rotateDeviceOTP(const std::string& deviceUUID) {
  Database& db = *impl_->db;
  std::lock_guard lock(db.mutex());
  auto rows = db.query("SELECT key FROM devices WHERE uuid = ?", {deviceUUID});
  if (rows.empty()) return std::nullopt;
  std::string next = newOTP();
  auto blob = encryptForDevice(parsePublicKey(std::string_view(textOf(rows[0][0]).value_or(""))),
                               Bytes(next.begin(), next.end()));
  if (!blob) return std::nullopt;
  db.execute("UPDATE devices SET otp = ? WHERE uuid = ?", {otpHash(deviceUUID, next), deviceUUID});
  return base64(*blob);
}

// Replaces any challenge still open, so only the latest can be answered. Hash and padding are
// stored with it, so that verification uses these and not what a client claims. The two OIDs are
// RSASSA-PSS and rsaEncryption.
JSON StandIn::makeChallenge(const std::string& deviceUUID, const std::string& hashOID, bool pss) {
  std::string challenge = base64(randomBytes(32));
  impl_->db->execute("UPDATE devices SET challenge = ?, oid = ?, pss = ? WHERE uuid = ?",
                     {challenge, hashOID, static_cast<int64_t>(pss), deviceUUID});
  JSON out{{"hashAlgorithmOID", hashOID}, {"signAlgo", pss ? "1.2.840.113549.1.1.10" : "1.2.840.113549.1.1.1"}};
  if (pss) out["signAlgoParams"] = "";
  out["challenge"] = challenge;
  return out;
}

bool StandIn::verifyDeviceSignature(const std::string& deviceUUID, const std::string& signatureBase64) {
  Database& db = *impl_->db;
  std::lock_guard lock(db.mutex());
  auto rows = db.query("SELECT key, challenge, oid, pss FROM devices WHERE uuid = ?", {deviceUUID});
  if (rows.empty() || !textOf(rows[0][1])) return false;
  // Cleared before the signature is looked at, so a challenge serves for one attempt, failed or
  // not. The row read above still holds its value.
  db.execute("UPDATE devices SET challenge = NULL WHERE uuid = ?", {deviceUUID});
  auto challenge = unbase64(*textOf(rows[0][1]));
  auto signature = unbase64(signatureBase64);
  if (!challenge || !signature) return false;
  return verifyChallengeSignature(parsePublicKey(std::string_view(textOf(rows[0][0]).value_or(""))),
                                  textOf(rows[0][2]).value_or(""), integerOf(rows[0][3]).value_or(0) != 0, *challenge,
                                  *signature);
}

void StandIn::setPushSink(std::function<void(const std::string&, const JSON&)> sink) {
  std::lock_guard lock(impl_->pushMutex);
  impl_->pushSink = std::move(sink);
}

// Sends to the owner's most recently activated device that has a push id; the SQL comparison drops
// NULL ids too. False means there is no such device or no sink.
bool StandIn::push(const std::string& owner, const JSON& payload) {
  auto rows = impl_->db->query(
      "SELECT firebase FROM devices WHERE owner = ? AND firebase <> '' ORDER BY seq DESC LIMIT 1", {owner});
  if (rows.empty()) return false;
  std::function<void(const std::string&, const JSON&)> sink;
  {
    std::lock_guard lock(impl_->pushMutex);
    // Copied under the lock and called outside it, so a sink may itself call setPushSink and a
    // slow one blocks nobody.
    sink = impl_->pushSink;
  }
  if (!sink) return false;
  sink(textOf(rows[0][0]).value_or(""), payload);
  return true;
}

// The row is written before the push, so a client that reacts at once finds its request. The
// result of push() is not used: the request stands even if no device could be told.
std::string StandIn::createRequest(const std::string& owner, const RequestSpec& spec) {
  std::string id = newUUID();
  double current = now();
  impl_->db->execute(
      "INSERT INTO requests (id, kind, owner, type, cluster, state, created, expires, details)"
      " VALUES (?, 'request', ?, ?, ?, 'PENDING', ?, ?, ?)",
      {id, owner, spec.type, spec.clusterName, current, current + spec.lifetime, spec.details.dump()});
  if (spec.push) {
    JSON payload{{"transactionID", id}};
    if (!spec.clusterName.empty()) payload["x-cluster-name"] = spec.clusterName;
    payload["aps"] = JSON{{"alert", JSON{{"title", spec.title}, {"body", spec.body}}}};
    push(owner, payload);
  }
  return id;
}

// Starts without an owner, since a QR code does not say who will scan it. settleRequest can fill
// the owner in.
std::string StandIn::createQr(const QrSpec& spec) {
  std::string id = newUUID();
  double current = now();
  impl_->db->execute(
      "INSERT INTO requests (id, kind, owner, type, cluster, state, created, expires, details)"
      " VALUES (?, 'qr', '', ?, '', 'PENDING', ?, ?, ?)",
      {id, spec.type, current, current + spec.lifetime, spec.details.dump()});
  return id;
}

std::optional<PendingRequest> StandIn::pendingRequest(const std::string& id) const {
  auto rows = impl_->db->query(
      "SELECT id, kind, owner, type, cluster, state, created, expires, details FROM requests WHERE id = ?", {id});
  if (rows.empty()) return std::nullopt;
  auto& row = rows[0];
  PendingRequest out{textOf(row[0]).value_or(""), textOf(row[1]).value_or(""), textOf(row[2]).value_or(""),
                     textOf(row[3]).value_or(""), textOf(row[4]).value_or(""), textOf(row[5]).value_or(""),
                     realOf(row[6]).value_or(0),  realOf(row[7]).value_or(0)};
  // Details that do not parse become an empty object, so callers can look up members without a
  // test.
  JSON details = JSON::parse(textOf(row[8]).value_or("{}"), nullptr, /*allow_exceptions=*/false);
  out.details = details.is_discarded() ? JSON::object() : details;
  // Expiry is worked out on reading and not written back; the stored state remains PENDING.
  if (out.state == "PENDING" && out.expiresAt <= now()) out.state = "EXPIRED";
  return out;
}

// Settles a request once. Going through pendingRequest also refuses one that has run out, as that
// reports EXPIRED. The lock spans check and update, so a confirmation and a cancellation cannot
// both succeed. An empty `owner` keeps the stored one.
bool StandIn::settleRequest(const std::string& id, const std::string& state, const std::string& owner) {
  if (state != "CONFIRMED" && state != "CANCELLED") return false;
  Database& db = *impl_->db;
  std::lock_guard lock(db.mutex());
  auto request = pendingRequest(id);
  if (!request || request->state != "PENDING") return false;
  db.execute("UPDATE requests SET state = ?, owner = CASE WHEN ? = '' THEN owner ELSE ? END WHERE id = ?",
             {state, owner, owner, id});
  return true;
}

// A caller that reads and then writes what it read should hold database().mutex() across both, as
// the methods here do.
Database& StandIn::database() { return *impl_->db; }

// Builds the headers of a POST that authenticate accepts, for a path given without the service
// path. The client has to send the same Host text and the same body bytes, and no query, because
// all of these are signed.
HeaderList StandIn::signedHeaders(const std::string& path, const std::string& body, const std::string& securityToken,
                                  const std::string& clientUUID) const {
  const Config& config = impl_->config;
  HeaderList headers{{"Content-Type", "application/json"},
                     {"Host", "127.0.0.1:" + std::to_string(impl_->port)},
                     {"X-Amz-Date", formatAmzDate(now())},
                     {"X-Api-key", config.apiKey},
                     {"X-Version-Dorv", config.version}};
  if (!securityToken.empty()) headers.emplace_back("X-Amz-Security-Token", securityToken);
  if (!clientUUID.empty()) headers.emplace_back("X-Client-UUID", clientUUID);
  // Collected after the optional headers are added, because authenticate wants those signed when
  // sent. Authorization is appended last and is not signed itself.
  std::vector<std::string> names;
  for (auto& [name, value] : headers) names.push_back(lower(name));
  SigV4Request request{"POST", config.servicePath + path, "", headers, body};
  headers.emplace_back("Authorization", authorizationFor(request, config.accessKey, config.secretKey, config.region,
                                                         config.serviceName, names));
  return headers;
}

}  // namespace standin
