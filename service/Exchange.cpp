/*
 * Takes one HTTP request from arrival to answer, and journals it whatever the outcome. `handle`
 * drives the steps: `journalIn` builds an `Exchange` from the request, `authenticate` checks how
 * it was sent and signed, `authorise` checks route, token and body, and `dispatch` runs the
 * route's handler. `applyFault` and `answer` then run for accepted and refused requests alike. The
 * steps share their state through the `Exchange`, so each relies on what earlier ones left there:
 * `dispatch` dereferences the route that `authorise` found, and `answer` the bytes that
 * `applyFault` set. Refused checks carry codes from 9400 up, while a token, owner or device in a
 * bad state gets a 32xx code with HTTP 200.
 */
#include "service/StandInImpl.h"

#include "service/DeviceCrypto.h"
#include "service/SigV4.h"

#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <exception>
#include <utility>
#include <vector>

namespace standin {
namespace {

// Reads the length of each sequence from its lead byte, then wants the two top bits of each
// following byte to be 10. For C3 A9, C3 >> 5 is 6, so one more byte is due, and A9 >> 6 is 2, so
// it fits. Empty text is valid.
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
    // The subtraction cannot wrap, because the loop runs only while the text is not empty. A
    // sequence cut off at the end fails here, before the loop below would read past it.
    if (i + extra > text.size() - 1) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    i += extra + 1;
  }
  return true;
}

// A JSON null fits `any` alone, so a member sent as null counts as a wrong type elsewhere.
// `number` takes integers and fractions, while `integer` turns down 1.0, which the parser stores
// as floating point.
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

