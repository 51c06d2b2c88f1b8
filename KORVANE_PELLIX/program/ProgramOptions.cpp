/*
 * Turns the command line into a ProgramOptions value, or into one sentence saying what is wrong,
 * and finds the folder an installation lives in and the identifier kept there. Parsing stops at
 * the first bad argument, while the rules that tie options together run after the last one, so the
 * order of the options does not matter. Language and folder fall back on environment variables,
 * and a variable set to nothing counts as unset.
 */
#include "KORVANE_PELLIX/program/ProgramOptions.h"

#include "platform/foundation/Data.h"
#include "platform/foundation/UUID.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string_view>

namespace {

constexpr const char* kVendorFile = ".vendor-identifier";

}  // namespace

std::variant<ProgramOptions, std::string> parseProgramOptions(int argc, const char* const* argv) {
  ProgramOptions options;
  // Each setter stores the value first and then returns whether it is usable; a refused value goes
  // away with `options` when the error is returned. An option given twice keeps its last value.
  std::map<std::string_view, std::function<bool(std::string_view)>> valued{
      {"--data-dir", [&](std::string_view v) { return options.dataDir = v, true; }},
      {"--service-dir", [&](std::string_view v) { return options.serviceDir = v, true; }},
      {"--push-channel", [&](std::string_view v) { return options.pushChannel = std::string(v), true; }},
      {"--script", [&](std::string_view v) { return options.script = v, true; }},
      {"--out", [&](std::string_view v) { return options.out = v, true; }},
      {"--control", [&](std::string_view v) { return options.control = std::string(v), true; }},
      {"--demo-user", [&](std::string_view v) { return options.demoUser = v, true; }},
      {"--demo-password", [&](std::string_view v) { return options.demoPassword = v, true; }},
      {"--camera-image", [&](std::string_view v) { return options.cameraImage = v, !v.empty(); }},
      {"--demo-document", [&](std::string_view v) { return options.demoDocument = v, v == "card" || v == "passport"; }},
      {"--demo-pin", [&](std::string_view v) { return options.demoPin = v, true; }},
      {"--demo-language", [&](std::string_view v) { return options.demoLanguage = v, v == "en" || v == "vi"; }},
      {"--scale",
       [&](std::string_view v) {
         // The number must use up the whole text: "1.5" passes, "2x" stops before the x and is
         // refused, and "0" fails the last test.
         auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), options.scale);
         return error == std::errc() && end == v.data() + v.size() && options.scale > 0;
       }},
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--headless") {
      options.headless = true;
    } else if (argument == "--seed-demo") {
      options.seedDemo = true;
    } else if (argument == "--exit-after-setup") {
      options.exitAfterSetup = true;
    } else if (auto found = valued.find(argument); found != valued.end()) {
      // The next argument is taken as the value whatever it looks like: `--out --headless` names a
      // folder "--headless" and leaves the headless mode off.
      if (i + 1 >= argc) return std::string(argument) + " needs a value";
      if (!found->second(argv[++i])) return std::string(argument) + ": not a usable value: " + argv[i];
    } else {
      return "unknown option " + std::string(argument);
    }
  }
  // The table refuses an empty language, so empty here means that the option was not given.
  if (options.demoLanguage.empty()) options.demoLanguage = defaultDemoLanguage();
  if (options.headless && (options.script.empty() || options.out.empty()))
    return "--headless needs --script FILE and --out DIR";
  if (options.seedDemo &&
      (!options.control || options.demoUser.empty() || options.demoPassword.empty() || options.demoPin.empty()))
    return "--seed-demo needs --control URL, --demo-user, --demo-password and --demo-pin";
  return options;
}

std::string defaultDemoLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    // The first variable that is set decides alone: LC_ALL=C with LANG=vi_VN gives "en".
    return std::string_view(value).starts_with("vi") ? "vi" : "en";
  }
  return "en";
}

std::filesystem::path containerPath(const ProgramOptions& options) {
  if (!options.dataDir.empty()) return options.dataDir;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
    return std::filesystem::path(data) / "korvane-pellix";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local/share/korvane-pellix";
  // An empty path tells the caller that no folder was found; `vendorIdentifierOf` answers it with
  // nothing.
  return {};
}

std::optional<std::string> vendorIdentifierOf(const std::filesystem::path& folder) {
  if (folder.empty()) return std::nullopt;
  const auto path = folder / kVendorFile;
  std::error_code checked;
  // A failed check counts as a file that is there, so an identifier that may exist is not
  // overwritten.
  if (std::filesystem::exists(path, checked) || checked) {
    // The keychain and the key store are bound to it: one that does not read is no reason to
    // make another, which would orphan them.
    std::ifstream in(path);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto id = in.bad() ? std::nullopt : UUID::fromString(kept);
    if (!id) return std::nullopt;
    return id->uuidString();
  }
  // The error is not looked at here: without the folder the write below fails and gives nothing.
  // Mode 0600 leaves the file to its owner alone.
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  std::string fresh = UUID().uuidString();
  if (!writeFileAtomically(path, Data(fresh.begin(), fresh.end()), 0600)) return std::nullopt;
  return fresh;
}
