#pragma once

#include <filesystem>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UITestDriver;
class UIWindow;

/// Drives the key window (or `window`) from a script, as the program's headless mode does, and
/// writes a screenshot after each step into `outputFolder` as "NNN-<verb>.png".
///
/// One step a line; blank lines and lines starting with "#" are skipped:
///   tap <text>          touch what shows <text> as a person reads it: a control by any text it
///                       shows (its title, a label inside it), else a label or field; the exact
///                       text first, then the same in another case. A disabled control fails
///                       the step, saying so; one that something lies over (a spinner while
///                       the service answers) is waited for, ten seconds at most
///   tapid <identifier>  touch the view with that accessibility identifier
///   tapat <x> <y>       touch the window at that point (in points)
///   type <text>         type into the first responder
///   backspace [n]       delete n characters (1) before the caret
///   return              press the return key
///   wait <seconds>      let time pass on the clock; while a reply is on its way, in real time
///   expect <text> [disabled] [s]
///                       let time pass on the clock, s seconds at most (10), until <text> shows
///                       (matched as `tap` matches), with `disabled` on a disabled control; a
///                       text ending in a number or "disabled" needs the seconds written out
///   background          the application goes to the background
///   foreground          and comes back
///   shot                only take the screenshot
///   scroll [<text>] [up|down|<n>]
///                       drag the scroll view or table that shows <text> (without one, the
///                       front-most) by a page down (the default) or up, or by n points (negative:
///                       back up), let go as a finger lets go: the view hears the drag and the end
///                       of its deceleration
///   stroke <x1> <y1> <x2> <y2> ...
///                       a finger drawn through the points (in points), a frame between each
///   pick [<text>] <value>
///                       spin the picker that shows <text> (or the one around it; without it, the
///                       front-most) to the row showing <value>, so its delegate hears of it; a
///                       text with blanks is written in "quotes"
///   pickdate [<text>] <YYYY-MM-DD>
///                       spin the date picker found so to that day, keeping its time of day
/// and the caller's own `steps`, by verb. After each step the player waits (2 s at most) for the
/// work it handed to worker threads and runs what that posted back, so the next step sees what a
/// person would by then whatever the machine's load. A touch (`tap`, `tapid`, `tapat`) waits, a
/// frame at a time on the clock and a second at most, while the phone ignores touches (a
/// navigation, presentation or dismissal under way). After each step but `wait` and `shot` the clock moves
/// one frame (`frameSeconds`) before the screenshot, so animations the step started show past
/// their first frame. A step that cannot be done (nothing to tap, a disabled control, an unknown
/// verb, a bad number, a text that never showed) is reported in `errors` with its line number,
/// and what the window held then, each control with the texts it shows among it, is written
/// beside its screenshot as "NNN-<verb>.txt" (`UITestDriver::dump`); the script goes on.
class ScriptPlayer {
 public:
  /// A step of the caller's: the rest of the line and the driver; the reason when it could not be
  /// done.
  using Step = std::function<std::optional<std::string>(const std::string& argument, UITestDriver& driver)>;

  struct Result {
    int steps = 0;
    std::vector<std::filesystem::path> screenshots;
    std::vector<std::string> errors;
    /// The "NNN-<verb>.txt" files of the steps that failed.
    std::vector<std::filesystem::path> dumps;
  };
  static Result play(std::istream& script, const std::filesystem::path& outputFolder,
                     std::shared_ptr<UIWindow> window = nullptr, double scale = 1,
                     const std::map<std::string, Step>& steps = {});

  /// Seconds `expect` waits when the line names none.
  static constexpr double defaultExpectSeconds = 10;
  /// The clock's move before each step's screenshot: one frame of the phone's screen.
  static constexpr double frameSeconds = 1.0 / 60;
  /// The player's own verbs, in the order the list above gives them.
  static const std::vector<std::string>& verbs();
};
