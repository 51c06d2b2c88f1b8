/*
 * Turns the command line into one run of the program: a setup that exits at once, the seeding of a
 * demo device, a scripted run without a window, or an interactive window. `main` parses the
 * options, builds the Environment from them, and only then reaches for the shared objects and the
 * container path that depend on it. The two interactive paths launch the same AppDelegate and
 * scene factory; they differ in what drives the screen, ScriptPlayer or a repeating timer that
 * pumps an SDL window. The exit status is 2 for a command line that cannot be parsed and 1 for a
 * failed setup or run.
 */
#include "KORVANE_PELLIX/activation/ActivatedDeviceSeed.h"
#include "KORVANE_PELLIX/core/ConsoleCapture.h"
#include "KORVANE_PELLIX/core/ServiceDirectory.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/program/CameraPicture.h"
#include "KORVANE_PELLIX/program/CodeMessages.h"
#include "KORVANE_PELLIX/program/DemoSeeding.h"
#include "KORVANE_PELLIX/program/InstallPush.h"
#include "KORVANE_PELLIX/program/ProgramOptions.h"
#include "KORVANE_PELLIX/program/ProgramSteps.h"
#include "KORVANE_PELLIX/shell/AppDelegate.h"
#include "KORVANE_PELLIX/shell/SceneDelegate.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UUID.h"
#include "platform/render/LayerRenderer.h"
#include "platform/render/SDLWindowHost.h"
#include "platform/render/ScriptPlayer.h"
#include "platform/uikit/TextMeasurer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITestDriver.h"
#include "platform/usernotifications/UNUserNotificationCenter.h"

#include <cstdio>
#include <fstream>
#include <memory>

// The program's messages go to the standard output: the standard error goes into the log once
// the application has started.

