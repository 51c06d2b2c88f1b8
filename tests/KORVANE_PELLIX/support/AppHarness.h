#pragma once

#include "KORVANE_PELLIX/activation/ActivatedDeviceSeed.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "platform/foundation/Environment.h"
#include "platform/render/ScriptPlayer.h"
#include "platform/uikit/UITestDriver.h"
#include "service/StandIn.h"
#include "tests/KORVANE_PELLIX/support/PushBridge.h"
#include "tests/service/StandInFixture.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class UIViewController;
class UIWindow;
class UIWindowScene;

/// Where every test of the application starts: one object that makes the process state a screen
/// runs in and takes it down again.
///
/// It makes a fresh Environment (manual clock, the device facts below), makes touching a view off
/// the main thread fatal, starts the service stand-in in-process on the Environment's clock with
/// its root pinned by the test bundle and its keys in "vexaapi.plist", registers the application's
/// classes, and makes a shown window of a scene with a `UITestDriver` on it.
///
/// When it ends it fails the running test for every completion that was dropped or called twice,
/// and for what the stand-in found wrong (auth failures beyond those expected, unused fault rules,
/// handler exceptions); then it stops the stand-in and drops the Environment, in that order.
class AppHarness {
 public:
  static constexpr const char* vendorID = "6F1C2B8E-3D4A-4F5B-9C6D-7E8F9A0B1C2D";

  struct Options {
    DeviceFacts device = defaultDevice();
    bool startService = true;
    /// Auth failures the test provokes on purpose.
    size_t expectedAuthFailures = 0;
    /// Another bundle than the project's resources (a test's own artwork).
    std::filesystem::path bundle{};
  };
  /// A phone with a vendor identifier, a passcode and the network, in Ho Chi Minh City's zone.
  static DeviceFacts defaultDevice();

  AppHarness() : AppHarness(Options{}) {}
  explicit AppHarness(Options options);
  ~AppHarness();
  AppHarness(const AppHarness&) = delete;
  AppHarness& operator=(const AppHarness&) = delete;

  Environment& env() { return *env_; }
  standin::StandIn& service();
  StandInFixture& standIn() { return *standIn_; }
  /// The pushes the stand-in sends, on their way to the device as remote notifications.
  PushBridge& pushes();
  const std::shared_ptr<UIWindow>& window() const { return window_; }
  UITestDriver& driver() { return driver_; }
  void setExpectedAuthFailures(size_t count) { expectedAuthFailures_ = count; }

  /// Makes `root` the window's root controller and lets it appear.
  void show(std::shared_ptr<UIViewController> root);
  /// Moves the manual clock, firing what comes due, then settles the main queue.
  void advance(double seconds) { driver_.advance(seconds); }
  /// Pumps the main loop until `condition` holds; false after `timeoutSeconds` of real time.
  bool runUntil(const std::function<bool()>& condition, double timeoutSeconds = 20);
  /// Where a road's screenshots go: `name` under the folder the environment variable `keptIn`
  /// names, else under the container (dropped with it).
  std::filesystem::path roadFolder(const char* keptIn, const std::string& name);
  /// Plays `script` on the window, a screenshot per step into `folder`.
  ScriptPlayer::Result playRoad(const std::string& script, const std::filesystem::path& folder);
  /// A simulated restart of the process: the in-memory state goes (the window and its screens
  /// too), the files stay, the application's classes are registered again as the program would at
  /// start, and a fresh window is shown, `driver()` on it.
  void restartProcess();

  /// The device as an accepted activation leaves it (`seedActivatedDevice` of the application)
  /// with its owner known to the stand-in (password `ownerPassword`) and its key registered
  /// there, with the device's push registration when it has one; what the stand-in issued comes
  /// back. A seed that fails fails the test.
  std::optional<standin::SeededDevice> seedActivatedDevice(const ActivatedDeviceSeed& seed = {});
  static constexpr const char* ownerPassword = "Owner-Passw0rd";

  /// Another phone against the same stand-in, for a test of two devices of one owner: its own
  /// Environment (the newest live one, so current until the phone is dropped; the first is then
  /// current again), trusting and pinning the stand-in, the application's classes registered, a
  /// shown window with a driver on it. The stand-in keeps reading the first Environment's clock:
  /// a test that moves one clock moves both. Dropping it checks its completions as the harness
  /// does; drop it before the harness.
  struct Phone {
    ~Phone();
    std::shared_ptr<Environment> env;
    std::shared_ptr<UIWindowScene> scene;
    std::shared_ptr<UIWindow> window;
    UITestDriver driver;
  };
  std::unique_ptr<Phone> addPhone(DeviceFacts device);

  /// `callService` run to its completion on the main loop. A call that gets no answer in time
  /// fails the test and gives a not-sent outcome saying so.
  ServiceOutcome sendAndWait(std::string_view path, const JSON& body, const ServiceAuth& auth,
                             const ServiceTrust& trust = ServiceTrust::pinned(), const ServiceSession& session = {});

 private:
  void showFreshWindow();
  void pointTheServiceListAtAClosedPort();
  /// Fails the test for each completion dropped or called twice so far, and forgets them.
  void checkCompletions();

  std::shared_ptr<Environment> env_;
  int closedPort_ = -1;  // offline: the socket, bound and never listening, the bundle's list points at
  std::unique_ptr<StandInFixture> standIn_;
  std::unique_ptr<PushBridge> pushes_;
  std::shared_ptr<UIWindowScene> scene_;
  std::shared_ptr<UIWindow> window_;
  UITestDriver driver_;
  size_t expectedAuthFailures_ = 0;
};
