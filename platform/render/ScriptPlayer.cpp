#include "platform/render/ScriptPlayer.h"

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/render/LayerRenderer.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITestDriver.h"
#include "platform/uikit/UIView.h"
#include "platform/urlloading/URLSession.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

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
  auto showing = [&] { return shows(driver, text, disabled); };
  auto start = std::chrono::steady_clock::now();
  for (double waited = 0;; waited += kExpectTick) {
    driver.runUntilIdle();
    if (showing()) return std::nullopt;
    if (waited >= seconds) break;
    if (driver.runUntil(showing, kExpectRealWait)) return std::nullopt;
    driver.advance(kExpectTick);
  }
  // The clock ran ahead of real time; a reply still on its way from the network gets the rest of
  // the limit in real time, as it would on the device, with the clock held.
  double realWaited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (seconds > realWaited && driver.runUntil(showing, seconds - realWaited)) return std::nullopt;
  char limit[32];
  std::snprintf(limit, sizeof limit, "%g", seconds);
  if (disabled && shows(driver, text, false))
    return "\"" + text + "\" showed but not disabled within " + std::string(limit) + " s";
  return "\"" + text + "\" did not show within " + limit + " s";
}

// A person's pause: the clock moves a tick at a time, and while a reply is on its way it keeps to
// real time, so the reply lands within the pause, among the clock's timers where it would on the
// phone, not after all of them.
void waitStep(UITestDriver& driver, double seconds) {
  const auto ticks = static_cast<long>(std::ceil(seconds / kExpectTick - 1e-9));
  for (long tick = 0; tick < ticks; ++tick) {
    const double step = std::min(kExpectTick, seconds - double(tick) * kExpectTick);
    if (URLSession::anyTaskRunning()) driver.runUntil([] { return !URLSession::anyTaskRunning(); }, step);
    driver.advance(step);
  }
}

// A finger waits for the screen to stop moving: while the phone ignores touches (a navigation
// transition under way) the clock moves a frame at a time, a second at most.
constexpr double kMostTouchWait = 1;
std::optional<std::string> waitForTouches(UITestDriver& driver) {
  for (double waited = 0; UITestDriver::isIgnoringTouches() && waited < kMostTouchWait;
       waited += ScriptPlayer::frameSeconds)
    driver.advance(ScriptPlayer::frameSeconds);
  if (UITestDriver::isIgnoringTouches()) return "touches are still ignored a second on: the screen keeps changing";
  return std::nullopt;
}

// About ten seconds of real time, and a frame of the clock each time.
constexpr int kCoveredTries = 500;

std::optional<std::string> tapText(UITestDriver& driver, const std::string& text) {
  if (auto why = waitForTouches(driver)) return why;
  auto view = driver.findShowing(text);
  if (!view) return "nothing to tap showing \"" + text + "\"";
  if (auto* control = dynamic_cast<UIControl*>(view.get()); control && !control->isEnabled())
    return "\"" + text + "\" is disabled: " + view->className() + " does not take the tap";
  // A person waits for what lies over it (a spinner while the service answers) to go: the
  // answer comes in real time, the spinner's fade on the clock.
  for (int tries = 0; !driver.tap(view); ++tries) {
    if (tries == kCoveredTries) return "\"" + text + "\" is covered: something else takes the touch";
    driver.runUntil([] { return false; }, kExpectRealWait);
    driver.advance(ScriptPlayer::frameSeconds);
    if (auto again = driver.findShowing(text)) view = again;
  }
  return std::nullopt;
}

// A step's words: blank-separated, or a "quoted text" holding blanks.
std::optional<std::vector<std::string>> words(const std::string& argument) {
  std::vector<std::string> all;
  size_t at = 0;
  while (true) {
    at = argument.find_first_not_of(" \t", at);
    if (at == std::string::npos) return all;
    if (argument[at] == '"') {
      size_t end = argument.find('"', at + 1);
      if (end == std::string::npos) return std::nullopt;
      all.push_back(argument.substr(at + 1, end - at - 1));
      at = end + 1;
    } else {
      size_t end = argument.find_first_of(" \t", at);
      all.push_back(argument.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) return all;
      at = end;
    }
  }
}