namespace {

std::shared_ptr<SceneDelegate> makeSceneDelegate() { return std::make_shared<SceneDelegate>(); }

/// The demo's pushes: what the service stand-in pushes to this device arrives as remote
/// notifications.
std::shared_ptr<PushChannel> openPushChannel(const ProgramOptions& options) {
  // Both a missing option and an unusable URL give null, and the run goes on without pushes; the
  // second case also prints a message.
  if (!options.pushChannel) return nullptr;
  auto endpoint = URL::make(*options.pushChannel);
  if (!endpoint) {
    std::printf("KORVANE_PELLIX: --push-channel %s is no URL; no pushes will arrive\n", options.pushChannel->c_str());
    return nullptr;
  }
  return openKeptPushChannel(*endpoint, Environment::current().containerPath(),
                             [](const JSON& payload) { UserNotificationsStandIn::shared()->deliverRemote(payload); });
}

// Returns 1 when the script cannot be opened or any step reported an error, else 0, so a calling
// script can test the outcome.
int runHeadless(const ProgramOptions& options) {
  std::ifstream script(options.script);
  if (!script) {
    std::printf("KORVANE_PELLIX: cannot read the script %s\n", options.script.c_str());
    return 1;
  }
  UIApplication::shared()->launch(std::make_shared<AppDelegate>(), makeSceneDelegate);
  // Lets the launch settle before the first step; otherwise the script could act on a screen that
  // is not there yet.
  UITestDriver().runUntilIdle();
  auto result = ScriptPlayer::play(script, options.out, nullptr, options.scale, programSteps(options.control));
  for (const auto& error : result.errors) std::printf("KORVANE_PELLIX: %s\n", error.c_str());
  for (const auto& dump : result.dumps) std::printf("KORVANE_PELLIX: what the screen held: %s\n", dump.c_str());
  std::printf("KORVANE_PELLIX: %d steps, %zu screenshots in %s\n", result.steps, result.screenshots.size(),
              options.out.c_str());
  return result.errors.empty() ? 0 : 1;
}

// The blocks below capture `host`, `frames`, `done` and `status` by reference. That holds because
// UIApplicationMain runs the main loop inside this function, while these locals are alive.
int runWindow(Environment& environment) {
  std::unique_ptr<SDLWindowHost> host;
  std::shared_ptr<Timer> frames;
  bool done = false;
  int status = 0;
  // After the launch, on the first turn of the main loop: the first screen is in the key window.
  DispatchQueue::main().async([&] {
    host = std::make_unique<SDLWindowHost>(nullptr, SDLWindowHost::fittingScale(UIScreen::main().bounds().size));
    if (host->isOpen()) {
      // The timer does the window's pumping, about 60 times a second; a false from `pumpOnce` sets
      // `done`, which ends the main loop.
      frames = Timer::scheduledTimer(1.0 / 60, /*repeats=*/true, [&](Timer&) {
        if (!host->pumpOnce()) done = true;
      });
      return;
    }
    // Without a window the run still leaves a picture of the first screen, then stops with status
    // 1.
    std::printf("KORVANE_PELLIX: no window can be opened: %s\n", host->error().c_str());
    status = 1;
    // Once the first screen has appeared and is laid out.
    DispatchQueue::main().async([&] {
      auto path = environment.containerPath() / "first-screen.png";
      auto window = currentKeyWindow();
      if (window && LayerRenderer::screenshot(*window, path))
        std::printf("KORVANE_PELLIX: the first screen is in %s\n", path.c_str());
      else
        std::printf("KORVANE_PELLIX: the first screen could not be written\n");
      done = true;
    });
  });
  int code = UIApplicationMain(std::make_shared<AppDelegate>(), makeSceneDelegate, [&] { return done; });
  // The timer goes before the host, because its block dereferences `host`.
  if (frames) frames->invalidate();
  host.reset();
  // A failed window outranks the application's own code: even with the picture written, the result
  // is 1.
  return status != 0 ? status : code;
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = parseProgramOptions(argc, argv);
  // The parse result holds either a problem text or the options, so the `std::get` below cannot
  // throw once this branch has returned.
  if (auto* problem = std::get_if<std::string>(&parsed)) {
    std::printf("KORVANE_PELLIX: %s\n", problem->c_str());
    return 2;
  }
  const auto& options = std::get<ProgramOptions>(parsed);

  Environment::Options environment;
  // A headless run gets the manual clock, so its script does not have to follow real time.
  environment.clock = options.headless ? ClockKind::manual : ClockKind::system;
  environment.container = containerPath(options);
  auto vendor = vendorIdentifierOf(environment.container);
  // With a container, an identifier that cannot be kept is fatal, since the device would otherwise
  // change identity between runs. With no container there is nowhere to keep one, and a fresh UUID
  // serves for this run.
  if (!environment.container.empty() && !vendor) {
    std::printf("KORVANE_PELLIX: the installation's identifier in %s cannot be read or kept\n",
                environment.container.c_str());
    return 1;
  }
  environment.device.identifierForVendor = vendor.value_or(UUID().uuidString());
  environment.device.systemVersion = "16.4";
  environment.device.modelName = "iPhone14,2";
  // `environment` is moved from here; later code reads the container path through `env`.
  auto env = Environment::make(std::move(environment));
  if (!options.serviceDir.empty() && !useServiceDirectory(options.serviceDir)) {
    std::printf("KORVANE_PELLIX: cannot use the service folder %s\n", options.serviceDir.c_str());
    return 1;
  }
  // Placed after the environment and service folder have been accepted, so a zero status here
  // means both worked.
  if (options.exitAfterSetup) return 0;
  // While the application launches: the first screen's text then finds its fonts loaded.
  TextMeasurer::warmUp();
  // The installation's own device token: its push registration, at the seeding and every start.
  if (auto token = pushTokenOf(env->containerPath()))
    UserNotificationsStandIn::shared()->setRegistrationAnswer(*token);
  else if (!env->containerPath().empty())
    std::printf("KORVANE_PELLIX: the installation's push token in %s cannot be read or kept\n",
                env->containerPath().c_str());

  // Seeding ends the process without launching the application. It dereferences `options.control`,
  // which must therefore be set whenever `seedDemo` is.
  if (options.seedDemo) {
    ActivatedDeviceSeed seed;
    seed.username = options.demoUser;
    seed.pin = options.demoPin;
    seed.deviceUUID = UUID().uuidString();
    if (!seedDemoDevice(*options.control, seed, options.demoPassword, options.demoLanguage)) return 1;
    std::printf("KORVANE_PELLIX: demo owner %s, password %s (also the passphrase of both credentials), PIN %s\n",
                options.demoUser.c_str(), options.demoPassword.c_str(), options.demoPin.c_str());
    return 0;
  }

  ConsoleCapture::shared()->wanted = true;
  if (!options.serviceDir.empty()) introduceDemoOwnerToIdentityService();
  installBiometricPrompt();
  showIdentityCodeMessages();
  // This local keeps the channel held until `main` returns, which is after the chosen run has
  // finished.
  auto pushes = openPushChannel(options);
  if (!options.cameraImage.empty())
    if (auto why = CameraPicture::shared()->show(options.cameraImage))
      std::printf("KORVANE_PELLIX: --camera-image: %s; the camera shows it once it reads\n", why->c_str());
  if (!options.demoDocument.empty())
    if (auto why = showDemoDocument(options.demoDocument, /*known=*/true))
      std::printf("KORVANE_PELLIX: --demo-document: %s\n", why->c_str());
  return options.headless ? runHeadless(options) : runWindow(*env);
}
