/*
 * Checks the control port, a plain HTTP listener beside the HTTPS service through which tests and
 * the demo seed data, set faults and read back what happened. A test typically starts a service on
 * a clock it owns, opens the control port on it, sends JSON to a verb, and then judges the effect
 * from the service's side, over HTTPS or by calling it directly. The control port works on a
 * running service, so the service is started first. The last tests run the service program itself
 * as a child process and judge its exit code and output.
 */
#include "service/ControlPort.h"
#include "service/routes/Orders.h"

#include "tests/service/FreshDeviceKey.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace standin;

// Each case pairs a rule with whether it is accepted. The texts all parse as JSON, so only the
// rule's shape is judged: nthCall as the string "2" is refused, and so are a delay without seconds
// and a status of 42.
TEST(ControlPortTest, RulesFromJSON) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"path":"/login","nthCall":2,"count":0,"action":{"kind":"reply","code":3000,"fields":{"remainingCounter":4}}})",
       true},
      {R"({"action":{"kind":"setField","field":"error","value":"0"}})", true},
      {R"({"action":{"kind":"status","status":500,"body":"<html/>","contentType":"text/html"}})", true},
      {R"({"action":{"kind":"raw","raw":"truncatedJSON"}})", true},
      {R"({"whenBody":{"requestID":"r"},"action":{"kind":"hold"}})", true},
      {R"({"action":{"kind":"reset"}})", true},
      {R"({"action":{"kind":"delay","seconds":2.5}})", true},
      {R"({"action":{"kind":"delay"}})", false},
      {R"({"action":{"kind":"reply"}})", false},
      {R"({"action":{"kind":"raw","raw":"bogus"}})", false},
      {R"({"action":{"kind":"status","status":42}})", false},
      {R"({"nthCall":"2","action":{"kind":"drop"}})", false},
      {R"({"action":{"kind":"explode"}})", false},
      {R"({"action":"drop"})", false},
      {R"([])", false},
  };
  for (auto [text, valid] : cases) EXPECT_EQ(faultRuleFromJSON(JSON::parse(text)).has_value(), valid) << text;
  // Reads the first case again, so that entry has to stay valid and keep these numbers.
  auto rule = faultRuleFromJSON(JSON::parse(cases[0].first));
  EXPECT_EQ(rule->path, "/login");
  EXPECT_EQ(rule->nthCall, 2);
  EXPECT_EQ(rule->count, 0);
  EXPECT_EQ(rule->action.fields["remainingCounter"], 4);
}

TEST(ControlPortTest, VerbsOverLoopback) {
  // The service's clock reads this variable by reference, so adding to it moves the service's
  // time.
  double now = 1798761600;
  auto service = StandIn::start(Config::forTests([&] { return now; }));
  ASSERT_TRUE(service);
  service->addPage("/probe", 200, "text/plain", "up");
  // Port 0 lets the system pick a free port; the number it chose is read back from the control
  // port.
  auto control = ControlPort::start(*service, 0);
  ASSERT_TRUE(control);
  httplib::Client client("127.0.0.1", control->port());
  auto posted = client.Post("/faults", R"({"path":"/probe","action":{"kind":"status","status":503,"body":"down"}})",
                            "application/json");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 200);
  EXPECT_EQ(client.Post("/faults", "{}", "application/json")->status, 400);
  EXPECT_EQ(client.Post("/profile", R"({"profile":"nope"})", "application/json")->status, 400);

  httplib::SSLClient https("127.0.0.1", service->port());
  https.enable_server_certificate_verification(false);  // the trust paths have their own tests
  auto probe = https.Get("/probe");
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->status, 503);
  // The journal keeps the status that was sent, the fault's 503, not the page's own 200.
  auto journal = client.Get("/journal?path=/probe");
  ASSERT_TRUE(journal);
  auto entries = JSON::parse(journal->body);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["status"], 503);
  // The profile breaks only the HTTPS side. The control port still answers, which is how the good
  // profile is set again further down, before the next page is fetched.
  EXPECT_EQ(client.Post("/profile", R"({"profile":"abortHandshake"})", "application/json")->status, 200);
  EXPECT_FALSE(https.Get("/probe"));

  EXPECT_EQ(client.Post("/requests", R"({"type":"SIGN"})", "application/json")->status, 400);
  // The lifetime is 60 seconds: moving the clock by 61 below turns the request to EXPIRED with no
  // other call in between to end it.
  auto created = client.Post("/requests", R"({"owner":"alice","lifetime":60,"push":false})", "application/json");
  ASSERT_TRUE(created);
  std::string id = JSON::parse(created->body).value("transactionID", "");
  ASSERT_FALSE(id.empty());
  auto qr = client.Post("/qr", "{}", "application/json");
  ASSERT_TRUE(qr);
  // The code's UUID is already known to the service as a pending request, though the body named no
  // owner.
  EXPECT_TRUE(service->pendingRequest(JSON::parse(qr->body).value("qrCodeUUID", "")));
  now += 61;
  auto state = client.Get(("/requests?id=" + id).c_str());
  ASSERT_TRUE(state);
  EXPECT_EQ(JSON::parse(state->body).value("state", ""), "EXPIRED");
  EXPECT_EQ(client.Get("/requests?id=none")->status, 404);

  // An inbox message for the owner, and a page a meeting host answers with.
  EXPECT_EQ(client.Post("/messages", R"({"owner":"alice"})", "application/json")->status, 400);
  ASSERT_EQ(client.Post("/messages", R"({"owner":"alice","message":{"type":"MEETING"}})", "application/json")->status,
            200);
  auto stored = service->database().query("SELECT body FROM messages WHERE owner = ?", {std::string("alice")});
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(JSON::parse(textOf(stored[0][0]).value_or("")).value("type", ""), "MEETING");
  EXPECT_EQ(client.Post("/pages", R"({"path":"meet","status":204})", "application/json")->status, 400);
  ASSERT_EQ(client.Post("/pages", R"({"path":"/meet","status":204})", "application/json")->status, 200);
  ASSERT_EQ(client.Post("/profile", R"({"profile":"good"})", "application/json")->status, 200);
  auto page = https.Get("/meet");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 204);

  // An order for the demo, and the gateway's notice that it was paid.
  EXPECT_EQ(client.Post("/orders", R"({"status":"PAID"})", "application/json")->status, 400);
  auto seeded = client.Post("/orders", R"({"owner":"alice","order":{"amount":99}})", "application/json");
  ASSERT_TRUE(seeded);
  // The seeded order keeps the amount it was given, and the paid notice for its UUID changes its
  // status; an unknown UUID is a 404.
  const std::string order = JSON::parse(seeded->body).value("orderUUID", "");
  EXPECT_EQ(storedOrder(*service, order).value_or(JSON::object()).value("amount", 0), 99);
  EXPECT_EQ(client.Post("/orders/paid", R"({"orderUUID":"none"})", "application/json")->status, 404);
  ASSERT_EQ(client.Post("/orders/paid", JSON{{"orderUUID", order}}.dump(), "application/json")->status, 200);
  EXPECT_EQ(storedOrder(*service, order).value_or(JSON::object()).value("status", ""), "PAID");
}

