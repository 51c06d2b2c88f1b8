#include "KORVANE_PELLIX/core/ApplicationClasses.h"
#include "KORVANE_PELLIX/core/ServiceDirectory.h"
#include "platform/foundation/Environment.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {

/// The application's sandbox: `--data-dir DIR`, else $XDG_DATA_HOME/korvane-pellix, else
/// ~/.local/share/korvane-pellix; with none of them, a temporary folder for this run.
std::filesystem::path containerPath(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string_view(argv[i]) == "--data-dir") return argv[i + 1];
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
    return std::filesystem::path(data) / "korvane-pellix";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local/share/korvane-pellix";
  return {};
}

/// `--service-dir DIR`: the demo service's folder (its --data-dir), whose root is pinned and
/// whose "vexaapi.plist" is used instead of the bundle's.
std::filesystem::path serviceDirectory(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string_view(argv[i]) == "--service-dir") return argv[i + 1];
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
  std::puts("KORVANE_PELLIX: phone client of the remote-signing and mobile-PKI service");
  return 0;
}
