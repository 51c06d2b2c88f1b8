#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

/// What the program was asked to do.
struct ProgramOptions {
  /// `--data-dir DIR`: the application's sandbox (empty: $XDG_DATA_HOME/korvane-pellix, else
  /// ~/.local/share/korvane-pellix, else a temporary folder for this run).
  std::filesystem::path dataDir;
  /// `--service-dir DIR`: the demo service's folder, whose root is pinned and whose
  /// "vexaapi.plist" replaces the bundle's.
  std::filesystem::path serviceDir;
  /// `--push-channel URL`: the demo service's "/pushes".
  std::optional<std::string> pushChannel;
  /// `--headless --script FILE --out DIR`: the script played on the manual clock, its
  /// screenshots written there, no window.
  bool headless = false;
  std::filesystem::path script;
  std::filesystem::path out;
  /// `--scale N` of the headless screenshots (1).
  double scale = 1;
  /// `--seed-demo --control URL --demo-user NAME --demo-password TEXT --demo-pin DIGITS`: the
  /// device activated for the demo owner through the service's control port, then the end.
  /// `--control URL` also lets a headless script's `code` step read the service's outbox.
  bool seedDemo = false;
  std::optional<std::string> control;
  std::string demoUser;
  std::string demoPassword;
  std::string demoPin;
  /// `--demo-language en|vi`: the language of the seeded phone; by default the machine's
  /// (`defaultDemoLanguage`).
  std::string demoLanguage;
  /// `--camera-image FILE`: the PNG the camera sees, read again when it changes (`CameraPicture`).
  std::filesystem::path cameraImage;
  /// `--demo-document card|passport`: the demo document held to the camera and the NFC reader, its
  /// holder known to the identity service (`showDemoDocument`).
  std::string demoDocument;
  /// `--exit-after-setup`: ends once the platform is set up, before the launch (the start-up
  /// benchmark's baseline).
  bool exitAfterSetup = false;
};

/// The options of the command line, or what is wrong with it.
std::variant<ProgramOptions, std::string> parseProgramOptions(int argc, const char* const* argv);

/// "vi" when the machine's locale (LC_ALL, else LC_MESSAGES, else LANG) is Vietnamese, "en"
/// for every other or none.
std::string defaultDemoLanguage();

/// The sandbox `options` name, or the one of the person's data folders.
std::filesystem::path containerPath(const ProgramOptions& options);

/// The vendor identifier of the installation in `folder`: made once, kept in the folder.
/// Nothing for no folder (a run without one gets a fresh identifier), or when it cannot be kept.
std::optional<std::string> vendorIdentifierOf(const std::filesystem::path& folder);