std::string unquoted(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

// The shown view of class T that holds the view showing `text`, else the nearest one around it
// (a panel's title above its wheel); with no text, the front-most shown one.
template <class T>
std::shared_ptr<T> nearestShowing(UITestDriver& driver, const std::string& text, bool (*wanted)(T&)) {
  UITestDriver::Query any;
  auto shown = driver.findAll(any);
  auto pick = [&](const std::function<bool(UIView&)>& inside) -> std::shared_ptr<T> {
    std::shared_ptr<T> found;
    for (auto& view : shown)
      if (auto t = std::dynamic_pointer_cast<T>(view); t && wanted(*t) && inside(*t)) found = t;
    return found;
  };
  if (text.empty()) return pick([](UIView&) { return true; });
  auto named = driver.findShowing(text);
  if (!named) return nullptr;
  for (UIView* around = named.get(); around; around = around->superview().get()) {
    if (auto* t = dynamic_cast<T*>(around); t && wanted(*t))
      return std::dynamic_pointer_cast<T>(around->shared_from_this());
    auto within = [&](UIView& candidate) {
      for (UIView* up = &candidate; up; up = up->superview().get())
        if (up == around) return true;
      return false;
    };
    if (auto inside = pick(within)) return inside;
  }
  return nullptr;
}

bool scrollable(UIScrollView& view) {
  // A picker's wheel is spun with `pick`, not dragged.
  return view.isScrollEnabled() && !dynamic_cast<UIPickerView*>(view.superview().get());
}
bool anyPicker(UIPickerView&) { return true; }
bool anyDatePicker(UIDatePicker&) { return true; }

// The share of the shown height a page's drag moves, so the rows at the edge stay in sight.
constexpr double kPage = 0.8;

std::optional<std::string> scrollStep(UITestDriver& driver, const std::string& argument) {
  std::string text = argument;
  double distance = 1;
  bool pages = true;
  const size_t space = text.find_last_of(" ");
  const std::string last = space == std::string::npos ? text : text.substr(space + 1);
  const std::string rest = space == std::string::npos ? std::string() : trimmed(text.substr(0, space));
  if (last == "up" || last == "down") {
    distance = last == "up" ? -1 : 1;
    text = rest;
  } else if (auto points = number(last)) {
    distance = *points;
    pages = false;
    text = rest;
  }
  text = unquoted(text);
  auto view = nearestShowing<UIScrollView>(driver, text, scrollable);
  if (!view) return text.empty() ? "nothing to scroll" : "nothing to scroll showing \"" + text + "\"";
  double by = pages ? distance * kPage * view->bounds().size.height : distance;
  // A finger's drag let go: the view hears the drag begin and end and its deceleration stop.
  view->fling({0, by}, {0, 0});
  driver.runUntilIdle();
  return std::nullopt;
}

std::optional<std::string> strokeStep(UITestDriver& driver, const std::string& argument) {
  std::vector<CGPoint> points;
  std::istringstream in(argument);
  std::vector<double> values;
  for (std::string word; in >> word;) {
    auto value = number(word);
    if (!value) return "not a point: \"" + word + "\"";
    values.push_back(*value);
  }
  if (values.size() < 4 || values.size() % 2) return "a stroke needs two points or more, each an x and a y";
  auto shown = driver.window();
  for (size_t i = 0; i < values.size(); i += 2) {
    CGPoint point{values[i], values[i + 1]};
    if (!shown || !shown->bounds().contains(point)) {
      char where[64];
      std::snprintf(where, sizeof where, "%g %g", point.x, point.y);
      return "the point " + std::string(where) + " is outside the window";
    }
    points.push_back(point);
  }
  driver.touchDown(points.front());
  for (size_t i = 1; i < points.size(); ++i) {
    driver.advance(ScriptPlayer::frameSeconds);
    driver.touchMove(points[i]);
  }
  driver.touchUp(points.back());
  return std::nullopt;
}

std::optional<std::string> pickStep(UITestDriver& driver, const std::string& argument) {
  auto given = words(argument);
  if (!given || given->empty() || given->size() > 2)
    return "pick needs the picker's text and the value, each in quotes when it holds blanks";
  const std::string text = given->size() == 2 ? given->front() : std::string();
  const std::string& value = given->back();
  auto picker = nearestShowing<UIPickerView>(driver, text, anyPicker);
  if (!picker) return text.empty() ? "no picker shown" : "no picker showing \"" + text + "\"";
  const long rows = picker->numberOfRows(0);
  for (bool exact : {true, false})
    for (long row = 0; row < rows; ++row) {
      std::vector<std::string> shownTexts;
      if (auto delegate = picker->delegate())
        if (auto title = delegate->titleForRow(*picker, row, 0)) shownTexts.push_back(*title);
      if (auto rowView = picker->viewForRow(row, 0))
        for (auto& t : UITestDriver::textsShown(*rowView)) shownTexts.push_back(t);
      for (auto& shownText : shownTexts)
        if (exact ? shownText == value : caseInsensitiveCompare(shownText, value) == ComparisonResult::orderedSame) {
          driver.pick(picker, row);
          return std::nullopt;
        }
    }
  return "the picker has no row \"" + value + "\"";
}

std::optional<std::string> pickDateStep(UITestDriver& driver, const std::string& argument) {
  size_t space = argument.find_last_of(" ");
  const std::string day = space == std::string::npos ? argument : argument.substr(space + 1);
  const std::string text = space == std::string::npos ? std::string() : unquoted(trimmed(argument.substr(0, space)));
  auto picker = nearestShowing<UIDatePicker>(driver, text, anyDatePicker);
  if (!picker) return text.empty() ? "no date picker shown" : "no date picker showing \"" + text + "\"";
  auto part = [&](size_t from, size_t length) { return count(day.substr(from, length)); };
  auto year = day.size() == 10 && day[4] == '-' && day[7] == '-' ? part(0, 4) : std::nullopt;
  auto month = year ? part(5, 2) : std::nullopt;
  auto dayOfMonth = month ? part(8, 2) : std::nullopt;
  if (!dayOfMonth) return "not a YYYY-MM-DD date: \"" + day + "\"";
  // The wheels turn the day and keep the time of day the picker shows.
  Calendar calendar = Calendar::current();
  DateComponents at = calendar.dateComponents(
      {Calendar::Component::hour, Calendar::Component::minute, Calendar::Component::second}, picker->date());
  at.year = *year;
  at.month = *month;
  at.day = *dayOfMonth;
  auto date = calendar.date(at);
  if (!date || calendar.component(Calendar::Component::day, *date) != *dayOfMonth ||
      calendar.component(Calendar::Component::month, *date) != *month)
    return "not a day of the calendar: \"" + day + "\"";
  if (!driver.pickDate(picker, *date)) return "the date picker is disabled";
  return std::nullopt;
}

// Work a step handed to other threads (a prompt's answer, a key made, a file read) is back long
// before a person's next touch: the next step waits for it, and for what it posts to the main
// queue, so a script does not race the machine's load. Transfers run on threads of their own and
// are not waited for: their replies are `expect`ed.
void settle(UITestDriver& driver) {
  auto workers = Environment::current().workerPool();
  constexpr double kMostSeconds = 2;
  constexpr int kRounds = 20;
  for (int round = 0; workers && round < kRounds; ++round) {
    bool idle = workers->waitUntilIdle(0);
    if (!idle) workers->waitUntilIdle(kMostSeconds / kRounds);
    driver.runUntilIdle();
    if (idle) return;
  }
}

}  // namespace

