// The demo's roads as a person walks them: the program seeds the demo owner's phone against the
// demo service program, as scripts/run-app.sh does, then plays a script of scripts/demo/ headless
// against it. Each road ends where the service took what the person did.

#include "platform/foundation/Environment.h"
#include "service/Values.h"
#include "tests/KORVANE_PELLIX/support/ProcessRuns.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using standin::JSON;

struct Road {
  const char* script;
  /// The service paths the road ends with, each answered 0 unless another code is given; a path
  /// named again gives the answer before, newest first.
  std::vector<std::pair<const char*, int>> answered;
  /// What is asked at the control port before the road, as its script says: a path and a body.
  std::pair<const char*, const char*> before{};
  /// A road that starts on a phone never activated: the owner it registers (user name and the
  /// full name the registration gave), whom the road ends by activating the phone for.
  std::optional<std::pair<const char*, const char*>> registers{};
  /// A member of the last reply on a path (a JSON pointer) and the text it holds at the road's end.
  std::tuple<const char*, const char*, const char*> holds{};
};

// The order scripts/demo/roads.sh asks for before the payment road.
constexpr const char* kDemoOrder =
    R"({"owner": "demo.owner", "order": {"certificate": {"subjectDN": "CN=Nguyễn Văn An,OU=Personal two years,C=VN",
       "issuerDN": "CN=Stand-in Signing CA,O=KORVANE_PELLIX service stand-in,C=VN"}}})";

void PrintTo(const Road& road, std::ostream* out) { *out << road.script; }

class DemoRoadTest : public ::testing::TestWithParam<Road> {
 protected:
  /// What the service answered on `path`, last first.
  std::vector<JSON> replies(const std::string& path) {
    httplib::Client client(service->control());
    auto journal = client.Get(("/journal?path=" + path).c_str());
    std::vector<JSON> out;
    if (!journal || journal->status != 200) return out;
    for (const auto& entry : JSON::parse(journal->body, nullptr, false))
      out.insert(out.begin(), JSON::parse(entry.value("reply", ""), nullptr, false));
    return out;
  }

