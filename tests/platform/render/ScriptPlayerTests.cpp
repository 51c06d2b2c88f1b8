/*
 * Plays short text scripts against live windows and checks what they leave behind: touches,
 * errors, screenshots, view dumps and elapsed time. A script holds one step per line; a step that
 * fails is recorded with its line number and the run goes on. Tests build their views first, play
 * a script and then inspect the result, with ScriptWindow supplying the environment, a 120 by 120
 * window and a player at scale 1. Time is measured on the environment's clock, which the steps
 * move forward, while work on other threads takes real time, and several tests are about keeping
 * the two in order.
 */
#include "platform/render/ScriptPlayer.h"

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/Timer.h"
#include "platform/render/LayerRenderer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UITestDriver.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/urlloading/URLSession.h"
#include "service/StandIn.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

TEST(ScriptPlayerTest, PlaysStepsOnTheWindowAndShootsEachOne) {
  auto env = Environment::make();
  auto window = UIView::make<UIWindow>({0, 0, 100, 100});
  window->setBackgroundColor(UIColor::white());
  window->makeKeyAndVisible();
  auto card = UIView::make({0, 0, 100, 50});
  // Starts blue, so red in the final snapshot can come only from the tap.
  card->setBackgroundColor(UIColor::blue());
  window->addSubview(card);
  auto label = UIView::make<UILabel>({10, 10, 80, 20});
  label->setText("Ký");
  card->addSubview(label);
  auto tap = UIGestureRecognizer::make<UITapGestureRecognizer>();
  // The action is stored in a recognizer that is attached to the card; holding the card strongly
  // there could keep both alive for good.
  std::weak_ptr<UIView> weakCard = card;
  tap->addTarget(std::weak_ptr<void>(), "cardTapped", [weakCard](UIGestureRecognizer&) {
    if (auto c = weakCard.lock()) c->setBackgroundColor(UIColor::red());
  });
  // The script names the label, but the recognizer sits on its superview, so the touch has to
  // count for the card as well.
  card->addGestureRecognizer(tap);

  auto folder = env->containerPath() / "shots";
  std::istringstream script(
      "# the card turns red when touched\nshot\ntap Ký\n\nwait 0.5\nwait soon\nfly away\ntap Nothing\n");
  auto result = ScriptPlayer::play(script, folder, window);

  // Eight lines make six steps: the comment and the blank line are not steps, yet they still count
  // in the line numbers of the errors.
  EXPECT_EQ(result.steps, 6);
  // Steps that fail are photographed too. The assertion also guards the indexing that follows.
  ASSERT_EQ(result.screenshots.size(), 6u);
  EXPECT_EQ(result.screenshots[1].filename(), "002-tap.png");
  for (auto& shot : result.screenshots) EXPECT_TRUE(std::filesystem::exists(shot)) << shot;
  EXPECT_EQ(result.errors,
            (std::vector<std::string>{"line 6: not a number of seconds: \"soon\"", "line 7: unknown step \"fly\"",
                                      "line 8: nothing to tap showing \"Nothing\""}));
  // At one pixel a point, (95, 45) is in the card but clear of the label, which ends at x 90 and y
  // 30. The value is opaque red.
  EXPECT_EQ(LayerRenderer::snapshot(*window)->pixel(95, 45), 0xffff0000u) << "the tap reached the card";
}

}  // namespace

