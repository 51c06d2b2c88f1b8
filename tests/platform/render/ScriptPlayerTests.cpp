#include "platform/render/ScriptPlayer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/Timer.h"
#include "platform/render/LayerRenderer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UITestDriver.h"
#include "platform/uikit/UITextField.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

TEST(ScriptPlayerTest, PlaysStepsOnTheWindowAndShootsEachOne) {
  auto env = Environment::make();
  auto window = UIView::make<UIWindow>({0, 0, 100, 100});
  window->setBackgroundColor(UIColor::white());
  window->makeKeyAndVisible();
  auto card = UIView::make({0, 0, 100, 50});
  card->setBackgroundColor(UIColor::blue());
  window->addSubview(card);
  auto label = UIView::make<UILabel>({10, 10, 80, 20});
  label->setText("Ký");
  card->addSubview(label);
  auto tap = UIGestureRecognizer::make<UITapGestureRecognizer>();
  std::weak_ptr<UIView> weakCard = card;
  tap->addTarget(std::weak_ptr<void>(), "cardTapped", [weakCard](UIGestureRecognizer&) {
    if (auto c = weakCard.lock()) c->setBackgroundColor(UIColor::red());
  });
  card->addGestureRecognizer(tap);

  auto folder = env->containerPath() / "shots";
  std::istringstream script(
      "# the card turns red when touched\nshot\ntap Ký\n\nwait 0.5\nwait soon\nfly away\ntap Nothing\n");
  auto result = ScriptPlayer::play(script, folder, window);

  EXPECT_EQ(result.steps, 6);
  ASSERT_EQ(result.screenshots.size(), 6u);
  EXPECT_EQ(result.screenshots[1].filename(), "002-tap.png");
  for (auto& shot : result.screenshots) EXPECT_TRUE(std::filesystem::exists(shot)) << shot;
  EXPECT_EQ(result.errors,
            (std::vector<std::string>{"line 6: not a number of seconds: \"soon\"", "line 7: unknown step \"fly\"",
                                      "line 8: nothing to tap showing \"Nothing\""}));
  EXPECT_EQ(LayerRenderer::snapshot(*window)->pixel(95, 45), 0xffff0000u) << "the tap reached the card";
}

}  // namespace

namespace {

struct ScriptWindow {
  std::shared_ptr<Environment> env = Environment::make();
  std::shared_ptr<UIWindow> window = UIView::make<UIWindow>({0, 0, 120, 120});
  ScriptWindow() {
    window->setBackgroundColor(UIColor::white());
    window->makeKeyAndVisible();
  }
  ScriptPlayer::Result play(const std::string& text, const std::map<std::string, ScriptPlayer::Step>& steps = {}) {
    std::istringstream script(text);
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
  const double start = w.env->clock().uptime();

  auto result = w.play("expect Ready now\n");
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  EXPECT_GE(w.env->clock().uptime() - start, 1.0);
  EXPECT_LT(w.env->clock().uptime() - start, 1.5) << "it stops waiting once the text shows";

  result = w.play("expect NOPE 0\nexpect Ready now 0\nexpect Later 0.5\n");
  ASSERT_EQ(result.errors.size(), 2u);
  EXPECT_EQ(result.errors[0], "line 1: \"NOPE\" did not show within 0 s");
  EXPECT_EQ(result.errors[1], "line 3: \"Later\" did not show within 0.5 s");
  ASSERT_EQ(result.dumps.size(), 2u) << "each failed step leaves what the window held";
  EXPECT_EQ(result.dumps[0].filename(), "001-expect.txt");
  EXPECT_EQ(result.dumps[1].filename(), "003-expect.txt");
  std::ifstream dump(result.dumps[0]);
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
  UIApplication::shared()->becomeActive();
  std::vector<std::string> heard;
  std::vector<UIApplication::State> states;
  std::map<std::string, ScriptPlayer::Step> steps{
      {"ping", [&](const std::string& argument, UITestDriver&) -> std::optional<std::string> {
         heard.push_back(argument);
         states.push_back(UIApplication::shared()->applicationState());
         if (argument == "bad") return "no such ping";
         return std::nullopt;
       }}};

  auto result = w.play(
      "tapat 30 20\ntapat 30\ntapat 500 5\nshot\n"
      "tapat 60 75\ntype 12345\nbackspace\nbackspace 2\nbackspace x\n"
      "background\nping one two\nforeground\nping bad\n",
      steps);
  EXPECT_EQ(touched, 1);
  EXPECT_EQ(field->text(), "12");
  EXPECT_EQ(heard, (std::vector<std::string>{"one two", "bad"}));
  EXPECT_EQ(states,
            (std::vector<UIApplication::State>{UIApplication::State::background, UIApplication::State::active}));
  EXPECT_EQ(result.errors,
            (std::vector<std::string>{"line 2: not a point: \"30\"", "line 3: the point 500 5 is outside the window",
                                      "line 9: not a count: \"x\"", "line 13: no such ping"}));
  EXPECT_EQ(result.screenshots.size(), 13u);
}

}  // namespace
