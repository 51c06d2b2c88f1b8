/*
 * Checks how text is measured and drawn, how fonts and named colours are looked up, and that sizes
 * stay the same while fonts are being warmed up. Each test first makes an Environment and holds it
 * to its end, then asks the current TextMeasurer, a Pango one made on the spot, or the
 * boundingRect and sizeWithAttributes helpers. Results that hang on real fonts are checked as
 * ranges, while repeated measurements of one request must be exactly equal.
 */
#include "platform/uikit/TextMeasurer.h"

#include "platform/foundation/Environment.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

TEST(TextMeasurementTest, PangoMeasuresVietnameseAndWrapsAtTheWidth) {
  auto env = Environment::make();
  auto font = UIFont::named("Roboto-Regular", 14);
  ASSERT_TRUE(font) << "fonts-roboto is installed";
  NSAttributedString text("Xác nhận giao dịch của bạn", {{NSAttributedStringKeys::font, *font}});
  auto& m = TextMeasurer::current();
  // The request points at the text and does not hold it, so text has to outlive both requests.
  // Without a limit it stays on one line, whose height is the unit for the checks below.
  TextMeasurer::Request one{&text};
  CGSize line = m.measure(one);
  EXPECT_GT(line.width, 100);
  EXPECT_LT(line.width, 250);
  EXPECT_NEAR(line.height, 16.4, 1.5);
  TextMeasurer::Request narrow{&text, {90, CGFloatGreatestFiniteMagnitude}};
  CGSize wrapped = m.measure(narrow);
  EXPECT_LE(wrapped.width, 90);
  // One point of slack for rounding: with a line of 16.4 the wrapped height must pass 31.8, which
  // a single line cannot reach.
  EXPECT_GT(wrapped.height, 2 * line.height - 1);
  // The text needs more lines at this width, so a single line's height shows that the line count
  // caps it.
  narrow.numberOfLines = 1;
  EXPECT_NEAR(m.measure(narrow).height, line.height, 0.5);
  EXPECT_EQ(m.measure(one), line) << "deterministic";
}

// The program warms the fonts on a thread of its own while it launches; whatever measures and draws
// meanwhile waits for it and gets what it would have got without.
TEST(TextMeasurementTest, MeasuringAndDrawingBesideTheWarmUpGiveTheirUsualResults) {
  auto env = Environment::make();
  NSAttributedString text("Xác nhận giao dịch của bạn", {{NSAttributedStringKeys::font, UIFont::systemFont(15)}});
  TextMeasurer::Request request{&text, {120, CGFloatGreatestFiniteMagnitude}};
  TextMeasurer::warmUp();
  auto measurer = TextMeasurer::makePango();
  const CGSize during = measurer->measure(request);
  auto drawn = CGContext::makeBitmap(120, 60, 1);
  measurer->draw(*drawn, request, {0, 0, 120, 60}, NSTextAlignment::left);
  TextMeasurer::warmUp();  // once a process: nothing more
  std::vector<CGSize> others(4);
  std::vector<std::thread> threads;
  // Each thread makes its own measurer and writes only its own element of others, which has its
  // full size beforehand so that no element moves. The joins must come before the results are
  // read.
  for (auto& other : others) threads.emplace_back([&] { other = TextMeasurer::makePango()->measure(request); });
  for (auto& thread : threads) thread.join();
  EXPECT_GT(during.height, 20) << "wrapped at the width";
  for (const auto& other : others) EXPECT_EQ(other, during);
  EXPECT_EQ(measurer->measure(request), during);
  auto image = drawn->makeImage();
  ASSERT_TRUE(image);
  // A pixel is 0 where nothing was drawn, so as many zeros as pixels would mean an empty bitmap.
  EXPECT_NE(std::count(image->pixels().begin(), image->pixels().end(), 0u), ptrdiff_t(image->pixels().size())) << "ink";
}

TEST(TextMeasurementTest, BoundingRectsOfPlainAndAttributedTextAgree) {
  auto env = Environment::make();
  NSAttributes attrs{{NSAttributedStringKeys::font, UIFont::systemFont(16)}};
  std::string text = "Tài khoản của bạn đã được kích hoạt thành công";
  CGRect plain =
      boundingRect(text, {120, CGFloatGreatestFiniteMagnitude}, NSStringDrawingUsesLineFragmentOrigin, attrs);
  CGRect attributed = boundingRect(NSAttributedString(text, attrs), {120, CGFloatGreatestFiniteMagnitude},
                                   NSStringDrawingUsesLineFragmentOrigin);
  EXPECT_EQ(plain, attributed);
  EXPECT_LE(plain.size.width, 120);
  CGSize line = sizeWithAttributes(text, attrs);
  // The unlimited line is wider than 120, which proves that the rects above had to wrap.
  EXPECT_GT(line.width, 120);
  EXPECT_GT(plain.size.height, line.height * 2);
  EXPECT_EQ(boundingRect(text, {120, 1000}, 0, attrs).size, line) << "without line fragments, one line";
}

TEST(TextMeasurementTest, MissingFontsGiveNothingAndTestsCanUninstall) {
  auto env = Environment::make();
  EXPECT_FALSE(UIFont::named("NoSuchFont-Regular", 12));
  // The bundled OCR-B face is found by the name the application gives it, and measures.
  auto ocr = UIFont::named("OcrB", 20);
  ASSERT_TRUE(ocr) << "resources/fonts/OcrB.otf";
  EXPECT_EQ(ocr->fontName(), "OcrB");
  EXPECT_GT(sizeWithAttributes("P<VNMNGUYEN<<VAN<A", {{NSAttributedStringKeys::font, *ocr}}).width, 100);
  ASSERT_TRUE(UIFont::named("Roboto-Medium", 14));
  // Uninstalling hides the face from lookup by name, yet the system font of medium weight must
  // still come back at the size asked for.
  UIFont::setFontInstalled("Roboto-Medium", false);
  EXPECT_FALSE(UIFont::named("Roboto-Medium", 14));
  EXPECT_EQ(UIFont::systemFont(14, UIFontWeight::medium).pointSize(), 14);
  EXPECT_TRUE(UIFont::named("Roboto-Regular", 4.9e-324)) << "any size is accepted";
}

TEST(TextMeasurementTest, NamedColoursComeFromTheBundle) {
  auto env = Environment::make();
  auto c = UIColor::named("vexa-enable-textColor");
  ASSERT_TRUE(c);
  UITraitCollection dark;
  dark.userInterfaceStyle = UIUserInterfaceStyle::dark;
  EXPECT_NE(c->resolvedColor(dark), c->resolvedColor(UITraitCollection{}));
  EXPECT_FALSE(UIColor::named("vexa-vcCodeBgColor-unknown"));
}

}  // namespace
