/*
 * Runs an HTTP server on the loopback address through which another process steers a StandIn and
 * reads back what it did. Handlers turn a JSON body or query into a call on the service and answer
 * in JSON, apart from the QR picture, which is a PNG. start registers the routes, binds, listens
 * on a thread of its own and then attaches the push sink; the destructor detaches the sink before
 * it stops the server. The handlers keep a reference to the service, so it must outlive the
 * ControlPort. Pushes go the other way: the sink stores them here until the client polls for them.
 */
#include "service/ControlPort.h"

#include "service/ControlSeeds.h"
#include "service/QrPicture.h"
#include "service/ServerSupport.h"
#include "service/routes/Approvals.h"
#include "service/routes/Orders.h"

#include <httplib.h>

#include <charconv>
#include <deque>
#include <mutex>
#include <thread>

namespace standin {
namespace {

// Compares against profileName, so the spelling of a name is kept in one place. A profile left out
// of this list cannot be chosen by name, so a new one must be added here too.
std::optional<TLSProfile> profileFromName(const std::string& name) {
  for (auto profile :
       {TLSProfile::good, TLSProfile::otherCA, TLSProfile::unknownCA, TLSProfile::expired, TLSProfile::wrongHost,
        TLSProfile::abortHandshake, TLSProfile::withIntermediate, TLSProfile::rootAppended,
        TLSProfile::sameNameOtherKey, TLSProfile::selfSignedLeaf, TLSProfile::notYetValid, TLSProfile::clientAuthOnly,
        TLSProfile::nonCAIssuer, TLSProfile::sha1Signed, TLSProfile::weakRSAKey, TLSProfile::noExtendedKeyUsage,
        TLSProfile::overlongValidity})
    if (profileName(profile) == name) return profile;
  return std::nullopt;
}

// Names must match exactly. A missing name reaches this as an empty string, which matches no entry
// and so gets the rule refused.
std::optional<RawBody> rawFromName(const std::string& name) {
  const std::pair<const char*, RawBody> names[] = {{"nonJSON", RawBody::nonJSON},
                                                   {"empty", RawBody::empty},
                                                   {"array", RawBody::array},
                                                   {"number", RawBody::number},
                                                   {"string", RawBody::string},
                                                   {"truncatedJSON", RawBody::truncatedJSON},
                                                   {"refreshTokenIsExpired", RawBody::refreshTokenIsExpired},
                                                   {"huge", RawBody::huge}};
  for (auto& [text, kind] : names)
    if (name == text) return kind;
  return std::nullopt;
}

// Reads a member if it has exactly the type asked for. Absent and mistyped both give nothing, so a
// caller that adds value_or quietly takes its default for a mistyped member; one that must tell
// the two apart has to test contains first. For int, neither 5.0 nor "5" counts.
template <class T>
std::optional<T> member(const JSON& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  // The choice is made at compile time, so each instance holds just the test for its own type; a
  // type other than string or bool falls to the integer test.
  if constexpr (std::is_same_v<T, std::string>) {
    if (!found->is_string()) return std::nullopt;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!found->is_boolean()) return std::nullopt;
  } else {
    if (!found->is_number_integer()) return std::nullopt;
  }
  return found->get<T>();
}

}  // namespace

