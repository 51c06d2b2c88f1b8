#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/PendingCountButton.h"
#include "platform/foundation/JSON.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ErrorDescriptionTest, OnlyATextUnderTheKey) {
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {R"({"error": 3001, "errorDescription": "Yêu cầu không hợp lệ"})", "Yêu cầu không hợp lệ"},
      {R"({"error": 3001, "errorDescription": ""})", ""},
      {R"({"error": 3001, "errorDescription": 17})", std::nullopt},
      {R"({"error": 3001, "errorDescription": null})", std::nullopt},
      {R"({"error": 3001})", std::nullopt},
      {R"({})", std::nullopt},
      {R"(["errorDescription"])", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    std::optional<JSON> reply;
    if (text) reply = JSON::parse(*text);
    EXPECT_EQ(errorDescription(reply), expected) << text.value_or("<no reply>");
  }
}

TEST(CountBadgeTest, TheHomeBadgeIsFourPointsWiderThanItsText) {
  HostedHarness host;
  measureEveryTextAs({14, 15});
  auto badge = UIView::make<numTrans>();
  badge->setText("12");
  EXPECT_EQ(badge->intrinsicContentSize(), (CGSize{18, 15}));
  auto fromFile = fromInterfaceFile<numTrans>("numTrans", R"(text="3")");
  ASSERT_TRUE(fromFile);
  EXPECT_EQ(fromFile->font(), appFont(AppFontKind::medium, 13));
  EXPECT_EQ(fromFile->textColor(), mainBackgroundColor());
  host.screen->host(badge, {20, 100, 18, 15});
  host.layout();
  EXPECT_EQ(badge->layer()->cornerRadius(), 5);
  EXPECT_EQ(badge->textAlignment(), NSTextAlignment::center);
  EXPECT_EQ(badge->numberOfLines(), 1);
}

}  // namespace
