#pragma once

#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <vector>

class UIWindow;

/// Drives the key window (or `window`) from a script, as the program's headless mode does, and
/// writes a screenshot after each step into `outputFolder` as "NNN-<verb>.png".
///
/// One step a line; blank lines and lines starting with "#" are skipped:
///   tap <text>          touch the view showing <text>
///   tapid <identifier>  touch the view with that accessibility identifier
///   type <text>         type into the first responder
///   return              press the return key
///   wait <seconds>      let time pass on the clock
///   shot                only take the screenshot
/// A step that cannot be done (nothing to tap, an unknown verb, a bad number) is reported in
/// `errors` with its line number; the script goes on.
class ScriptPlayer {
 public:
  struct Result {
    int steps = 0;
    std::vector<std::filesystem::path> screenshots;
    std::vector<std::string> errors;
  };
  static Result play(std::istream& script, const std::filesystem::path& outputFolder,
                     std::shared_ptr<UIWindow> window = nullptr, double scale = 1);
};
