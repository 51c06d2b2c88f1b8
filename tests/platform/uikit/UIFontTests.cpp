/*
 * Checks that fonts grow and shrink with the preferred text size, and that the weights of the
 * system font stay apart both as values and on the page. The scaling test sets the preferred
 * category and compares scaled fonts and plain values with a table. The weight test draws one text
 * in each weight into a bitmap and compares the summed alpha, so its order of weights rests on the
 * real faces.
 */
#include "platform/uikit/UIFont.h"

#include "platform/foundation/Environment.h"
#include "platform/quartzcore/CGContext.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/TextMeasurer.h"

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
  // Scaling is in proportion to the base size: body text at extraLarge turns 34 into 38, the same
  // ratio as 17 to 19.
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
    // Has to come before the metrics are made and used, as the expected size depends on it.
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
  // The largest category of the table is still set, at which 13 points of footnote become 19.
  EXPECT_EQ(scaled.pointSize(), 19);
  EXPECT_EQ(scaled.fontName(), named->fontName()) << "a scaled font keeps its face";
}

// The ink a text leaves: the sum of the alpha of every pixel it covers.
double inkOf(const UIFont& font) {
  auto ctx = CGContext::makeBitmap(400, 60, 1);
  NSAttributedString text("Weight 0123", {{NSAttributedStringKeys::font, font}});
  TextMeasurer::Request request;
  request.text = &text;
  TextMeasurer::current().draw(*ctx, request, {0, 0, 400, 60}, NSTextAlignment::left);
  double ink = 0;
  const auto image = ctx->makeImage();
  // The top byte of a pixel is its alpha. Partly covered edge pixels count in part, so thicker
  // strokes give a larger sum.
  for (uint32_t p : image->pixels()) ink += p >> 24;
  return ink;
}

TEST(UIFontTest, EverySystemWeightIsItsOwnFontAndDrawsAtTheNearestHeavierFace) {
  auto env = Environment::make();
  using W = UIFontWeight;
  const W weights[] = {W::light, W::regular, W::medium, W::semibold, W::bold, W::heavy};
  // Compares all 36 pairs, a weight with itself included: fonts of one size are equal exactly when
  // their weights are.
  for (W a : weights)
    for (W b : weights)
      EXPECT_EQ(UIFont::systemFont(17, a) == UIFont::systemFont(17, b), a == b) << int(a) << " " << int(b);
  EXPECT_EQ(UIFont::systemFont(17, W::semibold).weight(), W::semibold);
  EXPECT_NE(UIFont::systemFont(17, W::semibold).fontName(), UIFont::systemFont(17, W::bold).fontName());
  // Roboto has no semibold or heavy face: those draw with the next heavier one (bold, black).
  double light = inkOf(UIFont::systemFont(36, W::light)), regular = inkOf(UIFont::systemFont(36, W::regular)),
         medium = inkOf(UIFont::systemFont(36, W::medium)), semibold = inkOf(UIFont::systemFont(36, W::semibold)),
         bold = inkOf(UIFont::systemFont(36, W::bold)), heavy = inkOf(UIFont::systemFont(36, W::heavy));
  EXPECT_LT(light, regular);
  EXPECT_LT(regular, medium);
  EXPECT_LT(medium, semibold);
  // The two are different fonts but draw with one face. The sums are of whole numbers, so exact
  // equality is a fair check.
  EXPECT_EQ(semibold, bold);
  EXPECT_LT(bold, heavy);
}

}  // namespace
