/*
 * Checks that opening a URL depends on its scheme being installed, that completions arrive on a
 * later turn of the main loop in call order, and that a refused URL is not recorded as opened.
 */
#include "platform/urlloading/URLOpener.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

namespace {

TEST(URLOpenerTest, OpensInstalledSchemesOnALaterMainTurn) {
  auto environment = Environment::make();
  auto opener = URLOpener::shared();
  auto settings = *URL::make(UIApplicationOpenSettingsURLString);
  auto general = *URL::make("App-prefs:General");
  auto web = *URL::make("https://example.com/terms");
  EXPECT_TRUE(opener->canOpenURL(web));
  EXPECT_FALSE(opener->canOpenURL(settings)) << "settings URLs are opt-in";
  // Given in lower case, the scheme still matches "App-prefs:", so its letter case does not
  // matter.
  opener->setSchemeInstalled("app-prefs", true);
  EXPECT_TRUE(opener->canOpenURL(general));

  std::vector<bool> answers;
  opener->open(general, {}, [&](bool success) { answers.push_back(success); });
  opener->open(settings, {}, [&](bool success) { answers.push_back(success); });
  EXPECT_TRUE(answers.empty()) << "the answer comes on a later turn";
  environment->mainRunLoop().runUntilIdle();
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
  EXPECT_TRUE(opener->open(web));
  ASSERT_EQ(opener->openedURLs().size(), 2u);
  EXPECT_EQ(opener->openedURLs()[0].absoluteString(), "App-prefs:General");
}

}  // namespace
