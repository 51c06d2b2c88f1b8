#include "platform/uikit/UIFont.h"

#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

namespace {

TEST(UIFontMetricsTest, EachStyleScalesAsThePlatformsSizesForTheTextSize) {
  auto env = Environment::make();
  using C = UIContentSizeCategory;
  using S = UIFontTextStyle;
  struct Case {
    S style;
    C category;
    CGFloat base, expected;
  };
  const Case cases[] = {
      {S::body, C::large, 17, 17},
      {S::body, C::extraSmall, 17, 14},
      {S::body, C::extraExtraExtraLarge, 17, 23},
      {S::body, C::extraLarge, 34, 38},  // twice the size
      {S::caption1, C::large, 12, 12},
      {S::caption1, C::extraSmall, 12, 11},
      {S::caption1, C::extraExtraExtraLarge, 12, 18},
      {S::footnote, C::small, 13, 12},
      {S::title1, C::extraExtraLarge, 28, 32},
      {S::headline, C::medium, 17, 16},
      {S::caption2, C::extraExtraExtraLarge, 11, 17},
  };
  for (auto& c : cases) {
    setPreferredContentSizeCategory(c.category);
    UIFontMetrics metrics(c.style);
    EXPECT_DOUBLE_EQ(metrics.scaledFont(UIFont::systemFont(c.base)).pointSize(), c.expected)
        << int(c.style) << " " << int(c.category);
    EXPECT_DOUBLE_EQ(metrics.scaledValue(c.base), c.expected);
  }
  setPreferredContentSizeCategory(C::extraExtraExtraLarge);
  EXPECT_EQ(UIFont::preferredFont(S::title1).pointSize(), 34);
  EXPECT_EQ(UIFont::preferredFont(S::caption2).pointSize(), 17);
  auto named = UIFont::named("Roboto-Medium", 13);
  ASSERT_TRUE(named);
  auto scaled = UIFontMetrics(S::footnote).scaledFont(*named);
  EXPECT_EQ(scaled.pointSize(), 19);
  EXPECT_EQ(scaled.fontName(), named->fontName()) << "a scaled font keeps its face";
}

}  // namespace
