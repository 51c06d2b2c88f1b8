#include "platform/render/ScriptPlayer.h"

#include "platform/render/LayerRenderer.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UITestDriver.h"
#include "platform/uikit/UIView.h"

#include <charconv>
#include <cstdio>
#include <fstream>

namespace {

std::string trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::optional<double> number(const std::string& text) {
  double value = 0;
  auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (err != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<int> count(const std::string& text) {
  int value = 0;
  auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (err != std::errc() || end != text.data() + text.size() || text.empty() || value < 0) return std::nullopt;
  return value;
}

// What `expect` looks for: a text shown, or shown on a disabled control.
bool shows(UITestDriver& driver, const std::string& text, bool disabled) {
  for (auto& view : driver.findAllShowing(text)) {
    if (!disabled) return true;
    if (auto* control = dynamic_cast<UIControl*>(view.get()); control && !control->isEnabled()) return true;
  }
  return false;
}

// The clock moves in tenths of a second; between moves the loop waits a little real time, so
// that replies arriving from other threads (the network) land as they would on the device.
constexpr double kExpectTick = 0.1;
constexpr double kExpectRealWait = 0.02;

std::optional<std::string> expectText(UITestDriver& driver, const std::string& argument) {
  std::string text = argument;
  double seconds = ScriptPlayer::defaultExpectSeconds;
  if (size_t space = text.find_last_of(" "); space != std::string::npos) {
    if (auto given = number(text.substr(space + 1))) {
      text = trimmed(text.substr(0, space));
      seconds = *given;
    }
  }
  bool disabled = false;
  if (size_t space = text.find_last_of(" "); space != std::string::npos && text.substr(space + 1) == "disabled") {
    text = trimmed(text.substr(0, space));
    disabled = true;
  }
  if (text.empty()) return "expect needs a text";
  if (seconds < 0) return "not a number of seconds: \"" + argument + "\"";
  for (double waited = 0;; waited += kExpectTick) {
    driver.runUntilIdle();
    if (shows(driver, text, disabled)) return std::nullopt;
    if (waited >= seconds) break;
    if (driver.runUntil([&] { return shows(driver, text, disabled); }, kExpectRealWait)) return std::nullopt;
    driver.advance(kExpectTick);
  }
  char limit[32];
  std::snprintf(limit, sizeof limit, "%g", seconds);
  if (disabled && shows(driver, text, false))
    return "\"" + text + "\" showed but not disabled within " + std::string(limit) + " s";
  return "\"" + text + "\" did not show within " + limit + " s";
}

std::optional<std::string> tapText(UITestDriver& driver, const std::string& text) {
  auto view = driver.findShowing(text);
  if (!view) return "nothing to tap showing \"" + text + "\"";
  if (auto* control = dynamic_cast<UIControl*>(view.get()); control && !control->isEnabled())
    return "\"" + text + "\" is disabled: " + view->className() + " does not take the tap";
  if (!driver.tap(view)) return "\"" + text + "\" is covered: something else takes the touch";
  return std::nullopt;
}

}  // namespace

const std::vector<std::string>& ScriptPlayer::verbs() {
  static const std::vector<std::string> all{"tap",  "tapid",  "tapat",      "type",       "backspace", "return",
                                            "wait", "expect", "background", "foreground", "shot"};
  return all;
}

ScriptPlayer::Result ScriptPlayer::play(std::istream& script, const std::filesystem::path& outputFolder,
                                        std::shared_ptr<UIWindow> window, double scale,
                                        const std::map<std::string, Step>& steps) {
  Result result;
  std::error_code ec;
  std::filesystem::create_directories(outputFolder, ec);
  UITestDriver driver(window);
  std::string line;
  int lineNumber = 0;
  while (std::getline(script, line)) {
    ++lineNumber;
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    size_t space = line.find(' ');
    std::string verb = line.substr(0, space);
    std::string argument = space == std::string::npos ? std::string() : trimmed(line.substr(space + 1));
    bool failed = false;
    auto fail = [&](const std::string& why) {
      result.errors.push_back("line " + std::to_string(lineNumber) + ": " + why);
      failed = true;
    };
    if (auto own = steps.find(verb); own != steps.end()) {
      if (auto why = own->second(argument, driver)) fail(*why);
    } else if (verb == "tap") {
      if (auto why = tapText(driver, argument)) fail(*why);
    } else if (verb == "tapid") {
      if (!driver.tap(driver.findIdentifier(argument))) fail("nothing to tap with identifier \"" + argument + "\"");
    } else if (verb == "tapat") {
      size_t gap = argument.find(' ');
      auto x = number(argument.substr(0, gap));
      auto y = number(gap == std::string::npos ? std::string() : trimmed(argument.substr(gap + 1)));
      auto shown = driver.window();
      if (!x || !y)
        fail("not a point: \"" + argument + "\"");
      else if (!shown || !shown->bounds().contains(CGPoint{*x, *y}))
        fail("the point " + argument + " is outside the window");
      else
        driver.tap(CGPoint{*x, *y});
    } else if (verb == "type") {
      if (!driver.type(argument)) fail("nothing takes typing");
    } else if (verb == "backspace") {
      auto times = argument.empty() ? std::optional<int>(1) : count(argument);
      if (!times)
        fail("not a count: \"" + argument + "\"");
      else if (!driver.backspace(*times))
        fail("nothing takes the backspace key");
    } else if (verb == "return") {
      if (!driver.pressReturn()) fail("nothing takes the return key");
    } else if (verb == "wait") {
      auto seconds = number(argument);
      if (!seconds || *seconds < 0)
        fail("not a number of seconds: \"" + argument + "\"");
      else
        driver.advance(*seconds);
    } else if (verb == "expect") {
      if (auto why = expectText(driver, argument)) fail(*why);
    } else if (verb == "background") {
      driver.enterBackground();
    } else if (verb == "foreground") {
      driver.enterForeground();
    } else if (verb != "shot") {
      fail("unknown step \"" + verb + "\"");
    }
    // What the step set off gets one frame's time before the picture, as on a screen, so a key's
    // circle shows filled and a check mark drawn; `wait` has let its own time pass, and `shot`
    // only takes the picture.
    if (verb != "wait" && verb != "shot") driver.advance(frameSeconds);
    ++result.steps;
    char name[32];
    std::snprintf(name, sizeof name, "%03d-", result.steps);
    if (failed) {
      auto dump = outputFolder / (name + verb + ".txt");
      std::ofstream out(dump, std::ios::binary);
      out << driver.dump();
      if (out.flush())
        result.dumps.push_back(dump);
      else
        result.errors.push_back("cannot write " + dump.string());
    }
    auto shown = driver.window();
    if (!shown) {
      fail("no window to shoot");
      continue;
    }
    auto path = outputFolder / (name + verb + ".png");
    if (LayerRenderer::screenshot(*shown, path, scale))
      result.screenshots.push_back(path);
    else
      fail("cannot write " + path.string());
  }
  return result;
}