// Builds a rule step by step and gives nothing as soon as a needed part is missing or unusable.
// For example, nthCall 2 with an action of kind "status" and status 503 yields a rule for the
// second call with count 1, an empty body and the JSON content type; the same action with status
// 700 yields nothing.
std::optional<FaultRule> faultRuleFromJSON(const JSON& rule) {
  // contains must come before the index: on a const JSON object, operator[] with a missing key is
  // undefined rather than an insertion.
  if (!rule.is_object() || !rule.contains("action") || !rule["action"].is_object()) return std::nullopt;
  const JSON& action = rule["action"];
  auto kind = member<std::string>(action, "kind");
  if (!kind) return std::nullopt;
  FaultRule out;
  out.path = member<std::string>(rule, "path").value_or("*");
  // Stricter than path, count and label: an nthCall of the wrong type refuses the rule, since
  // falling back would make the fault strike at another call than the one meant.
  if (rule.contains("nthCall")) {
    auto nth = member<int>(rule, "nthCall");
    if (!nth) return std::nullopt;
    out.nthCall = *nth;
  }
  out.count = member<int>(rule, "count").value_or(1);
  out.label = member<std::string>(rule, "label").value_or("");
  if (rule.contains("whenBody")) {
    if (!rule["whenBody"].is_object()) return std::nullopt;
    // The lambda owns a copy of the expected members, because it runs on later requests when the
    // parsed rule is gone. It matches when the body has every expected member with an equal value;
    // further members are ignored, nested objects must be equal as a whole, and an empty whenBody
    // matches any object. Headers play no part.
    out.when = [expected = rule["whenBody"]](const JSON& body, const HeaderList&) {
      if (!body.is_object()) return false;
      for (auto it = expected.begin(); it != expected.end(); ++it)
        if (!body.contains(it.key()) || body[it.key()] != it.value()) return false;
      return true;
    };
  }
  if (*kind == "reply") {
    auto code = member<int>(action, "code");
    if (!code) return std::nullopt;
    // Absent fields become an empty object, but fields of another type refuse the rule.
    JSON fields = action.contains("fields") ? action["fields"] : JSON::object();
    if (!fields.is_object()) return std::nullopt;
    out.action = FaultAction::reply(*code, member<std::string>(action, "description").value_or(""), fields,
                                    member<bool>(action, "replace").value_or(true));
  } else if (*kind == "removeField" || *kind == "setField") {
    auto field = member<std::string>(action, "field");
    if (!field) return std::nullopt;
    // A setField without a value sets JSON null, which differs from removeField: the field is
    // still there.
    out.action = *kind == "removeField"
                     ? FaultAction::removeField(*field)
                     : FaultAction::setField(*field, action.contains("value") ? action["value"] : JSON());
  } else if (*kind == "status") {
    auto status = member<int>(action, "status");
    if (!status || *status < 100 || *status > 599) return std::nullopt;
    out.action = FaultAction::httpStatus(*status, member<std::string>(action, "body").value_or(""),
                                         member<std::string>(action, "contentType").value_or("application/json"));
  } else if (*kind == "raw") {
    auto raw = rawFromName(member<std::string>(action, "raw").value_or(""));
    if (!raw) return std::nullopt;
    out.action = FaultAction::raw(*raw);
  } else if (*kind == "hold") {
    out.action = FaultAction::hold();
  } else if (*kind == "drop") {
    out.action = FaultAction::drop();
  } else if (*kind == "truncate") {
    out.action = FaultAction::truncate();
  } else if (*kind == "reset") {
    out.action = FaultAction::reset();
  } else if (*kind == "delay") {
    // Read by hand and not through member, so that fractions such as 1.5 pass as well as integers.
    // Both 0 and 600 are accepted. The type test comes before the comparisons, which would
    // otherwise rank a string against a number by type.
    auto seconds = action.find("seconds");
    if (seconds == action.end() || !seconds->is_number() || *seconds < 0 || *seconds > 600) return std::nullopt;
    out.action = FaultAction::delay(seconds->get<double>());
  } else {
    return std::nullopt;
  }
  return out;
}

// Headers go out as an array of name and value pairs, since a JSON object would lose their order
// and merge repeated names.
JSON journalEntryToJSON(const JournalEntry& entry) {
  JSON headers = JSON::array();
  for (auto& [name, value] : entry.headers) headers.push_back(JSON::array({name, value}));
  return JSON{{"time", entry.time},
              {"profile", entry.profile},
              {"method", entry.method},
              {"path", entry.path},
              {"headers", headers},
              {"body", entry.body},
              {"bodyRedacted", entry.bodyRedacted},
              {"bodySHA256", entry.bodySHA256},
              {"verdict", entry.verdict},
              {"refusal", entry.refusal},
              {"fault", entry.fault},
              {"status", entry.status},
              {"reply", entry.reply},
              {"warnings", entry.warnings},
              {"requestIDLeadingBlank", entry.requestIDLeadingBlank},
              {"requestIDVendor", entry.requestIDVendor}};
}

// Lives on the heap because the server thread, the /pushes handler and the push sink hold its
// address. Moving the unique_ptr into the ControlPort leaves that address unchanged.
struct ControlPort::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  StandIn* service = nullptr;

  // The pushes the service sent, for the device's program to fetch: the newest ones only.
  static constexpr size_t pushesKept = 256;
  struct Push {
    int64_t id;
    std::string firebaseID;
    JSON payload;
  };
  std::mutex pushMutex;  // guards pushes, nextPush
  std::deque<Push> pushes;
  int64_t nextPush = 1;

  // Ids rise by one and are not reused when old pushes fall off the front. After 257 pushes, id 1
  // is gone and 2 to 257 remain, so a client that polls too rarely sees a gap in the ids and not a
  // repeated one.
  void keepPush(const std::string& firebaseID, const JSON& payload) {
    std::lock_guard lock(pushMutex);
    pushes.push_back(Push{nextPush++, firebaseID, payload});
    if (pushes.size() > pushesKept) pushes.pop_front();
  }
  // Takes ids strictly above the given one, so a client passes the last id it saw. Ids start at 1,
  // so 0 gives all that are kept. Nothing is removed by reading, and the same poll can be
  // repeated.
  JSON pushesAfter(int64_t after) {
    std::lock_guard lock(pushMutex);
    JSON out = JSON::array();
    for (const auto& push : pushes)
      if (push.id > after)
        out.push_back(JSON{{"id", push.id}, {"firebaseID", push.firebaseID}, {"payload", push.payload}});
    return out;
  }
};