  /// What the screen held at the first step that failed, written beside its screenshot; the
  /// folder goes with the test.
  static std::string firstHeld(const std::filesystem::path& shots) {
    std::error_code ec;
    std::vector<std::filesystem::path> held;
    for (std::filesystem::directory_iterator at(shots, ec), end; !ec && at != end; at.increment(ec))
      if (at->path().extension() == ".txt") held.push_back(at->path());
    if (held.empty()) return {};
    std::ifstream in(*std::min_element(held.begin(), held.end()));
    return "\nat the first failed step:\n" + std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::shared_ptr<Environment> env = Environment::make();
  std::unique_ptr<processruns::DemoServiceProcess> service;
};

TEST_P(DemoRoadTest, ThePersonWalksTheRoadToItsEnd) {
  const auto folder = env->containerPath();
  service = processruns::DemoServiceProcess::start(KP_DEMO_SERVICE, *env, folder / "service", 0);
  ASSERT_TRUE(service);
  const std::vector<std::string> phone{"--data-dir", (folder / "phone").string(), "--service-dir",
                                       (folder / "service").string()};
  auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), phone.begin(), phone.end());
    return more;
  };
  // The settings of scripts/run-app.sh, which the scripts are written for.
  if (!GetParam().registers) {
    auto seeded = processruns::runProgram(
        KP_PROGRAM, with({"--seed-demo", "--control", service->control(), "--demo-user", "demo.owner",
                          "--demo-password", "Demo-Passw0rd", "--demo-pin", "135790", "--demo-language", "en"}));
    ASSERT_EQ(seeded.status, 0) << seeded.output;
  }

  if (auto [path, body] = GetParam().before; path) {
    httplib::Client client(service->control());
    auto answer = client.Post(path, body, "application/json");
    ASSERT_TRUE(answer && answer->status == 200) << path << ": " << (answer ? answer->body : "no answer");
  }
  const auto out = folder / "shots";
  std::error_code ec;
  // A step's screenshot is its sign of life: the longest step waits a minute of the service.
  processruns::RunLimits limits{90, [&] {
                                  size_t files = 0;
                                  std::error_code none;
                                  for (std::filesystem::directory_iterator at(out, none), end; !none && at != end;
                                       at.increment(none))
                                    ++files;
                                  return files;
                                }};
  auto played = processruns::runProgram(
      KP_PROGRAM,
      with({"--control", service->control(), "--push-channel", service->control() + "/pushes", "--headless", "--script",
            std::string(KP_DEMO_SCRIPTS) + "/" + GetParam().script, "--out", out.string()}),
      {}, limits);
  EXPECT_EQ(played.status, 0) << played.output << firstHeld(out);
  bool shot = false;
  for (const auto& file : std::filesystem::directory_iterator(out, ec))
    shot = shot || file.path().filename().string().starts_with("001-");
  EXPECT_TRUE(shot) << "the first step's screenshot: " << played.output;
  std::map<std::string, size_t> named;
  for (auto [path, code] : GetParam().answered) {
    auto answers = replies(path);
    const size_t at = named[path]++;
    ASSERT_GT(answers.size(), at) << path << " was asked " << answers.size() << " times";
    EXPECT_EQ(answers[at].value("error", -1), code) << path << ": " << answers[at];
  }
  if (auto registered = GetParam().registers) {
    httplib::Client client(service->control());
    auto owner = client.Get((std::string("/owners?username=") + registered->first).c_str());
    ASSERT_TRUE(owner && owner->status == 200) << registered->first << ": " << (owner ? owner->body : "no answer");
    const JSON kept = JSON::parse(owner->body, nullptr, false);
    EXPECT_EQ(kept.value("fullName", ""), registered->second) << kept;
    EXPECT_EQ(kept.value("deviceActivated", false), true) << kept;
  }
  if (auto [path, pointer, text] = GetParam().holds; path) {
    auto answers = replies(path);
    ASSERT_FALSE(answers.empty()) << path << " was never asked";
    const JSON::json_pointer at(pointer);
    const JSON& last = answers.front();
    EXPECT_TRUE(last.is_object() && last.contains(at) && last[at] == text) << path << ": " << last;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, DemoRoadTest,
    ::testing::Values(
        Road{"credentials.script",
             {{"/credentials/activate/response", 0},
              {"/credentials/changePassphrase", 0},
              {"/utilities/x509/parse", 0}}},
        Road{"add-credential.script",
             {{"/credentials/sendActivationCode", 0}, {"/credentials/approve", 0}},
             {"/credentials/code",
              R"({"owner": "demo.owner", "subject": "CN=Nguyen Van An,OU=Personal two years,C=VN"})"}},
        Road{"sim-reload.script", {{"/pki-sims/reload/response", 0}}},
        Road{"sim-bind.script", {{"/pki-sims/activate/response", 0}}},
        Road{"pin-password.script", {{"/owners/changePassword", 0}, {"/login", 0}}},
        Road{"password-reset.script", {{"/owners/resetPassword", 0}, {"/login", 0}, {"/login", 3000}}},
        Road{"logout-history.script", {{"/revoke", 0}, {"/login", 0}, {"/queries/owner/history", 0}}},
        Road{"support.script", {{"/reports/sendLogFile", 0}}}, Road{"inbox.script", {{"/messages/list", 0}}},
        Road{"renewal.script",
             {{"/credentials/renew/request", 0}, {"/credentials/upgrade/response", 3063}, {"/orders/checkout", 0}},
             {"/renewals", R"({"credentialID": 1})"},
             {},
             {"/orders/info", "/order/status", "PAID"}},
        Road{"payment.script",
             {{"/systems/getPaymentProviders", 0}, {"/orders/checkout", 0}},
             {"/orders", kDemoOrder},
             {},
             {"/orders/info", "/order/status", "PAID"}},
        Road{"registration-new-card.script",
             {{"/owners/registration", 0}, {"/activate/sendDevice", 0}},
             {},
             {{"84912345678", "NGUYEN VAN AN"}}},
        Road{"registration-passport.script",
             {{"/owners/registration", 0}, {"/activate/sendDevice", 0}},
             {},
             {{"84912345678", "NGUYEN VAN AN"}}},
        Road{"registration-photo.script",
             {{"/registrations/finalize", 0}, {"/activate/sendDevice", 0}},
             {},
             {{"nguyen_van_an", "NGUYỄN VĂN AN"}}},
        Road{"registration-photo-passport.script",
             {{"/registrations/finalize", 0}, {"/activate/sendDevice", 0}},
             {},
             {{"nguyen_an_pp", "NGUYEN VAN AN"}}}),
    [](const ::testing::TestParamInfo<Road>& info) {
      std::string name;
      for (const char* c = info.param.script; *c && *c != '.'; ++c)
        if (*c != '-') name += *c;
      return name;
    });

}  // namespace