TEST(ControlPortTest, PushesWaitForTheDeviceToFetchThem) {
  double now = 1798761600;
  auto service = StandIn::start(Config::forTests([&] { return now; }));
  ASSERT_TRUE(service);
  auto control = ControlPort::start(*service, 0);
  ASSERT_TRUE(control);
  // The owner comes first, then the activated device with its firebaseID: that ID is the address
  // on the pushes read below.
  service->seedOwner(OwnerSeed{"erin", "pw", "device-e", "vendor-e"});
  ASSERT_TRUE(
      service->seedActivatedDevice(DeviceSeed{"erin", "device-e", "vendor-e", freshDevicePublicKey(), "fcm-e"}));
  // Each request here queues one push, and the list keeps the order of creation, so pushes 0 and 1
  // belong to first and second.
  std::string first = service->createRequest("erin");
  std::string second = service->createRequest("erin", RequestSpec{.clusterName = "cluster-2"});

  httplib::Client client("127.0.0.1", control->port());
  auto all = client.Get("/pushes");
  ASSERT_TRUE(all);
  auto pushes = JSON::parse(all->body)["pushes"];
  ASSERT_EQ(pushes.size(), 2u);
  EXPECT_EQ(pushes[0]["firebaseID"], "fcm-e");
  EXPECT_EQ(pushes[0]["payload"]["transactionID"], first);
  EXPECT_EQ(pushes[1]["payload"]["x-cluster-name"], "cluster-2");
  // The after parameter is exclusive: given the ID of the first push, the answer holds just the
  // second. A reader can so fetch on from the last one it saw.
  auto later = client.Get("/pushes?after=" + pushes[0]["id"].dump());
  ASSERT_TRUE(later);
  auto rest = JSON::parse(later->body)["pushes"];
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0]["payload"]["transactionID"], second);
  EXPECT_EQ(client.Get("/pushes?after=two")->status, 400);

  control.reset();
  EXPECT_FALSE(service->push("erin", JSON::object())) << "the route closed with the control port";
}

