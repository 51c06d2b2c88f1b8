#include "KORVANE_PELLIX/core/ServiceDirectory.h"

#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/PinningSSLDelegate.h"
#include "KORVANE_PELLIX/core/ver2.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/RunLoop.h"
#include "platform/urlloading/URLResponse.h"
#include "platform/urlloading/URLSession.h"
#include "tests/KORVANE_PELLIX/core/CoreTestSupport.h"
#include "tests/KORVANE_PELLIX/support/ProcessRuns.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>

namespace {

using namespace coretest;

struct Answer {
  std::optional<NSError> error;
  int status = 0;
  std::optional<JSON> body;
};

// Signed by the application's signer, sent through a session that pins the bundle's
// certificates, as most service clients do, or on the platform's own trust.
Answer sendSignedRequest(Environment& environment, bool pinned = true) {
  auto config = AWSV4Info::shared();
  if (!config) return {};
  auto request =
      ver2::jsonRequest(*URL::make(config->link + "/demo/no-such-path"), JSON{{"requestID", "demo"}, {"lang", "EN"}});
  auto signedRequest = ver2::signWithoutToken(*request, true);
  if (!signedRequest) return {};
  auto answer = std::make_shared<Answer>();
  std::atomic<bool> finished{false};
  auto session = URLSession::make(URLSessionConfiguration::defaultConfiguration(),
                                  pinned ? std::make_shared<PinningSSLDelegate>() : nullptr);
  session
      ->dataTask(*signedRequest,
                 [answer, &finished](std::optional<Data> data, std::shared_ptr<URLResponse> response,
                                     std::optional<NSError> error) {
                   answer->error = std::move(error);
                   if (auto http = std::dynamic_pointer_cast<HTTPURLResponse>(response))
                     answer->status = http->statusCode();
                   if (data) answer->body = JSONSerialization::jsonObject(*data);
                   finished = true;
                 })
      ->resume();
  environment.mainRunLoop().runUntil([&] { return finished.load(); }, 20);
  session->finishTasksAndInvalidate();
  return *answer;
}

// The demo service answers a path it does not serve with 9404 only after every check passed:
// the pin, the API key, the version, the date and the signature.
void expectAccepted(const Answer& answer, const std::string& when) {
  ASSERT_FALSE(answer.error) << when << ": " << answer.error->localizedDescription;
  ASSERT_TRUE(answer.body) << when;
  EXPECT_EQ(answer.status, 404) << when;
  EXPECT_EQ((*answer.body)["error"], 9404) << when << ": " << answer.body->dump();
}

TEST(DemoServiceTest, TheApplicationReachesTheDemoServiceAcrossItsRestarts) {
  auto env = makeEnvironment();
  const auto shippedList = dataContentsOfFile(env->bundlePath() / "vexaapi.plist");
  const auto folder = env->containerPath() / "demo-service";
  auto service = processruns::DemoServiceProcess::start(KP_DEMO_SERVICE, *env, folder, 0);
  ASSERT_TRUE(service);
  const int port = service->port();
  ASSERT_TRUE(useServiceDirectory(folder));
  EXPECT_EQ(AWSV4Info::shared()->link, "https://127.0.0.1:" + std::to_string(port) + "/vexa/v1");
  const auto root = dataContentsOfFile(folder / "root.der");
  expectAccepted(sendSignedRequest(*env), "first start");
  expectAccepted(sendSignedRequest(*env, /*pinned=*/false), "on the platform's own trust");

  service.reset();
  service = processruns::DemoServiceProcess::start(KP_DEMO_SERVICE, *env, folder, port);
  ASSERT_TRUE(service);
  EXPECT_EQ(dataContentsOfFile(folder / "root.der"), root) << "the same authority";
  // The same process: the root pinned and the keys read at the first start.
  expectAccepted(sendSignedRequest(*env), "after a restart");

  struct stat key {};
  ASSERT_EQ(::stat((folder / "root-key.pem").c_str(), &key), 0);
  EXPECT_EQ(key.st_mode & 0777, 0600u) << "the authority's key is its owner's only";
  EXPECT_EQ(dataContentsOfFile(env->bundlePath() / "vexaapi.plist"), shippedList) << "the bundle is never written";
  EXPECT_FALSE(std::filesystem::exists(env->bundlePath() / "certificates" / "demo-service-root.der"));
}

TEST(DemoServiceTest, AFolderWithoutTheServicesFilesIsRefused) {
  auto env = makeEnvironment();
  const auto folder = env->containerPath() / "not-a-service";
  std::filesystem::create_directories(folder);
  EXPECT_FALSE(useServiceDirectory(folder)) << "nothing there";
  ASSERT_TRUE(writeData(dataFromString("not a certificate"), folder / "root.der"));
  ASSERT_TRUE(writeData(dataFromString(plistXML({{"url", "https://127.0.0.1:1"}})), folder / "vexaapi.plist"));
  EXPECT_FALSE(useServiceDirectory(folder)) << "a root that is no certificate";
  for (const auto& path : Bundle::main().paths("der", "certificates"))
    EXPECT_NE(path.filename(), "demo-service-root.der") << "nothing pinned";
}

}  // namespace
