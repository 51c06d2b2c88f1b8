#include "platform/render/ScriptPlayer.h"

#include "platform/render/LayerRenderer.h"
#include "platform/uikit/UITestDriver.h"
#include "platform/uikit/UIView.h"

#include <charconv>
#include <cstdio>

namespace {

std::string trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

ScriptPlayer::Result ScriptPlayer::play(std::istream& script, const std::filesystem::path& outputFolder,
                                        std::shared_ptr<UIWindow> window, double scale) {
  Result result;
  std::error_code ec;
  std::filesystem::create_directories(outputFolder, ec);
  UITestDriver driver(window);
  std::string line;
  int number = 0;
  while (std::getline(script, line)) {
    ++number;
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    size_t space = line.find(' ');
    std::string verb = line.substr(0, space);
    std::string argument = space == std::string::npos ? std::string() : trimmed(line.substr(space + 1));
    auto fail = [&](const std::string& why) { result.errors.push_back("line " + std::to_string(number) + ": " + why); };
    if (verb == "tap") {
      if (!driver.tapText(argument)) fail("nothing to tap showing \"" + argument + "\"");
    } else if (verb == "tapid") {
      if (!driver.tap(driver.findIdentifier(argument))) fail("nothing to tap with identifier \"" + argument + "\"");
    } else if (verb == "type") {
      if (!driver.type(argument)) fail("nothing takes typing");
    } else if (verb == "return") {
      if (!driver.pressReturn()) fail("nothing takes the return key");
    } else if (verb == "wait") {
      double seconds = 0;
      auto [end, err] = std::from_chars(argument.data(), argument.data() + argument.size(), seconds);
      if (err != std::errc() || end != argument.data() + argument.size() || seconds < 0) {
        fail("not a number of seconds: \"" + argument + "\"");
      } else {
        driver.advance(seconds);
      }
    } else if (verb != "shot") {
      fail("unknown step \"" + verb + "\"");
    }
    ++result.steps;
    auto shown = driver.window();
    if (!shown) {
      fail("no window to shoot");
      continue;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%03d-", result.steps);
    auto path = outputFolder / (name + verb + ".png");
    if (LayerRenderer::screenshot(*shown, path, scale))
      result.screenshots.push_back(path);
    else
      fail("cannot write " + path.string());
  }
  return result;
}
