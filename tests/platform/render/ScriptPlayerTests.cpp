#include "platform/render/ScriptPlayer.h"

#include "platform/foundation/Environment.h"
#include "platform/render/LayerRenderer.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITapGestureRecognizer.h"

#include <gtest/gtest.h>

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