namespace {

struct ScriptWindow {
  // Declared before the window, so the environment exists when the window is made and is still
  // there when the window goes.
  std::shared_ptr<Environment> env = Environment::make();
  std::shared_ptr<UIWindow> window = UIView::make<UIWindow>({0, 0, 120, 120});
  ScriptWindow() {
    window->setBackgroundColor(UIColor::white());
    window->makeKeyAndVisible();
  }
  // Can be called repeatedly on the same window. Step numbers start again at 001 while the folder
  // stays the same, so a later run may reuse the file names of an earlier one.
  ScriptPlayer::Result play(const std::string& text, const std::map<std::string, ScriptPlayer::Step>& steps = {}) {
    std::istringstream script(text);
    // At scale 1 a pixel of a screenshot has the same coordinates as a point of the window.
    return ScriptPlayer::play(script, env->containerPath() / "shots", window, 1, steps);
  }
};

TEST(ScriptPlayerTest, ExpectWaitsOnTheClockUntilTheTextShows) {
  ScriptWindow w;
  auto label = UIView::make<UILabel>({10, 10, 100, 20});
  w.window->addSubview(label);
  // The text comes a second into the run, as a reply or a countdown would bring it.
  auto timer = Timer::scheduledTimer(1, false, [weak = std::weak_ptr<UILabel>(label)](Timer&) {
    if (auto shown = weak.lock()) shown->setText("Ready now");
  });
  // Read before the run, so the differences below are the time the script itself took.
  const double start = w.env->clock().uptime();

  auto result = w.play("expect Ready now\n");
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  EXPECT_GE(w.env->clock().uptime() - start, 1.0);
  EXPECT_LT(w.env->clock().uptime() - start, 1.5) << "it stops waiting once the text shows";

  // The trailing number is the time limit in seconds, and 0 looks once without waiting. The second
  // line passes because the label still shows its text from the first run.
  result = w.play("expect NOPE 0\nexpect Ready now 0\nexpect Later 0.5\n");
  ASSERT_EQ(result.errors.size(), 2u);
  EXPECT_EQ(result.errors[0], "line 1: \"NOPE\" did not show within 0 s");
  EXPECT_EQ(result.errors[1], "line 3: \"Later\" did not show within 0.5 s");
  ASSERT_EQ(result.dumps.size(), 2u) << "each failed step leaves what the window held";
  EXPECT_EQ(result.dumps[0].filename(), "001-expect.txt");
  // The passing step in between used up number 002 without leaving a dump.
  EXPECT_EQ(result.dumps[1].filename(), "003-expect.txt");
  std::ifstream dump(result.dumps[0]);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string text((std::istreambuf_iterator<char>(dump)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Ready now"), std::string::npos) << "the views are in the dump";
}

TEST(ScriptPlayerTest, PointsBackspacesTheAppsComingAndGoingAndTheCallersOwnSteps) {
  ScriptWindow w;
  auto field = UIView::make<UITextField>({0, 60, 120, 30});
  w.window->addSubview(field);
  int touched = 0;
  auto button = UIButton::button(UIButtonType::system, {0, 0, 60, 40});
  button->addAction([&](UIControl&) { ++touched; }, UIControlEventTouchUpInside);
  w.window->addSubview(button);
  // Starts from a known state, so that the background and foreground steps are real changes.
  UIApplication::shared()->becomeActive();
  std::vector<std::string> heard;
  std::vector<UIApplication::State> states;
  // A caller's step gets the rest of its line as one string, blanks included. It returns nothing
  // on success, or a message that the player reports with the line number in front.
  std::map<std::string, ScriptPlayer::Step> steps{
      {"ping", [&](const std::string& argument, UITestDriver&) -> std::optional<std::string> {
         heard.push_back(argument);
         // Recorded while the step runs, since by the end of the script the state has moved on.
         states.push_back(UIApplication::shared()->applicationState());
         if (argument == "bad") return "no such ping";
         return std::nullopt;
       }}};

  auto result = w.play(
      "tapat 30 20\ntapat 30\ntapat 500 5\nshot\n"
      "tapat 60 75\ntype 12345\nbackspace\nbackspace 2\nbackspace x\n"
      "background\nping one two\nforeground\nping bad\n",
      steps);
  // (30, 20) is inside the button; the other tries at a point are refused, or land on the field.
  EXPECT_EQ(touched, 1);
  // The tap at (60, 75) focuses the field. One backspace turns 12345 into 1234, two more leave 12,
  // and the count that is not a number removes nothing.
  EXPECT_EQ(field->text(), "12");
  EXPECT_EQ(heard, (std::vector<std::string>{"one two", "bad"}));
  EXPECT_EQ(states,
            (std::vector<UIApplication::State>{UIApplication::State::background, UIApplication::State::active}));
  EXPECT_EQ(result.errors,
            (std::vector<std::string>{"line 2: not a point: \"30\"", "line 3: the point 500 5 is outside the window",
                                      "line 9: not a count: \"x\"", "line 13: no such ping"}));
  // One picture for each of the 13 lines, the four that failed included.
  EXPECT_EQ(result.screenshots.size(), 13u);
}

// A file that cannot be opened gives an empty string.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The pixel at (x, y) of a PNG written by the player, as 0xRRGGBB.
uint32_t pngPixel(const std::filesystem::path& path, int x, int y) {
  // libpng's simplified API needs the structure zeroed and its version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // The failure value has a non-zero top byte, so it cannot equal a 24-bit colour.
  if (!png_image_begin_read_from_file(&image, path.c_str())) return 0xdeadbeef;
  // The format must be chosen before the buffer is sized, because the size depends on it: three
  // bytes a pixel here.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return 0xdeadbeef;
  // Rows are packed without padding. In a 120 pixel wide image (60, 40) starts at byte (40 * 120 +
  // 60) * 3 = 14580. The coordinates are not checked against the size.
  size_t at = (size_t(y) * image.width + size_t(x)) * 3;
  return uint32_t(rgb[at]) << 16 | uint32_t(rgb[at + 1]) << 8 | rgb[at + 2];
}

// A control that shows its text in a label of its own, as the PIN keys and the styled buttons do.
std::shared_ptr<UIButton> labelledButton(const std::string& text, CGRect frame) {
  auto button = UIButton::button(UIButtonType::custom, frame);
  auto label = UIView::make<UILabel>({0, 0, frame.size.width, frame.size.height});
  label->setText(text);
  // The text lives in a subview and the button's own title stays unset, so a search has to look
  // inside the control to find it.
  button->addSubview(label);
  return button;
}

TEST(ScriptPlayerTest, TapAndExpectNameAControlByAnyTextItShowsExactFirstThenInAnyCase) {
  ScriptWindow w;
  std::vector<std::string> touched;
  auto add = [&](const std::shared_ptr<UIButton>& button, const std::string& name) {
    // The name is copied because the action outlives this call; the list is held by reference and
    // lives until the test ends.
    button->addAction([&touched, name](UIControl&) { touched.push_back(name); }, UIControlEventTouchUpInside);
    w.window->addSubview(button);
    return button;
  };
  add(labelledButton("2", {0, 0, 40, 30}), "key 2");
  auto hiddenKey = add(labelledButton("3", {40, 0, 40, 30}), "key 3");
  // Only the label is hidden. The button could still take a touch, so the failure comes from its
  // showing no text.
  hiddenKey->subviews().front()->setHidden(true);
  add(labelledButton("CANCEL", {0, 30, 60, 30}), "labelled CANCEL");
  auto titled = UIButton::button(UIButtonType::system, {60, 30, 60, 30});
  titled->setTitle("Cancel", UIControlStateNormal);
  add(titled, "titled Cancel");  // front-most of the two
  auto plain = UIView::make<UILabel>({0, 90, 120, 30});
  plain->setText("Hello");
  w.window->addSubview(plain);

  // "CANCEL" matches one button exactly, which beats the other being in front. "cancel" matches
  // neither exactly, so case is ignored and the front-most one, titled "Cancel", takes the tap.
  auto result = w.play("tap 2\ntap CANCEL\ntap cancel\ntap 3\nexpect hello 0\nexpect 2 0\n");
  EXPECT_EQ(touched, (std::vector<std::string>{"key 2", "labelled CANCEL", "titled Cancel"}));
  EXPECT_EQ(result.errors, (std::vector<std::string>{"line 4: nothing to tap showing \"3\""}))
      << "a hidden label shows nothing";
}

TEST(ScriptPlayerTest, ADisabledControlIsExpectedAsSuchAndRefusesTheTap) {
  ScriptWindow w;
  int touched = 0;
  auto resend = labelledButton("RESEND", {0, 0, 120, 40});
  // The identifier is printed in the dump beside the button's class.
  resend->setAccessibilityIdentifier("btn_resend");
  resend->addAction([&](UIControl&) { ++touched; }, UIControlEventTouchUpInside);
  resend->setEnabled(false);
  w.window->addSubview(resend);
  auto ok = UIButton::button(UIButtonType::system, {0, 50, 120, 40});
  ok->setTitle("OK", UIControlStateNormal);
  w.window->addSubview(ok);
  // The countdown lets go of it a second in.
  auto timer = Timer::scheduledTimer(1, false, [weak = std::weak_ptr<UIButton>(resend)](Timer&) {
    if (auto button = weak.lock()) button->setEnabled(true);
  });

  // The first line passes at once, the tap is refused, and the third fails because OK is enabled.
  // The wait then carries the clock past the timer, so the last tap finds the button enabled, in
  // another case.
  auto result = w.play("expect RESEND disabled\ntap RESEND\nexpect OK disabled 0\nwait 1\ntap resend\n");
  EXPECT_EQ(touched, 1) << "only once enabled";
  ASSERT_EQ(result.errors.size(), 2u) << testing::PrintToString(result.errors);
  EXPECT_EQ(result.errors[0], "line 2: \"RESEND\" is disabled: UIButton does not take the tap");
  EXPECT_EQ(result.errors[1], "line 3: \"OK\" showed but not disabled within 0 s");
  ASSERT_EQ(result.dumps.size(), 2u);
  std::string dump = fileText(result.dumps[0]);
  EXPECT_NE(
      dump.find(
          "controls:\nUIButton id=btn_resend (0 0; 120 40) \"RESEND\" disabled\nUIButton (0 50; 120 40) \"OK\"\n"),
      std::string::npos)
      << dump;
}

TEST(ScriptPlayerTest, TheNextStepWaitsForTheWorkAStepHandedToAnotherThread) {
  // A prompt's own button, the way back under it: cancelling answers on a queue of the system's,
  // a while later, and the answer takes the prompt away.
  ScriptWindow w;
  int retried = 0, confirmed = 0;
  auto confirm = UIButton::button(UIButtonType::system, {0, 0, 120, 40});
  confirm->setTitle("CONFIRM", UIControlStateNormal);
  confirm->addAction([&](UIControl&) { ++confirmed; }, UIControlEventTouchUpInside);
  w.window->addSubview(confirm);
  // Covers the whole window and is added after the first button, so until it goes its own CONFIRM
  // is the one in front.
  auto prompt = UIView::make({0, 0, 120, 120});
  prompt->setBackgroundColor(UIColor::white());
  w.window->addSubview(prompt);
  // Same text and same frame as the button underneath: neither the name nor the position tells
  // them apart, only which counter goes up.
  auto retry = UIButton::button(UIButtonType::system, {0, 0, 120, 40});
  retry->setTitle("CONFIRM", UIControlStateNormal);
  retry->addAction([&](UIControl&) { ++retried; }, UIControlEventTouchUpInside);
  prompt->addSubview(retry);
  auto cancel = UIButton::button(UIButtonType::system, {0, 60, 120, 40});
  cancel->setTitle("CANCEL", UIControlStateNormal);
  auto answers = DispatchQueue::make("answers");
  cancel->addAction(
      [&, weak = std::weak_ptr<UIView>(prompt)](UIControl&) {
        // The wait happens on another thread, and the removal goes back to the main queue because
        // views are changed there. The weak pointer lets the prompt be gone already by then.
        answers->async([weak] {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the system takes its time
          DispatchQueue::main().async([weak] {
            if (auto shown = weak.lock()) shown->removeFromSuperview();
          });
        });
      },
      UIControlEventTouchUpInside);
  prompt->addSubview(cancel);

  // The expect line is no help here, since the prompt's own CONFIRM would satisfy it at once. The
  // right button is touched only if the player waits for the queued answer.
  auto result = w.play("tap CANCEL\nexpect CONFIRM\ntap CONFIRM\n");
  EXPECT_TRUE(result.errors.empty()) << testing::PrintToString(result.errors);
  EXPECT_EQ(retried, 0) << "the prompt had gone before the next touch";
  EXPECT_EQ(confirmed, 1);
}

TEST(ScriptPlayerTest, ATouchWaitsForTheScreenToStopMoving) {
  ScriptWindow w;
  // Declared ahead of the screens because their actions refer to it; it is assigned once the first
  // screen exists, before anything can be tapped.
  std::shared_ptr<UINavigationController> nav;
  auto screen = [&](const std::string& button, std::function<void()> action) {
    auto c = UIViewController::make();
    // Every screen has its button in the same place, so a touch sent too early would meet a screen
    // that is still sliding.
    auto b = UIButton::button(UIButtonType::system, {0, 60, 120, 40});
    b->setTitle(button, UIControlStateNormal);
    b->addAction([action](UIControl&) { action(); }, UIControlEventTouchUpInside);
    c->view()->addSubview(b);
    return c;
  };
  int done = 0;
  auto last = screen("Done", [&] { ++done; });
  auto middle = screen("Onward", [&] { nav->pushViewController(last, true); });
  auto first = screen("Next", [&] { nav->pushViewController(middle, true); });
  nav = UINavigationController::make(first);
  setRootViewController(*w.window, nav);
  // Lets the first screen settle, so the script starts from a still window.
  UITestDriver(w.window).runUntilIdle();

  // Each push slides for 0.3 s; the next touch lands once it has.
  auto result = w.play("tap Next\ntap Onward\ntapat 60 80\n");
  EXPECT_TRUE(result.errors.empty()) << testing::PrintToString(result.errors);
  EXPECT_EQ(nav->topViewController(), last);
  // The last step names a point and not a text, so it cannot wait by looking for "Done". It
  // reaches that button only if the second slide has finished.
  EXPECT_EQ(done, 1);
}

TEST(ScriptPlayerTest, EachScreenshotComesOneFrameAfterItsStepWhileWaitAndShotMoveNoFrame) {
  ScriptWindow w;
  // Fills the window; the button covers only y 80 to 120, so pixel (60, 40) shows the card's own
  // colour.
  auto card = UIView::make({0, 0, 120, 120});
  card->setBackgroundColor(UIColor::white());
  w.window->addSubview(card);
  auto key = UIButton::button(UIButtonType::system, {0, 80, 120, 40});
  key->setTitle("Fill", UIControlStateNormal);
  // As a PIN circle fills: an animation one frame long.
  key->addAction(
      [weak = std::weak_ptr<UIView>(card)](UIControl&) {
        if (auto c = weak.lock())
          UIView::animate(ScriptPlayer::frameSeconds, [c] { c->setBackgroundColor(UIColor::red()); });
      },
      UIControlEventTouchUpInside);
  w.window->addSubview(key);
  const double start = w.env->clock().uptime();
  std::vector<double> at;
  // Notes the clock on entry, before the frame that follows the step itself.
  std::map<std::string, ScriptPlayer::Step> steps{
      {"now", [&](const std::string&, UITestDriver&) -> std::optional<std::string> {
         at.push_back(w.env->clock().uptime() - start);
         return std::nullopt;
       }}};

  // The first shot takes no time, so the first reading is 0. That reading and the tap add a frame
  // each, making 2. The second reading adds a third frame and the wait 0.5 s; the third reading
  // makes it 4 frames, and the last shot adds nothing.
  auto result = w.play("shot\nnow\ntap Fill\nnow\nwait 0.5\nnow\nshot\nnow\n", steps);
  ASSERT_TRUE(result.errors.empty()) << result.errors.front();
  // Guards the four indexed reads below.
  ASSERT_EQ(at.size(), 4u);
  const double frame = ScriptPlayer::frameSeconds;
  EXPECT_NEAR(at[0], 0, 1e-9) << "shot moves nothing";
  EXPECT_NEAR(at[1], 2 * frame, 1e-9) << "a step of the caller's and the tap: a frame each";
  EXPECT_NEAR(at[2], 3 * frame + 0.5, 1e-9) << "wait moves its own time only";
  EXPECT_NEAR(at[3], 4 * frame + 0.5, 1e-9) << "shot moves nothing";
  ASSERT_EQ(result.screenshots.size(), 8u);
  // The picture from the first step, before the tap, is the white to compare with.
  EXPECT_EQ(pngPixel(result.screenshots[0], 60, 40), 0xffffffu);
  EXPECT_EQ(pngPixel(result.screenshots[2], 60, 40), 0xff0000u) << "the tap's picture shows the fill done";
}

}  // namespace

namespace {

// Logs the delegate calls in order, so a test can tell a drag that ran its full course from an
// offset that was simply set.
struct HeardScroll : UIScrollViewDelegate {
  std::vector<std::string> heard;
  void scrollViewWillBeginDragging(UIScrollView&) override { heard.push_back("begin"); }
  void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
    heard.push_back(decelerate ? "end decelerating" : "end");
  }
  void scrollViewDidEndDecelerating(UIScrollView&) override { heard.push_back("stopped"); }
};

TEST(ScriptPlayerTest, ScrollDragsTheViewShowingTheTextByAPageOrPointsAndLetsGo) {
  ScriptWindow w;
  auto list = UIView::make<UIScrollView>({0, 0, 120, 100});
  // 1000 points of content in a view 100 tall leave offsets from 0 to 900.
  list->setContentSize({120, 1000});
  auto heard = std::make_shared<HeardScroll>();
  list->setDelegate(heard);
  auto row = UIView::make<UILabel>({0, 10, 120, 20});
  row->setText("First row");
  list->addSubview(row);
  w.window->addSubview(list);
  // A form beside it that does not scroll, in front.
  auto fixed = UIView::make<UIScrollView>({0, 100, 120, 20});
  // It is the front-most scroll view, so a scroll step without a text has to pass over it to reach
  // the list.
  fixed->setScrollEnabled(false);
  w.window->addSubview(fixed);

  // A text without a direction scrolls down. The offset goes 0, 80, 0, 30 and back to 0, where it
  // stops although 500 was asked for. The last line finds no view and drags nothing, which leaves
  // four drags.
  auto result = w.play("scroll First row\nscroll up\nscroll First row 30\nscroll -500\nscroll Nothing down\n");
  EXPECT_EQ(result.errors, (std::vector<std::string>{"line 5: nothing to scroll showing \"Nothing\""}));
  EXPECT_EQ(list->contentOffset().y, 0) << "down a page (80), up a page, 30 down, then back past the top";
  EXPECT_EQ(heard->heard.size(), 12u) << "four drags, each heard begin, end and stop";
  EXPECT_EQ(heard->heard[0], "begin");
  EXPECT_EQ(heard->heard[1], "end decelerating");
  EXPECT_EQ(heard->heard[2], "stopped");

  result = w.play("scroll down\n");
  EXPECT_EQ(list->contentOffset().y, 80) << "the front-most view that scrolls, a page of 0.8 of its height";
  // Starts from the 80 of the run before, so 2000 more goes far past the end.
  result = w.play("scroll 2000\n");
  EXPECT_EQ(list->contentOffset().y, 900) << "no further than the content";
}

// Records the phase of each touch with its place in this view's coordinates. It reads the first
// touch alone, which is enough for one finger.
struct Strokes : UIView {
  using UIView::UIView;
  std::vector<std::pair<char, CGPoint>> heard;
  void touchesBegan(const UITouches& t) override { heard.push_back({'b', t.front()->location(this)}); }
  void touchesMoved(const UITouches& t) override { heard.push_back({'m', t.front()->location(this)}); }
  void touchesEnded(const UITouches& t) override { heard.push_back({'e', t.front()->location(this)}); }
};

TEST(ScriptPlayerTest, StrokeDrawsAFingerThroughThePoints) {
  ScriptWindow w;
  // Sits 20 points down the window, so the window's y 30 is y 10 here.
  auto pad = UIView::make<Strokes>({0, 20, 120, 100});
  w.window->addSubview(pad);
  const double start = w.env->clock().uptime();
  // Three points make four events: down at the first, a move to each of the other two, then up.
  auto result = w.play("stroke 10 30 50 60 90 40\nstroke 10 30\nstroke 10 30 500 5\nstroke 10 x 20 30\n");
  EXPECT_EQ(result.errors,
            (std::vector<std::string>{"line 2: a stroke needs two points or more, each an x and a y",
                                      "line 3: the point 500 5 is outside the window", "line 4: not a point: \"x\""}));
  // The three bad lines add nothing, even the one whose first point is valid: a stroke is checked
  // whole before the finger goes down.
  ASSERT_EQ(pad->heard.size(), 4u);
  EXPECT_EQ(pad->heard[0].first, 'b');
  EXPECT_EQ(pad->heard[0].second.y, 10) << "in the pad's own coordinates";
  EXPECT_EQ(pad->heard[2].first, 'm');
  EXPECT_EQ(pad->heard[2].second.x, 90);
  EXPECT_EQ(pad->heard[3].first, 'e');
  // Measured on the environment's clock, not in real time.
  EXPECT_GT(w.env->clock().uptime() - start, 2 * ScriptPlayer::frameSeconds) << "the finger takes time to move";
}

// One object serves as both data source and delegate. The component argument is ignored, so the
// rows would be the same in any column.
struct Provinces : UIPickerViewDataSource, UIPickerViewDelegate {
  std::vector<std::string> names{"Hà Nội", "Đà Nẵng", "Huế"};
  std::vector<long> chosen;
  long numberOfRows(UIPickerView&, long) override { return long(names.size()); }
  std::optional<std::string> titleForRow(UIPickerView&, long row, long) override { return names[size_t(row)]; }
  // Keeps the order of the selections, so a test sees the rows passed on to the delegate and not
  // just the final one.
  void didSelectRow(UIPickerView&, long row, long) override { chosen.push_back(row); }
};

TEST(ScriptPlayerTest, PickSpinsThePickerNamedByItsPanelToTheRowAndPickDateToTheDay) {
  ScriptWindow w;
  // The title and the picker are siblings in this panel. "Province" names the picker through the
  // parent they share, as the text is not in the picker itself.
  auto panel = UIView::make({0, 0, 120, 120});
  w.window->addSubview(panel);
  auto title = UIView::make<UILabel>({0, 0, 120, 20});
  title->setText("Province");
  panel->addSubview(title);
  auto provinces = std::make_shared<Provinces>();
  auto picker = UIView::make<UIPickerView>({0, 20, 120, 60});
  picker->setDataSource(provinces);
  picker->setDelegate(provinces);
  // Comes after the source and the delegate are set, so the picker reads its rows and titles from
  // them.
  picker->reloadAllComponents();
  panel->addSubview(picker);
  // Added after the panel and so in front of it, yet the pick step without a text still goes to
  // the picker with the provinces.
  auto birth = UIView::make<UIDatePicker>({0, 80, 120, 40});
  birth->setDatePickerMode(UIDatePickerMode::date);
  int changes = 0;
  birth->addAction([&](UIControl&) { ++changes; }, UIControlEventValueChanged);
  w.window->addSubview(birth);

  // "huế" matches row 2 without regard to case. Unquoted, "Sài Gòn" splits into two words and the
  // line no longer parses; quoted, it parses but matches no row. February has no 30th, and
  // 1990-2-1 lacks the leading zeros.
  auto result = w.play(
      "pick Province huế\npick \"Đà Nẵng\"\npick Province Sài Gòn\npick Province \"Sài Gòn\"\n"
      "pickdate 1990-02-01\npickdate 1990-02-30\npickdate 1990-2-1\n");
  // The two picks that failed select nothing and leave no entry.
  EXPECT_EQ(provinces->chosen, (std::vector<long>{2, 1})) << "in any case, and the front-most without a text";
  EXPECT_EQ(picker->selectedRow(0), 1);
  EXPECT_EQ(result.errors,
            (std::vector<std::string>{
                "line 3: pick needs the picker's text and the value, each in quotes when it holds blanks",
                "line 4: the picker has no row \"Sài Gòn\"", "line 6: not a day of the calendar: \"1990-02-30\"",
                "line 7: not a YYYY-MM-DD date: \"1990-2-1\""}));
  // The two rejected dates send no change.
  EXPECT_EQ(changes, 1) << "the spin sends its change";
  Calendar calendar = Calendar::current();
  // Compares the parts of the date, which leaves the time of day out of the check.
  EXPECT_EQ(calendar.component(Calendar::Component::year, birth->date()), 1990);
  EXPECT_EQ(calendar.component(Calendar::Component::month, birth->date()), 2);
  EXPECT_EQ(calendar.component(Calendar::Component::day, birth->date()), 1);
}

}  // namespace

namespace {

TEST(ScriptPlayerTest, AWaitLetsAReplyOnItsWayLandInRealTimeBeforeTheClocksLaterTimers) {
  ScriptWindow w;
  // The service's clock reads the environment through this plain pointer. The service is declared
  // after the window's struct and so is destroyed before it, which keeps the pointer valid.
  Environment* raw = w.env.get();
  // The service takes its time from the environment's clock, shifted from the reference date to
  // seconds since 1970, so both sides agree on the time even as the script moves it.
  auto service = standin::StandIn::start(
      standin::Config::forTests([raw] { return raw->clock().now() + Date::timeIntervalBetween1970AndReferenceDate; }));
  ASSERT_TRUE(service);
  // The service presents a certificate under its own root, so the device has to trust that root
  // before the request is sent.
  w.env->updateDevice([&](DeviceFacts& device) { device.systemTrustAnchors = {service->rootCertificateDER()}; });
  service->addRoute("/test/echo", standin::Route{standin::TokenForm::none,
                                                 "",
                                                 standin::Presence::optional,
                                                 {{"requestID", standin::JSONType::string}},
                                                 [](standin::Call&, standin::StandIn&) {
                                                   return standin::Reply{200, standin::JSON{{"error", 0}}};
                                                 }});
  // The same string is signed and sent; headers made from different bytes would not belong to this
  // body.
  const std::string body = R"({"requestID":"r-1"})";
  URLRequest request(*URL::make(service->baseURL() + "/test/echo"));
  request.setHTTPMethod("POST");
  request.setHTTPBody(Data(body.begin(), body.end()));
  for (auto& [name, value] : service->signedHeaders("/test/echo", body)) request.setValue(value, name);

  // A screen that asks the service and gives up on the clock, five seconds on, as a spinner does.
  auto label = UIView::make<UILabel>({0, 0, 120, 20});
  w.window->addSubview(label);
  auto send = UIButton::button(UIButtonType::system, {0, 60, 120, 40});
  send->setTitle("Send", UIControlStateNormal);
  // Declared outside the action, so the timer can still be reached at the end of the test.
  std::shared_ptr<Timer> giveUp;
  std::weak_ptr<UILabel> weakLabel = label;
  send->addAction(
      [&, weakLabel](UIControl&) {
        // The reply and the timer each change the text only while it still says "Asked", so the
        // first to arrive decides what the label shows.
        label->setText("Asked");
        URLSession::shared()
            ->dataTask(request,
                       [weakLabel](auto, auto, auto) {
                         // The completion hands the label's change to the main queue and holds the
                         // label weakly, in case it has gone.
                         DispatchQueue::main().async([weakLabel] {
                           if (auto shown = weakLabel.lock(); shown && shown->text() == "Asked")
                             shown->setText("Answered");
                         });
                       })
            ->resume();
        // Five seconds on the environment's clock, which a script's wait can pass much faster than
        // real time.
        giveUp = Timer::scheduledTimer(5, false, [weakLabel](Timer&) {
          if (auto shown = weakLabel.lock(); shown && shown->text() == "Asked") shown->setText("Gave up");
        });
      },
      UIControlEventTouchUpInside);
  w.window->addSubview(send);

  const double start = w.env->clock().uptime();
  // The wait runs past the five-second timer. If the clock jumped ahead while the reply was still
  // on its way, the label would say "Gave up" and the expect would fail.
  auto result = w.play("tap Send\nwait 6\nexpect Answered 0\n");
  EXPECT_TRUE(result.errors.empty()) << testing::PrintToString(result.errors);
  // The tap and the expect add a frame each and the wait exactly its 6 s, so time spent waiting
  // for the reply does not show on this clock.
  EXPECT_NEAR(w.env->clock().uptime() - start, 6 + 2 * ScriptPlayer::frameSeconds, 1e-6) << "the wait's own time";
  EXPECT_FALSE(URLSession::anyTaskRunning());
  // Still null if the tap never reached the button.
  if (giveUp) giveUp->invalidate();
}

}  // namespace
