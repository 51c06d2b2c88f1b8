#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/core/ServiceDirectory.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/URL.h"
#include "platform/usernotifications/UNUserNotificationCenter.h"
#include "platform/vendor/messaging/PushChannel.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace {

/// The text after `name` on the command line.
std::optional<std::string_view> option(int argc, char** argv, std::string_view name) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string_view(argv[i]) == name) return argv[i + 1];
  return std::nullopt;
}

/// The application's sandbox: `--data-dir DIR`, else $XDG_DATA_HOME/korvane-pellix, else
/// ~/.local/share/korvane-pellix; with none of them, a temporary folder for this run.
std::filesystem::path containerPath(int argc, char** argv) {
  if (auto dir = option(argc, argv, "--data-dir")) return *dir;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
    return std::filesystem::path(data) / "korvane-pellix";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local/share/korvane-pellix";
  return {};
}

/// The demo's pushes: `--push-channel URL` names the service stand-in's "/pushes" (run-app.sh
/// passes it); what the stand-in pushes to this device then arrives as remote notifications.
std::shared_ptr<PushChannel> openPushChannel(int argc, char** argv) {
  auto text = option(argc, argv, "--push-channel");
  if (!text) return nullptr;
  auto endpoint = URL::make(*text);
  if (!endpoint) {
    std::fprintf(stderr, "KORVANE_PELLIX: --push-channel %.*s is no URL; no pushes will arrive\n",
                 static_cast<int>(text->size()), text->data());
    return nullptr;
  }
  return PushChannel::open(*endpoint,
                           [](const JSON& payload) { UserNotificationsStandIn::shared()->deliverRemote(payload); });
}

/// `--service-dir DIR`: the demo service's folder (its --data-dir), whose root is pinned and
/// whose "vexaapi.plist" is used instead of the bundle's.
std::filesystem::path serviceDirectory(int argc, char** argv) {
  if (auto dir = option(argc, argv, "--service-dir")) return *dir;
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  Environment::Options options;
  options.clock = ClockKind::system;
  options.container = containerPath(argc, argv);
  auto environment = Environment::make(std::move(options));
  registerApplicationClasses();
  if (auto service = serviceDirectory(argc, argv); !service.empty() && !useServiceDirectory(service)) {
    std::fprintf(stderr, "KORVANE_PELLIX: cannot use the service folder %s\n", service.c_str());
    return 1;
  }
  auto pushes = openPushChannel(argc, argv);
  std::puts("KORVANE_PELLIX: phone client of the remote-signing and mobile-PKI service");
  return 0;
}
