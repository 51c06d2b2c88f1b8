#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/core/Completion.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIScene.h"
#include "platform/uikit/UIViewController.h"
#include "platform/vendor/messaging/PushMessaging.h"
#include "platform/vendor/veriko/VerikoBackend.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

DeviceFacts AppHarness::defaultDevice() {
  DeviceFacts device;
  device.identifierForVendor = vendorID;
  device.systemVersion = "16.4";
  device.modelName = "iPhone14,2";
  device.passcodeSet = true;
  device.networkReachable = true;
  device.timeZoneIdentifier = "Asia/Ho_Chi_Minh";
  device.localeIdentifier = "en_US";
  return device;
}

AppHarness::AppHarness(Options options) : expectedAuthFailures_(options.expectedAuthFailures) {
  Environment::Options environment;
  environment.device = std::move(options.device);
  environment.bundle = std::move(options.bundle);
  env_ = Environment::make(std::move(environment));
  env_->setOffMainFatal(true);
  // Made now, so that a completion dropped while the Environment ends still finds it.
  CompletionLedger::shared();
  if (!options.startService) pointTheServiceListAtAClosedPort();
  if (options.startService) {
    // The service accepts the face check's evidence of this device's identity service.
    standIn_ = StandInFixture::start(*env_, [](standin::Config& config) {
      config.evidencePublicKeyPEM = VerikoBackend::shared()->evidencePublicKeyPEM();
    });
    EXPECT_TRUE(standIn_) << "the service stand-in did not start";
    if (standIn_) pushes_ = std::make_unique<PushBridge>(standIn_->service(), *env_);
  }
  registerApplicationClasses();
  showFreshWindow();
}