TEST(ControlPortTest, ADeviceSeededThroughThePortIsActivatedForItsOwner) {
  double now = 1798761600;
  auto service = StandIn::start(Config::forTests([&] { return now; }));
  ASSERT_TRUE(service);
  auto control = ControlPort::start(*service, 0);
  ASSERT_TRUE(control);
  httplib::Client client("127.0.0.1", control->port());
  ASSERT_EQ(
      client.Post("/owners", R"({"username":"demo","password":"pw","deviceUUID":"device-d"})", "application/json")
          ->status,
      200);
  EXPECT_EQ(client.Post("/devices", R"({"username":"demo"})", "application/json")->status, 400);
  EXPECT_EQ(client
                .Post("/devices", R"({"username":"demo","deviceUUID":"device-d","kakPublicKey":"bm90IGEga2V5"})",
                      "application/json")
                ->status,
            400)
      << "a key that does not read";

  JSON seed{{"username", "demo"},
            {"deviceUUID", "device-d"},
            {"clientUUID", "vendor-d"},
            {"kakPublicKey", freshDevicePublicKey()},
            {"firebaseID", "fcm-d"}};
  auto seeded = client.Post("/devices", seed.dump(), "application/json");
  ASSERT_TRUE(seeded);
  ASSERT_EQ(seeded->status, 200) << seeded->body;
  auto issued = JSON::parse(seeded->body);
  // The issued tokens are looked up in the service itself, which proves they were registered and
  // not just printed in the reply.
  auto token = service->lookupToken(issued.value("accessToken", ""));
  ASSERT_TRUE(token);
  EXPECT_EQ(token->owner, "demo");
  EXPECT_EQ(token->scope, "session");
  EXPECT_TRUE(service->lookupToken(issued.value("refreshToken", "")));
  EXPECT_EQ(issued.value("refreshExpiresIn", 0), static_cast<int64_t>(service->config().refreshTokenLifetime));
  EXPECT_FALSE(issued.value("otpEncrypted", "").empty());
  service->createRequest("demo");
  EXPECT_EQ(JSON::parse(client.Get("/pushes")->body)["pushes"][0]["firebaseID"], "fcm-d")
      << "pushes reach the device's registration";
}

// Runs the demo's service program and gives its exit code and what it wrote.
std::pair<int, std::string> runServiceProgram(const std::string& arguments) {
  // `timeout`: a program that wrongly starts would otherwise wait for its signal for ever.
  std::string command = "timeout 20 " KP_SERVICE_PROGRAM " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  // -1 stands for a command that could not be run or did not exit normally; a real exit code is
  // never negative.
  if (!pipe) return {-1, "cannot run " + command};
  std::string output;
  std::array<char, 512> buffer;
  while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  // The output has been read to its end by now; waiting earlier could hang on a child blocked on a
  // full pipe.
  int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(ControlPortTest, ASecondCopyRefusesAPortThatIsTaken) {
  double now = 1798761600;
  auto first = StandIn::start(Config::forTests([&] { return now; }));
  ASSERT_TRUE(first);
  // Keeps the first copy's port number, so the same settings fail while it runs and work once it
  // has stopped.
  auto config = Config::forTests([&] { return now; });
  config.port = first->port();
  EXPECT_FALSE(StandIn::start(config)) << "the port is the first copy's";
  auto control = ControlPort::start(*first, 0);
  ASSERT_TRUE(control);
  EXPECT_FALSE(ControlPort::start(*first, control->port()));

  auto dataDir = std::filesystem::temp_directory_path() / ("kp-service-" + std::to_string(::getpid()));
  // One port is taken and the other is 0 in each run, so the message can only be about the taken
  // one. Exit code 1 marks a port in use, 2 a value that is no port.
  auto [code, output] = runServiceProgram("--data-dir " + dataDir.string() + " --port " +
                                          std::to_string(first->port()) + " --control-port 0");
  EXPECT_EQ(code, 1) << output;
  EXPECT_NE(output.find("127.0.0.1:" + std::to_string(first->port()) + " is already in use"), std::string::npos)
      << output;
  std::tie(code, output) = runServiceProgram("--data-dir " + dataDir.string() + " --port 0 --control-port " +
                                             std::to_string(control->port()));
  EXPECT_EQ(code, 1) << output;
  EXPECT_NE(output.find("127.0.0.1:" + std::to_string(control->port()) + " is already in use"), std::string::npos)
      << output;
  std::error_code error;
  std::filesystem::remove_all(dataDir, error);

  // Once the first copy is gone its port is free again at once.
  int port = first->port();
  first->stop();
  control.reset();
  first.reset();
  EXPECT_TRUE(StandIn::start(config)) << "port " << port;
}

TEST(ControlPortTest, APortThatIsNoPortIsRefusedBeforeAnythingListens) {
  auto dataDir = std::filesystem::temp_directory_path() / ("kp-service-ports-" + std::to_string(::getpid()));
  // 65536 is the first number past the range, 8443x has digits with a tail, and the quotes make an
  // empty value. 0 is not in the list, since it asks for a free port.
  for (const char* given : {"99999", "65536", "-1", "abc", "8443x", "''"})
    for (const char* option : {"--port", "--control-port"}) {
      SCOPED_TRACE(std::string(option) + " " + given);
      auto [code, output] = runServiceProgram("--data-dir " + dataDir.string() + " " + option + " " + given);
      EXPECT_EQ(code, 2) << output;
      EXPECT_NE(output.find("is not a port: give 1 to 65535"), std::string::npos) << output;
      EXPECT_EQ(output.find("service: https://"), std::string::npos) << "nothing announced";
    }
  std::error_code error;
  std::filesystem::remove_all(dataDir, error);
}

}  // namespace