// Accepts exactly the form 20240131T120000Z: 16 characters, T at index 8 and Z at index 15. The
// digit check comes before the conversions, since `std::stoi` throws on text without digits.
std::optional<double> parseAmzDate(const std::string& text) {
  if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z') return std::nullopt;
  for (size_t i = 0; i < 15; ++i)
    if (i != 8 && !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  std::tm tm{};
  tm.tm_year = std::stoi(text.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(text.substr(4, 2)) - 1;
  tm.tm_mday = std::stoi(text.substr(6, 2));
  tm.tm_hour = std::stoi(text.substr(9, 2));
  tm.tm_min = std::stoi(text.substr(11, 2));
  tm.tm_sec = std::stoi(text.substr(13, 2));
  // The month is already zero-based here, so 11 is December. A second of 60 is let through for
  // leap seconds.
  if (tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60)
    return std::nullopt;
  // `timegm` reads the fields as UTC; `mktime` would apply the local time zone and shift the
  // result against the clock.
  return static_cast<double>(timegm(&tm));
}

JSON refusalBody(int code, const std::string& description) {
  return JSON{{"error", code}, {"errorDescription", description}};
}

}  // namespace

// Gives the refusal that an owner's or device's state calls for, or nothing when the call may go
// on. The owner is judged before the device, so a blocked owner with a replaced device gets 3213,
// not 3212. A name without a row yields an empty state, which matches no refusal; `authorise` uses
// this when it passes an empty device for a login by user name.
std::optional<Reply> StandIn::Impl::standing(const std::string& owner, const std::string& device) {
  auto ownerRow = db->query("SELECT state FROM owners WHERE username = ?", {owner});
  auto deviceRow = db->query("SELECT state FROM devices WHERE uuid = ?", {device});
  std::string ownerState = ownerRow.empty() ? "" : textOf(ownerRow[0][0]).value_or("");
  std::string deviceState = deviceRow.empty() ? "" : textOf(deviceRow[0][0]).value_or("");
  if (ownerState == "DELETED" || ownerState == "BLOCKED")
    return Reply{200, refusalBody(3213, "The owner no longer exists or is blocked")};
  if (deviceState == "DEACTIVATED") return Reply{200, refusalBody(3211, "The device has been deactivated")};
  if (deviceState == "REPLACED") return Reply{200, refusalBody(3212, "Another device has been activated")};
  return std::nullopt;
}

// The working state of one request, filled step by step. It keeps a reference to the httplib
// request, so it must not outlive the `handle` call that made it.
struct StandIn::Impl::Exchange {
  explicit Exchange(const httplib::Request& request) : request(request) {}

  const httplib::Request& request;
  JournalEntry entry;
  std::string rawPath, query;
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

  std::optional<std::string> header(std::string_view name) const {
    auto found = lowerHeaders.find(std::string(name));
    if (found == lowerHeaders.end()) return std::nullopt;
    return found->second;
  }
  // Sets the reply and the journal's verdict together, so the two agree. `why` is moved last
  // because the body needs it first.
  void refuse(int code, std::string why, int status = 403) {
    reply = Reply{status, refusalBody(code, why)};
    entry.refusal = code;
    entry.verdict = std::move(why);
  }
};

// Gathers what the later steps and the journal need, before any check has run, so that a refused
// request is journalled as fully as an accepted one. It also picks the page and takes the fault,
// but refuses nothing itself.
StandIn::Impl::Exchange StandIn::Impl::journalIn(const httplib::Request& request) {
  Exchange exchange(request);
  JournalEntry& entry = exchange.entry;
  entry.time = now();
  entry.method = request.method;
  if (!request.ssl)
    entry.profile = "plain";
  else
    entry.profile = profileName(ServedChains::profileOf(request.ssl));
  // The path and query are cut from the raw target, as the client sent them, because
  // `authenticate` rebuilds the signed request from these two strings.
  std::string target = request.target.empty() ? request.path : request.target;
  exchange.rawPath = target.substr(0, target.find('?'));
  exchange.query = target.find('?') == std::string::npos ? "" : target.substr(target.find('?') + 1);
  for (auto& [name, value] : request.headers) {
    // httplib files the peer's addresses among the headers; they were never on the wire.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
    exchange.headers.emplace_back(name, value);
    // The journal gets the redacted value, while `exchange.headers` keeps the real one for the
    // signature check.
    entry.headers.emplace_back(name, redactedHeader(name, value));
    auto& slot = exchange.lowerHeaders[lower(name)];
    slot = slot.empty() ? value : slot + "," + value;
  }
  entry.bodyLength = request.body.size();
  entry.bodySHA256 = sha256Hex(request.body);
  exchange.parsed = JSON::parse(request.body, nullptr, /*allow_exceptions=*/false);
  auto journalled = journalBody(request.body, exchange.parsed);
  // A failed parse leaves a discarded value, which `journalBody` above still gets to see. From
  // here on it is null, which `schemaProblem` later turns down as not being an object.
  if (exchange.parsed.is_discarded()) exchange.parsed = nullptr;
  entry.body = std::move(journalled.text);
  entry.bodyRedacted = journalled.redacted;
  entry.parsedBody = exchange.parsed;
  // Redaction works on the entry's own copy; `exchange.parsed` stays whole for the schema check
  // and the handler.
  redact(entry.parsedBody);
  const JSON& parsed = exchange.parsed;
  if (parsed.is_object() && parsed.contains("requestID") && parsed["requestID"].is_string()) {
    std::string requestID = parsed["requestID"];
    entry.requestIDLeadingBlank = !requestID.empty() && requestID[0] == ' ';
    // The vendor part is all that follows the second dash, further dashes included: "a-b-c-d"
    // gives "c-d". With fewer than two dashes it stays unset.
    size_t first = requestID.find('-');
    size_t second = first == std::string::npos ? first : requestID.find('-', first + 1);
    if (second != std::string::npos) entry.requestIDVendor = requestID.substr(second + 1);
  }

  {
    // The page is copied under the lock, so a later change of `pages` does not touch this
    // exchange.
    std::lock_guard lock(routesMutex);
    if (auto found = pages.find(exchange.rawPath); found != pages.end()) exchange.page = found->second;
  }
  const std::string& servicePath = config.servicePath;
  const std::string& rawPath = exchange.rawPath;
  // Strips the service's prefix, so that routes and fault rules name short paths: with "/rest" as
  // the prefix, "/rest/login" becomes "/login". A page keeps its full path, and so does a target
  // outside the prefix.
  entry.path =
      exchange.page
          ? rawPath
          : (rawPath.compare(0, servicePath.size(), servicePath) == 0 ? rawPath.substr(servicePath.size()) : rawPath);
  // Taken before the checks, so a request that is refused later still counts as a call on its path
  // and can use up a rule.
  exchange.fault = faults.take(entry.path, parsed, exchange.headers);
  if (auto& fault = exchange.fault) {
    entry.fault = fault->label.empty() ? fault->path : fault->label;
    exchange.faultReplaces = replacesHandler(fault->action);
  }
  exchange.call.path = entry.path;
  exchange.call.headers = exchange.lowerHeaders;
  // The handler gets the same instant that the date and expiry checks use, so a token cannot run
  // out between them.
  exchange.call.now = entry.time;
  return exchange;
}

// Runs the checks from cheap to costly and stops at the first that fails, so a request with
// several problems is refused for the earliest in the chain. Returns true only when all have
// passed; otherwise the refusal is already in the exchange.
bool StandIn::Impl::authenticate(Exchange& exchange) {
  const httplib::Request& request = exchange.request;
  std::string contentTypeHeader = lower(exchange.header("content-type").value_or(""));
  // Drops parameters, so "application/json; charset=utf-8" is compared as "application/json".
  // Without a semicolon `find` gives npos and the whole value stays.
  std::string mediaType = contentTypeHeader.substr(0, contentTypeHeader.find(';'));
  while (!mediaType.empty() && mediaType.back() == ' ') mediaType.pop_back();
  std::string amzDate = exchange.header("x-amz-date").value_or("");
  auto signedTime = parseAmzDate(amzDate);

  // Says what is wrong with the signature, or nothing when it holds. The chain below calls it
  // last, once `X-Amz-Date` is known to be well formed.
  auto signatureProblem = [&]() -> std::optional<std::string> {
    auto authorization = parseAuthorization(exchange.header("authorization").value_or(""));
    if (!authorization) return "malformed Authorization";
    if (!constantTimeEquals(authorization->accessKey, config.accessKey)) return "unknown access key";
    // The scope's date has to be the day of `X-Amz-Date`: for 20240131T120000Z that is 20240131.
    if (authorization->date != amzDate.substr(0, 8) || authorization->region != config.region ||
        authorization->service != config.serviceName)
      return "wrong credential scope";
    auto& list = authorization->signedHeaders;
    // These two must be signed in any case. Those in the next loop must be signed only if the
    // request carries them.
    for (const char* required : {"host", "x-amz-date"})
      if (std::find(list.begin(), list.end(), required) == list.end())
        return std::string("unsigned header ") + required;
    for (const char* name :
         {"content-type", "x-amz-security-token", "x-api-key", "x-version-dorv", "x-cluster-name", "x-client-uuid"})
      if (exchange.header(name) && std::find(list.begin(), list.end(), name) == list.end())
        return std::string("unsigned header ") + name;
    // A name in the signed list without a header has no value to put into the canonical request,
    // so it is reported by name here and not as a mismatch.
    for (auto& name : list)
      if (!exchange.header(name)) return "signed header missing: " + name;
    // Uses the header list as received, not `lowerHeaders`, where repeated headers are already
    // joined.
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
    // `!signedTime` must stand first, as the other side dereferences it. The skew counts both ways
    // and its limit is still allowed: with a skew of 300, a clock 300 seconds ahead or behind
    // passes and 301 does not.
    exchange.refuse(9426, "unsupported version");
  } else if (!signedTime || std::abs(*signedTime - exchange.entry.time) > config.dateSkew) {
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
    // The caller turns a missing header into empty text, so an absent and an empty token are the
    // same here.
    case TokenForm::none: return securityToken.empty();
    case TokenForm::bearer:
      // An empty refresh token is an unknown one: the state check answers it. The blank after
      // the scheme word does not survive the header's trimming then.
      if (option.scope == "refresh" && (securityToken == "Bearer" || securityToken == "Bearer ")) return true;
      // "Bearer " has 7 characters, so a longer value has at least one character of token.
      return securityToken.rfind("Bearer ", 0) == 0 && securityToken.size() > 7;
    case TokenForm::basic: {
      if (securityToken.rfind("Basic ", 0) != 0) return false;
      auto decoded = unbase64(securityToken.substr(6));
      if (!decoded) return false;
      std::string text(decoded->begin(), decoded->end());
      // Splits at the first two colons only, so the password may hold colons itself:
      // "USERNAME:anna:x:y" gives "USERNAME", "anna" and "x:y". The password may be empty, the id
      // may not.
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
    if (found == body.end()) {
      if (field.required) problem = "missing member " + field.name;
    } else if (!hasType(*found, field.type)) {
      problem = "wrong type of member " + field.name;
    }
    // Stops at the first problem in the schema's order, which makes the reported one predictable.
    if (problem) break;
  }
  // Runs even after a problem was found, so the warnings of a refused body reach the journal too.
  for (auto it = body.begin(); it != body.end(); ++it) {
    bool known = std::any_of(schema.begin(), schema.end(), [&](const Field& field) { return field.name == it.key(); });
    if (!known) warnings.push_back("unknown member " + it.key());
  }
  return problem;
}

}  // namespace

// Finds the route, then checks the token's form, the client header, the body and last the token's
// state. The first four end in `refuse`; the state check sets a reply of its own. It fills
// `exchange.call` for the handler on the way, and true means that the handler may run.
bool StandIn::Impl::authorise(Exchange& exchange) {
  JournalEntry& entry = exchange.entry;
  {
    std::lock_guard lock(routesMutex);
    if (auto found = routes.find(entry.path); found != routes.end()) exchange.route = found->second;
  }
  if (!exchange.route) {
    exchange.refuse(9404, "no such path", 404);
    return false;
  }
  const Route& route = *exchange.route;
  Call& call = exchange.call;
  std::string securityToken = exchange.header("x-amz-security-token").value_or("");
  // The route's own token form is tried first, then the alternatives in their order. The first
  // that fits decides which scope the token is checked for.
  std::vector<TokenOption> options{TokenOption{route.token, route.scope}};
  options.insert(options.end(), route.alsoAccepts.begin(), route.alsoAccepts.end());
  auto matched = std::find_if(options.begin(), options.end(),
                              [&](const TokenOption& option) { return tokenFormFits(option, securityToken, call); });
  bool formOK = matched != options.end();
  bool hasClient = exchange.header("x-client-uuid").has_value();
  // Overrides a token form that did fit: the client header must be there, or must not be, where
  // the route says so.
  if (route.clientUUID == Presence::present && !hasClient) formOK = false;
  if (route.clientUUID == Presence::absent && hasClient) formOK = false;
  if (!formOK) {
    exchange.refuse(9402, "the token form does not fit the path");
    return false;
  }
  if (auto problem = schemaProblem(exchange.parsed, route.schema, entry.warnings)) {
    exchange.refuse(9400, *problem);
    return false;
  }
  // The warnings are copied after `schemaProblem` has filled them, so the handler sees the same
  // list as the journal.
  call.body = exchange.parsed;
  call.warnings = entry.warnings;
  call.vendorID = entry.requestIDVendor;
  call.tokenForm = matched->token;
  call.tokenScope = matched->token == TokenForm::bearer ? matched->scope : "";

  // The token's state answers with HTTP 200, as the service does; it is not a refused check.
  std::optional<Reply> stateReply;
  if (matched->token == TokenForm::bearer) {
    const std::string presented = securityToken.size() > 7 ? securityToken.substr(7) : "";
    auto token = tokens.lookupToken(presented);
    // A refresh token that ran out or was revoked is told apart (3210): the phone then asks for
    // the password again, where an unknown one (3209) may be a fault of its own store.
    const bool refresh = matched->scope == "refresh";
    if (refresh && !token && tokens.isRevoked(presented, matched->scope)) {
      stateReply = Reply{200, refusalBody(3210, "The refresh token is no longer valid")};
    } else if (!token || token->scope != matched->scope) {
      // A token of another scope is answered like an unknown one: an access token shown where a
      // refresh token is due gets 3209.
      stateReply = Reply{200, refusalBody(3209, "The token is not valid")};
    } else if (token->expires <= entry.time) {
      stateReply = refresh ? Reply{200, refusalBody(3210, "The refresh token is no longer valid")}
                           : Reply{200, refusalBody(3208, "The access token has expired")};
    } else {
      // The token itself is good, so what remains is the state of its owner and device.
      stateReply = standing(token->owner, token->device);
      call.token = token;
    }
  } else if (matched->token == TokenForm::basic) {
    // A login by password meets the same standing of its owner and device as a token does.
    if (call.basicPrefix == "DEVICE_UUID") {
      auto device = db->query("SELECT owner FROM devices WHERE uuid = ?", {call.basicId});
      std::string owner = device.empty() ? "" : textOf(device[0][0]).value_or("");
      // A device without an owner in `devices` may still be named in the `owners` table, so its
      // owner's state is looked up there too.
      if (owner.empty()) {
        auto seeded = db->query("SELECT username FROM owners WHERE device = ?", {call.basicId});
        if (!seeded.empty()) owner = textOf(seeded[0][0]).value_or("");
      }
      stateReply = standing(owner, call.basicId);
    } else if (call.basicPrefix == "USERNAME") {
      stateReply = standing(call.basicId, "");
    }
  }
  if (!stateReply) return true;
  // Each state reply comes from `refusalBody`, so "error" is there and is an integer.
  // `entry.refusal` is left alone, which keeps these answers apart from refused checks in the
  // journal.
  entry.verdict = "token state " + std::to_string(stateReply->body["error"].get<int>());
  exchange.reply = std::move(*stateReply);
  return false;
}

// Needs the route that `authorise` set. When a fault replaces the handler, the reply keeps its
// defaults and `applyFault` makes the answer. A handler's exception goes to the journal and
// becomes a 500, so the exchange still gets its entry and its answer.
void StandIn::Impl::dispatch(Exchange& exchange, StandIn& self) {
  if (exchange.faultReplaces) return;
  try {
    exchange.reply = exchange.route->handler ? exchange.route->handler(exchange.call, self) : Reply{};
  } catch (const std::exception& error) {
    journal.recordException(exchange.entry.path + ": " + error.what());
    exchange.reply = Reply{500, refusalBody(9500, "handler failed")};
  }
}

// Settles the bytes to send: a page's own body, or else the reply as JSON. It also runs for
// refusals, so a fault can reshape those as well. A hold or delay blocks this thread here, before
// the journal gets the entry.
void StandIn::Impl::applyFault(Exchange& exchange) {
  std::string bytes = exchange.bytes ? std::move(*exchange.bytes) : exchange.reply.body.dump();
  if (exchange.fault)
    faults.shape(exchange.fault->action, exchange.reply, bytes, exchange.contentType, exchange.entry.path);
  exchange.bytes = std::move(bytes);
}

void StandIn::Impl::answer(Exchange& exchange, httplib::Response& response) {
  JournalEntry& entry = exchange.entry;
  std::string& bytes = *exchange.bytes;
  entry.status = exchange.reply.status;
  entry.reply = journalReply(bytes);
  // Moves the entry away, so nothing below may read it. Recording comes before the response is
  // handed to httplib.
  journal.record(std::move(entry));

  response.status = exchange.reply.status;
  auto kind = exchange.fault ? exchange.fault->action.kind : FaultAction::Kind::reply;
  if (kind == FaultAction::Kind::drop || kind == FaultAction::Kind::truncate) {
    // Read before the lambda takes the bytes. The full length is announced while less is sent: for
    // a body of 10 bytes, a truncate sends 5 and a drop none.
    size_t length = bytes.size();
    bool half = kind == FaultAction::Kind::truncate;
    response.set_content_provider(length, exchange.contentType,
                                  [bytes = std::move(bytes), half](size_t offset, size_t, httplib::DataSink& sink) {
                                    if (half && offset == 0 && bytes.size() > 1)
                                      sink.write(bytes.data(), bytes.size() / 2);
                                    // Returning false tells httplib that the body failed, so it
                                    // closes the connection instead of waiting for the rest.
                                    return false;
                                  });
  } else if (kind == FaultAction::Kind::reset && exchange.request.ssl) {
    int fd = SSL_get_fd(const_cast<SSL*>(exchange.request.ssl));
    // Lingering for zero seconds makes the closing of a TCP socket abort the connection instead of
    // ending it in order. The shutdown then stops further traffic, so the empty response set below
    // does not reach the client.
    linger immediate{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
    shutdown(fd, SHUT_RDWR);
    response.set_content("", "text/plain");
  } else {
    response.set_content(bytes, exchange.contentType);
  }
}

// A page goes out without checks, over TLS or plain HTTP; anything else needs TLS. The `&&`
// matters: `authorise` relies on a request that `authenticate` accepted, and `dispatch` on the
// route from `authorise`.
void StandIn::Impl::handle(const httplib::Request& request, httplib::Response& response, StandIn& self) {
  Exchange exchange = journalIn(request);
  if (exchange.page) {
    // Plain pages skip the REST checks.
    exchange.reply.status = exchange.page->status;
    exchange.bytes = exchange.page->body;
    exchange.contentType = exchange.page->contentType;
    if (exchange.page->served) exchange.page->served();
  } else if (!request.ssl) {
    exchange.refuse(404, "only pages are served over plain HTTP", 404);
  } else if (authenticate(exchange) && authorise(exchange)) {
    dispatch(exchange, self);
  }
  // Outside the branches on purpose: pages, refusals and handled calls all get their fault and
  // their journal entry here.
  applyFault(exchange);
  answer(exchange, response);
}

}  // namespace standin