// Without the stand-in, calls still go where the bundle's list points: 127.0.0.1:8443, where the
// demo's service listens when someone on this machine runs it, and may hold a call for ever. So
// the list points at a port this harness keeps bound and never listens on: every connection is
// refused at once, whatever else runs here.
void AppHarness::pointTheServiceListAtAClosedPort() {
  // SOCK_CLOEXEC keeps programs a test spawns from inheriting the socket, which would hold the
  // port bound after the harness closes it.
  closedPort_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The zeroed sin_port asks the kernel for any free port, and getsockname writes the chosen one
  // back into `address`. On a failure the bundle's list stays as it was; the destructor still
  // closes the socket if one was opened.
  if (closedPort_ < 0 || ::bind(closedPort_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(closedPort_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "no port to close for the offline harness";
    return;
  }
  auto list = Bundle::main().path("vexaapi", "plist");
  auto bytes = list ? dataContentsOfFile(*list) : std::nullopt;
  std::string text = bytes ? stringFromBytes(*bytes) : std::string();
  const std::string bundled = "https://127.0.0.1:8443";
  const size_t at = text.find(bundled);
  if (at == std::string::npos) return;  // a bundle of the test's own
  text.replace(at, bundled.size(), "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
  EXPECT_TRUE(BundleOverrides::replaceResource("vexaapi.plist", dataFromString(text)));
}

// Serves both the constructor and restartProcess, so it replaces whatever scene, window and driver
// were there. The driver is made last because it works on the new window.
void AppHarness::showFreshWindow() {
  scene_ = std::make_shared<UIWindowScene>();
  window_ = scene_->makeWindow();
  window_->makeKeyAndVisible();
  driver_ = UITestDriver(window_);
}

void AppHarness::checkCompletions() {
  auto ledger = CompletionLedger::shared();
  for (const auto& label : ledger->dropped()) ADD_FAILURE() << "completion dropped: " << label;
  for (const auto& label : ledger->calledTwice()) ADD_FAILURE() << "completion called twice: " << label;
  // Clearing keeps a completion reported at a restart from being reported again by the destructor.
  ledger->clear();
}

AppHarness::~AppHarness() {
  driver_.runUntilIdle();
  checkCompletions();
  if (standIn_)
    for (const auto& problem : standIn_->problems(expectedAuthFailures_)) ADD_FAILURE() << "service: " << problem;
  driver_ = UITestDriver();
  window_.reset();
  scene_.reset();
  pushes_.reset();
  standIn_.reset();
  env_.reset();
  if (closedPort_ >= 0) ::close(closedPort_);
}

std::unique_ptr<AppHarness::Phone> AppHarness::addPhone(DeviceFacts device) {
  auto phone = std::make_unique<Phone>();
  Environment::Options environment;
  environment.device = std::move(device);
  phone->env = Environment::make(std::move(environment));
  phone->env->setOffMainFatal(true);
  CompletionLedger::shared();
  EXPECT_TRUE(standIn_ && standIn_->prepare(*phone->env)) << "the second phone cannot meet the stand-in";
  registerApplicationClasses();
  phone->scene = std::make_shared<UIWindowScene>();
  phone->window = phone->scene->makeWindow();
  phone->window->makeKeyAndVisible();
  phone->driver = UITestDriver(phone->window);
  return phone;
}

// Settles and reads the ledger while this phone's Environment still exists, then releases the
// screen parts before the Environment they run in.
AppHarness::Phone::~Phone() {
  driver.runUntilIdle();
  auto ledger = CompletionLedger::shared();
  for (const auto& label : ledger->dropped()) ADD_FAILURE() << "second phone: completion dropped: " << label;
  for (const auto& label : ledger->calledTwice()) ADD_FAILURE() << "second phone: completion called twice: " << label;
  driver = UITestDriver();
  window.reset();
  scene.reset();
  env.reset();
}

// A gtest failure does not stop the function, and there is no bridge to return a reference to, so
// the process is aborted after the message.
PushBridge& AppHarness::pushes() {
  if (!pushes_) {
    ADD_FAILURE() << "AppHarness: the service stand-in was not started";
    std::abort();
  }
  return *pushes_;
}

standin::StandIn& AppHarness::service() {
  if (!standIn_) {
    ADD_FAILURE() << "AppHarness: the service stand-in was not started";
    std::abort();
  }
  return standIn_->service();
}

std::filesystem::path AppHarness::roadFolder(const char* keptIn, const std::string& name) {
  const char* kept = std::getenv(keptIn);
  return (kept ? std::filesystem::path(kept) : env_->containerPath()) / name;
}

// The road is played on the harness's current window, so after restartProcess it runs on the fresh
// one.
ScriptPlayer::Result AppHarness::playRoad(const std::string& script, const std::filesystem::path& folder) {
  std::istringstream in(script);
  return ScriptPlayer::play(in, folder, window_);
}

void AppHarness::show(std::shared_ptr<UIViewController> root) {
  setRootViewController(*window_, std::move(root));
  // Settling the queue here means the work that showing the screen queued has run before the
  // caller looks at it.
  driver_.runUntilIdle();
}

// Pumps the loop of the harness's own Environment, even while a second phone is the current one.
bool AppHarness::runUntil(const std::function<bool()>& condition, double timeoutSeconds) {
  return env_->mainRunLoop().runUntil(condition, timeoutSeconds);
}

void AppHarness::restartProcess() {
  checkCompletions();
  env_->restartProcess();
  // What the old process dropped on its way out was never going to be called: it ended.
  CompletionLedger::shared()->clear();
  registerApplicationClasses();
  // The old process's windows and screens went with it.
  showFreshWindow();
}

std::optional<standin::SeededDevice> AppHarness::seedActivatedDevice(const ActivatedDeviceSeed& seed) {
  auto& stand = service();
  const standin::JSON ownerInfo{{"fullName", seed.fullName},
                                {"identificationType", seed.identificationType},
                                {"identification", seed.identification}};
  stand.seedOwner(
      standin::OwnerSeed{seed.username, ownerPassword, seed.deviceUUID, vendorID, seed.ssoEnable, ownerInfo});
  std::optional<standin::SeededDevice> issued;
  // The leading :: picks the application's free function; the member of the same name would hide
  // it.
  bool seeded = ::seedActivatedDevice(seed, [&](const std::string& kakPublicKey) -> std::optional<JSON> {
    // The activation sends the push registration, once the device has one.
    auto pushToken = PushMessaging::messaging()->fcmToken().value_or("");
    issued = stand.seedActivatedDevice(
        standin::DeviceSeed{seed.username, seed.deviceUUID, vendorID, kakPublicKey, pushToken});
    // Without an issued device there is no answer to give, and the empty result tells the seeding
    // so.
    if (!issued) return std::nullopt;
    return JSON{{"error", 0},
                {"errorDescription", ""},
                {"accessToken", issued->accessToken},
                {"refreshToken", issued->refreshToken},
                {"refreshExpiresIn", static_cast<int64_t>(stand.config().refreshTokenLifetime)},
                {"otpEncrypted", issued->otpEncrypted},
                {"ownerInfo", ownerInfo}};
  });
  if (!seeded) {
    ADD_FAILURE() << "the device could not be seeded as activated";
    return std::nullopt;
  }
  return issued;
}

ServiceOutcome AppHarness::sendAndWait(std::string_view path, const JSON& body, const ServiceAuth& auth,
                                       const ServiceTrust& trust, const ServiceSession& session) {
  // Shared: an answer that comes after the wait gave up must still land somewhere alive.
  auto answer = std::make_shared<std::optional<ServiceOutcome>>();
  callService(path, body, auth, trust,
              Completion<ServiceOutcome>("sendAndWait " + std::string(path),
                                         [answer](ServiceOutcome outcome) { *answer = std::move(outcome); }),
              session);
  // Waits up to runUntil's default of 20 real seconds. The outcome made up after a timeout carries
  // the path and a reason, so a test that goes on has something definite to inspect.
  if (!runUntil([&] { return answer->has_value(); })) {
    ADD_FAILURE() << "no answer to " << path << " in time";
    ServiceOutcome none;
    none.path = std::string(path);
    none.notSentReason = "no answer in time";
    return none;
  }
  return std::move(**answer);
}