ControlPort::ControlPort(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ControlPort::~ControlPort() {
  // First, because the sink holds a raw pointer to Impl and a push sent during the shutdown would
  // otherwise reach freed memory.
  impl_->service->setPushSink({});
  // httplib's stop has no effect on a server that is not running yet; without this wait the thread
  // could begin listening afterwards and the join would never return.
  waitUntilRunning(impl_->server);
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int ControlPort::port() const { return impl_->port; }

// Gives null when the port cannot be bound. Routes are all added before the thread starts, so no
// request meets a half-filled table.
std::unique_ptr<ControlPort> ControlPort::start(StandIn& service, int port) {
  auto impl = std::make_unique<Impl>();
  impl->service = &service;
  auto& server = impl->server;
  // The helpers capture nothing and are copied into the handlers, which run long after this
  // function has returned.
  auto reply = [](httplib::Response& response, int status, const JSON& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
  };
  auto bodyOf = [](const httplib::Request& request) {
    // With exceptions off, text that is not JSON gives a discarded value whose is_object is false,
    // so handlers treat broken JSON like a body of the wrong shape.
    return JSON::parse(request.body, nullptr, /*allow_exceptions=*/false);
  };
  server.Post("/faults", [&service, reply, bodyOf](const httplib::Request& request, httplib::Response& response) {
    auto rule = faultRuleFromJSON(bodyOf(request));
    if (!rule) return reply(response, 400, JSON{{"ok", false}, {"error", "not a fault rule"}});
    service.addFault(std::move(*rule));
    reply(response, 200, JSON{{"ok", true}});
  });
  server.Post("/release", [&service, reply](const httplib::Request&, httplib::Response& response) {
    service.releaseHeld();
    reply(response, 200, JSON{{"ok", true}});
  });
  server.Post("/profile", [&service, reply, bodyOf](const httplib::Request& request, httplib::Response& response) {
    JSON body = bodyOf(request);
    // A body that is no object, a missing name and an unknown name all end in the same 400.
    auto profile = body.is_object() ? profileFromName(member<std::string>(body, "profile").value_or("")) : std::nullopt;
    if (!profile) return reply(response, 400, JSON{{"ok", false}, {"error", "unknown profile"}});
    service.setTLSProfile(*profile, member<int>(body, "handshakes").value_or(0));
    reply(response, 200, JSON{{"ok", true}});
  });
  server.Post("/owners", [&service, reply, bodyOf](const httplib::Request& request, httplib::Response& response) {
    JSON body = bodyOf(request);
    if (!body.is_object() || !body.contains("username") || !body["username"].is_string() ||
        !body.contains("password") || !body["password"].is_string())
      return reply(response, 400, JSON{{"ok", false}, {"error", "username and password expected"}});
    JSON info = body.contains("ownerInfo") && body["ownerInfo"].is_object() ? body["ownerInfo"] : JSON::object();
    service.seedOwner(OwnerSeed{
        body["username"], body["password"], member<std::string>(body, "deviceUUID").value_or(""),
        member<std::string>(body, "clientUUID").value_or(""), member<bool>(body, "ssoEnabled").value_or(false), info});
    reply(response, 200, JSON{{"ok", true}});
  });
  server.Post("/devices", [&service, reply, bodyOf](const httplib::Request& request, httplib::Response& response) {
    JSON body = bodyOf(request);
    // Turns a missing or mistyped member, or a body that is no object, into an empty string, so
    // the single test for empty texts below covers all these cases.
    auto text = [&body](const char* name) {
      return body.is_object() ? member<std::string>(body, name).value_or("") : std::string();
    };
    // Filled by position, so the order here must follow the fields of DeviceSeed. An empty
    // clientUUID or firebaseID is let through; the other three are required.
    DeviceSeed seed{text("username"), text("deviceUUID"), text("clientUUID"), text("kakPublicKey"), text("firebaseID")};
    if (seed.username.empty() || seed.deviceUUID.empty() || seed.kakPublicKey.empty())
      return reply(response, 400, JSON{{"ok", false}, {"error", "username, deviceUUID and kakPublicKey expected"}});
    // Gives nothing when the public key cannot be used, and the reply is then a 400 without
    // tokens.
    auto issued = service.seedActivatedDevice(seed);
    if (!issued) return reply(response, 400, JSON{{"ok", false}, {"error", "the key does not read"}});
    reply(response, 200,
          JSON{{"ok", true},
               {"accessToken", issued->accessToken},
               {"refreshToken", issued->refreshToken},
               {"refreshExpiresIn", static_cast<int64_t>(service.config().refreshTokenLifetime)},
               {"otpEncrypted", issued->otpEncrypted}});
  });
  server.Post("/requests", [&service, reply, bodyOf](const httplib::Request& request, httplib::Response& response) {
    JSON body = bodyOf(request);
    auto owner = body.is_object() ? member<std::string>(body, "owner") : std::nullopt;
    if (!owner) return reply(response, 400, JSON{{"ok", false}, {"error", "owner expected"}});
    // Members the body leaves out mostly fall back to the defaults of RequestSpec itself, so a
    // change there changes this route as well.
    RequestSpec spec;
    spec.type = member<std::string>(body, "type").value_or(spec.type);
    spec.clusterName = member<std::string>(body, "clusterName").value_or("");
    spec.lifetime = member<int>(body, "lifetime").value_or(static_cast<int>(spec.lifetime));
    if (body.contains("details") && body["details"].is_object()) spec.details = body["details"];
    spec.title = member<std::string>(body, "title").value_or(spec.title);
    spec.body = member<std::string>(body, "body").value_or(spec.body);
    spec.push = member<bool>(body, "push").value_or(true);
    reply(response, 200, JSON{{"ok", true}, {"transactionID", service.createRequest(*owner, spec)}});
  });
  server.Post("/messages", [&service, reply, bodyOf](const httplib::Request& request, httplib::Response& response) {
    JSON body = bodyOf(request);
    auto owner = body.is_object() ? member<std::string>(body, "owner") : std::nullopt;
    if (!owner || !body.contains("message") || !body["message"].is_object())
      return reply(response, 400, JSON{{"ok", false}, {"error", "owner and message expected"}});
    addMessage(service, *owner, body["message"]);
    reply(response, 200, JSON{{"ok", true}});
  });
  server.Post("/orders", [&service, reply, bodyOf](const httplib::Request& request, httplib::Response& response) {
    JSON body = bodyOf(request);
    auto owner = body.is_object() ? member<std::string>(body, "owner") : std::nullopt;
    if (!owner) return reply(response, 400, JSON{{"ok", false}, {"error", "owner expected"}});
    JSON order = defaultOrder(member<std::string>(body, "status").value_or("CONFIRMED"));
    // Lays the given members over the default order one top-level key at a time; a nested object
    // replaces the default one whole. A status inside order comes last and so wins over the status
    // beside it: "CONFIRMED" outside and "PAID" inside gives "PAID".
    if (body.contains("order") && body["order"].is_object())
      for (auto& [key, value] : body["order"].items()) order[key] = value;
    reply(response, 200, JSON{{"ok", true}, {"orderUUID", seedOrder(service, *owner, order)}});
  });
  server.Post("/orders/paid", [&service, reply, bodyOf](const httplib::Request& request, httplib::Response& response) {
    JSON body = bodyOf(request);
    auto uuid = body.is_object() ? member<std::string>(body, "orderUUID") : std::nullopt;
    // A body without a usable orderUUID answers 404 just like an unknown order.
    if (!uuid || !markOrderPaid(service, *uuid))
      return reply(response, 404, JSON{{"ok", false}, {"error", "no such order"}});
    reply(response, 200, JSON{{"ok", true}});
  });
  server.Post("/pages", [&service, reply, bodyOf](const httplib::Request& request, httplib::Response& response) {
    JSON body = bodyOf(request);
    const std::string path = body.is_object() ? member<std::string>(body, "path").value_or("") : "";
    // A missing status becomes 0, which fails the range test below, so the status is in effect
    // required.
    const int status = body.is_object() ? member<int>(body, "status").value_or(0) : 0;
    // The empty test comes first because front on an empty string is undefined. Past this check
    // the body is known to be an object, as otherwise path would be empty.
    if (path.empty() || path.front() != '/' || status < 100 || status > 599)
      return reply(response, 400, JSON{{"ok", false}, {"error", "path and status expected"}});
    service.addPage(path, status, "text/plain", member<std::string>(body, "body").value_or(""));
    reply(response, 200, JSON{{"ok", true}});
  });
  server.Post("/qr", [&service, reply, bodyOf](const httplib::Request& request, httplib::Response& response) {
    JSON body = bodyOf(request);
    QrSpec spec;
    // Unlike the other routes that read a body, this one refuses none: without a usable object,
    // the code is made from the defaults of QrSpec.
    if (body.is_object()) {
      spec.type = member<std::string>(body, "type").value_or(spec.type);
      spec.lifetime = member<int>(body, "lifetime").value_or(static_cast<int>(spec.lifetime));
      if (body.contains("details") && body["details"].is_object()) spec.details = body["details"];
    }
    reply(response, 200, JSON{{"ok", true}, {"qrCodeUUID", service.createQr(spec)}});
  });
  // The QR code a relying party would show for its request, for the demo's camera.
  server.Get(R"(/qr/([^/]+)/image)", [&service, reply](const httplib::Request& request, httplib::Response& response) {
    auto found = service.pendingRequest(request.matches[1]);
    // pendingRequest also finds requests that are not QR codes, so the kind is tested to keep
    // their ids from being drawn.
    if (!found || found->kind != "qr") return reply(response, 404, JSON{{"ok", false}, {"error", "no such QR code"}});
    auto png = qrCodePNG(found->id);
    if (png.empty()) return reply(response, 500, JSON{{"ok", false}, {"error", "the code could not be drawn"}});
    response.status = 200;
    response.set_content(png, "image/png");
  });
  server.Get("/requests", [&service, reply](const httplib::Request& request, httplib::Response& response) {
    auto found = service.pendingRequest(request.get_param_value("id"));
    if (!found) return reply(response, 404, JSON{{"ok", false}, {"error", "no such request"}});
    reply(response, 200,
          JSON{{"ok", true},
               {"id", found->id},
               {"kind", found->kind},
               {"owner", found->owner},
               {"type", found->type},
               {"state", found->state},
               {"createdAt", found->createdAt},
               {"expiresAt", found->expiresAt}});
  });
  server.Get("/journal", [&service, reply](const httplib::Request& request, httplib::Response& response) {
    JSON out = JSON::array();
    // Without a path parameter the filter is "*"; a parameter given but empty is passed on as an
    // empty string. The reply is a bare array with no ok member.
    for (auto& entry : service.requests(request.has_param("path") ? request.get_param_value("path") : "*"))
      out.push_back(journalEntryToJSON(entry));
    reply(response, 200, out);
  });
  server.Get("/outbox", [&service, reply](const httplib::Request& request, httplib::Response& response) {
    JSON out = JSON::array();
    // The codes are sent in plain text, which is how a test gets the one it must type in. A
    // missing "to" asks for the empty recipient, not for everybody.
    for (auto& item : service.outbox(request.get_param_value("to")))
      out.push_back(
          JSON{{"kind", item.kind}, {"code", item.code}, {"format", item.format}, {"issuedAt", item.issuedAt}});
    reply(response, 200, out);
  });
  addSeedVerbs(server, service);
  // Taken before impl is moved away at the end. The handler and the sink use this pointer, and the
  // object behind it stays in place.
  Impl* raw = impl.get();
  server.Get("/pushes", [raw, reply](const httplib::Request& request, httplib::Response& response) {
    int64_t after = 0;
    if (request.has_param("after")) {
      auto text = request.get_param_value("after");
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), after);
      // from_chars stops at the first character it cannot use without calling that an error, so
      // "12x" reads as 12 and is refused just because the end was not reached. Empty text and
      // numbers too large for 64 bits set the error.
      if (error != std::errc() || end != text.data() + text.size())
        return reply(response, 400, JSON{{"ok", false}, {"error", "after: a push id expected"}});
    }
    reply(response, 200, JSON{{"pushes", raw->pushesAfter(after)}});
  });
  listenAlone(server);
  // Port 0 takes a free port and returns its number; a fixed port that cannot be bound becomes -1,
  // so one test covers both ways to fail.
  impl->port = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (impl->port <= 0) return nullptr;
  // Binding was done on the calling thread, so the port number is known and a failure is reported
  // before a thread exists that would need joining.
  impl->thread = std::thread([&server] { server.listen_after_bind(); });
  waitUntilRunning(server);
  // The demo's device runs in another process: it fetches its pushes here.
  service.setPushSink(
      [raw](const std::string& firebaseID, const JSON& payload) { raw->keepPush(firebaseID, payload); });
  return std::unique_ptr<ControlPort>(new ControlPort(std::move(impl)));
}

}  // namespace standin