const std::vector<std::string>& ScriptPlayer::verbs() {
  static const std::vector<std::string> all{"tap",    "tapid",  "tapat",  "type",       "backspace",
                                            "return", "wait",   "expect", "background", "foreground",
                                            "shot",   "scroll", "stroke", "pick",       "pickdate"};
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
      if (auto why = waitForTouches(driver))
        fail(*why);
      else if (!driver.tap(driver.findIdentifier(argument)))
        fail("nothing to tap with identifier \"" + argument + "\"");
    } else if (verb == "tapat") {
      size_t gap = argument.find(' ');
      auto x = number(argument.substr(0, gap));
      auto y = number(gap == std::string::npos ? std::string() : trimmed(argument.substr(gap + 1)));
      auto shown = driver.window();
      if (!x || !y)
        fail("not a point: \"" + argument + "\"");
      else if (!shown || !shown->bounds().contains(CGPoint{*x, *y}))
        fail("the point " + argument + " is outside the window");
      else if (auto why = waitForTouches(driver))
        fail(*why);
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
        waitStep(driver, *seconds);
    } else if (verb == "expect") {
      if (auto why = expectText(driver, argument)) fail(*why);
    } else if (verb == "background") {
      driver.enterBackground();
    } else if (verb == "foreground") {
      driver.enterForeground();
    } else if (verb == "scroll") {
      if (auto why = scrollStep(driver, argument)) fail(*why);
    } else if (verb == "stroke") {
      if (auto why = strokeStep(driver, argument)) fail(*why);
    } else if (verb == "pick") {
      if (auto why = pickStep(driver, argument)) fail(*why);
    } else if (verb == "pickdate") {
      if (auto why = pickDateStep(driver, argument)) fail(*why);
    } else if (verb != "shot") {
      fail("unknown step \"" + verb + "\"");
    }
    // What the step set off gets one frame's time before the picture, as on a screen, so a key's
    // circle shows filled and a check mark drawn; `wait` has let its own time pass, and `shot`
    // only takes the picture.
    settle(driver);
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
