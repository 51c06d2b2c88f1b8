/*
 * Renders small view and layer trees to images and checks their pixels and the PNG files written
 * from them. Flat areas are compared exactly; where text, blur or a gradient decides the pixel,
 * the tests use limits or compare two renders that must look alike. A card that may reuse its kept
 * shadow blur is held against one drawn from nothing, so a stale blur shows as different pixels.
 * Frames are in points and images in pixels, so at scale 2 an edge at 60 is at row 120.
 */
#include "platform/render/LayerRenderer.h"

#include "platform/foundation/Data.h"
#include "platform/foundation/Environment.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/quartzcore/CATextLayer.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Packs an opaque colour as alpha, red, green, blue from the top byte down. Channels must lie in 0
// to 1, or they spill into the neighbouring byte; fractions are cut off, so 0.5 becomes 127.
uint32_t argb(double r, double g, double b) {
  return 0xff000000u | (uint32_t(r * 255) << 16) | (uint32_t(g * 255) << 8) | uint32_t(b * 255);
}

TEST(LayerRendererTest, ScreenshotShowsBackgroundsCornersBordersAndShapes) {
  auto env = Environment::make();
  auto window = UIView::make<UIWindow>({0, 0, 100, 100});
  window->setBackgroundColor(UIColor::white());
  window->makeKeyAndVisible();
  auto card = UIView::make({10, 10, 40, 40});
  card->setBackgroundColor(UIColor::blue());
  // The corner's circle is centred at (20, 20). Pixel (11, 11) is inside the card's square but
  // about 12 from that centre, more than the radius of 10, so it shows the window.
  card->layer()->setCornerRadius(10);
  card->layer()->setBorderWidth(2);
  card->layer()->setBorderColor(CGColor{1, 0, 0, 1});
  window->addSubview(card);
  auto shape = CAShapeLayer::make();
  shape->setPath(CGPath::rect({60, 60, 20, 20}));
  shape->setFillColor(CGColor{0, 1, 0, 1});
  window->layer()->addSublayer(shape);
  auto label = UIView::make<UILabel>({0, 80, 100, 20});
  label->setText("Ký");
  window->addSubview(label);

  auto caption = CATextLayer::make();
  caption->setFrame({55, 5, 45, 30});
  caption->setString("OK");
  caption->setFontSize(20);
  caption->setForegroundColor(CGColor{0, 0, 0, 1});
  window->layer()->addSublayer(caption);

  auto band = CAGradientLayer::make();
  band->setFrame({60, 40, 40, 10});
  band->setColors({{1, 0, 0, 1}, {0, 0, 1, 1}});
  // Start and end are fractions of the layer's size; with the same y of 0.5 the colours change
  // from left to right only.
  band->setStartPoint({0, 0.5});
  band->setEndPoint({1, 0.5});
  window->layer()->addSublayer(band);

  // A square shown only through the left half of its mask.
  auto masked = UIView::make({0, 55, 20, 20});
  masked->setBackgroundColor(UIColor::black());
  auto halfMask = CALayer::make();
  // Covers x from 0 to 10 of a view 20 wide, so pixel 5 shows the black view and pixel 15 the
  // white window.
  halfMask->setFrame({0, 0, 10, 20});
  halfMask->setBackgroundColor(CGColor{0, 0, 0, 1});
  masked->layer()->setMask(halfMask);
  window->addSubview(masked);

  auto image = LayerRenderer::snapshot(*window);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixel(5, 5), argb(1, 1, 1));
  EXPECT_EQ(image->pixel(30, 30), argb(0, 0, 1)) << "inside the card";
  EXPECT_EQ(image->pixel(11, 11), argb(1, 1, 1)) << "the rounded corner leaves the background";
  EXPECT_EQ(image->pixel(30, 10), argb(1, 0, 0)) << "the border";
  EXPECT_EQ(image->pixel(70, 70), argb(0, 1, 0)) << "the shape layer";
  EXPECT_EQ(image->pixel(5, 65), argb(0, 0, 0)) << "inside the mask";
  EXPECT_EQ(image->pixel(15, 65), argb(1, 1, 1)) << "outside the mask";
  uint32_t leftEnd = image->pixel(60, 45), rightEnd = image->pixel(99, 45);
  EXPECT_GT((leftEnd >> 16) & 0xff, 200u) << "red at the start of the band";
  EXPECT_GT(rightEnd & 0xff, 200u) << "blue at its end";
  // Glyph shapes depend on the font, so it is enough that some pixel in the label's area is not
  // white.
  bool ink = false;
  for (int x = 0; x < 40; ++x)
    for (int y = 82; y < 98; ++y) ink |= image->pixel(x, y) != argb(1, 1, 1);
  EXPECT_TRUE(ink) << "the label's text is drawn";
  bool captionInk = false;
  for (int x = 55; x < 100; ++x)
    for (int y = 5; y < 35; ++y) captionInk |= image->pixel(x, y) != argb(1, 1, 1);
  EXPECT_TRUE(captionInk) << "the text layer's string is drawn";
  auto path = env->containerPath() / "shot.png";
  EXPECT_TRUE(LayerRenderer::screenshot(*window, path));
  EXPECT_TRUE(std::filesystem::file_size(path) > 0);
}

TEST(LayerRendererTest, APictureWrittenOverALongerFileReadsBackExactly) {
  auto env = Environment::make();
  // Translucent pixels too: the file holds straight colour, the image premultiplied.
  std::vector<uint32_t> pixels;
  // The first 10 rows reach at most 19 * 12 = 228 of red and 9 * 20 = 180 of blue, so no channel
  // overflows. The rest is premultiplied red 64 at alpha 128: stored straight as about 127 or 128,
  // it must come back as 64.
  for (uint32_t y = 0; y < 30; ++y)
    for (uint32_t x = 0; x < 20; ++x) pixels.push_back(y < 10 ? 0xff000000u | (x * 12) << 16 | y * 20 : 0x80400000u);
  auto image = CGImage::make(20, 30, pixels);
  auto path = env->containerPath() / "shot.png";
  // Makes sure there is a tail to cut: bytes left from the older file would keep its size at
  // 100000.
  ASSERT_TRUE(writeData(Data(100000, 'x'), path)) << "an earlier, longer file";
  ASSERT_TRUE(LayerRenderer::writePNG(*image, path));
  auto file = dataContentsOfFile(path);
  ASSERT_TRUE(file);
  EXPECT_LT(file->size(), 100000u) << "cut to the picture's length";
  auto read = UIImage::fromData(*file);
  ASSERT_TRUE(read && read->cgImage());
  EXPECT_EQ(read->cgImage()->pixels(), pixels);

  EXPECT_FALSE(LayerRenderer::writePNG(*image, env->containerPath() / "no-such-folder" / "shot.png"));
}

// A phone screen is deflated in bands on several threads; the file must still be one picture, row
// for row, whether the rows compress well (flat colour) or not at all (noise).
TEST(LayerRendererTest, PicturesOfEverySizeReadBackExactly) {
  auto env = Environment::make();
  struct Case {
    int width, height;
  };
  for (Case size : {Case{1, 1}, Case{1000, 3}, Case{390, 844}, Case{1170, 2532}, Case{7, 30000}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    std::vector<uint32_t> pixels(size_t(size.width) * size_t(size.height));
    // A fixed seed gives the same pixels on each run; the multiplication below wraps around, which
    // is well defined for unsigned numbers.
    uint32_t noise = 12345;
    for (size_t i = 0; i < pixels.size(); ++i) {
      const size_t row = i / size_t(size.width);
      noise = noise * 1103515245u + 12345u;
      // Rows take turns in threes: noise, a flat opaque colour, a flat translucent one. Shifting
      // the noise right by 8 keeps it out of the alpha byte, so those rows are opaque.
      pixels[i] = row % 3 == 0 ? 0xff000000u | (noise >> 8) : row % 3 == 1 ? 0xff2040a0u : 0x80400000u;
    }
    auto image = CGImage::make(size.width, size.height, pixels);
    auto path = env->containerPath() / "shot.png";
    ASSERT_TRUE(LayerRenderer::writePNG(*image, path));
    auto file = dataContentsOfFile(path);
    ASSERT_TRUE(file);
    auto read = UIImage::fromData(*file);
    ASSERT_TRUE(read && read->cgImage());
    EXPECT_EQ(read->cgImage()->pixels(), pixels);
  }
}

// The darkest channel value of the pixels in `r` (pixel coordinates).
int darkest(const CGImage& image, CGRect r) {
  // An empty rectangle gives 255, the same as white. The far edges are left out, alpha is ignored,
  // and the lowest of the three channels counts, so pure red is as dark as black.
  int low = 255;
  for (int y = int(r.minY()); y < int(r.maxY()); ++y)
    for (int x = int(r.minX()); x < int(r.maxX()); ++x) {
      uint32_t p = image.pixel(x, y);
      low = std::min({low, int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)});
    }
  return low;
}

std::shared_ptr<UIWindow> whiteWindow(CGRect frame) {
  auto window = UIView::make<UIWindow>(frame);
  window->setBackgroundColor(UIColor::white());
  window->makeKeyAndVisible();
  return window;
}

TEST(LayerRendererTest, TextKeepsTheAlphaOfItsColour) {
  auto env = Environment::make();
  auto window = whiteWindow({0, 0, 200, 100});
  auto label = UIView::make<UILabel>({0, 0, 200, 60});
  // Large, heavy letters have pixels that are covered completely; thin strokes might only reach a
  // blend lighter than the text's colour.
  label->setFont(UIFont::systemFont(48, UIFontWeight::black));
  label->setText("IH");
  label->setTextColor(UIColor(0, 0, 0, 0.3));
  window->addSubview(label);
  auto field = UIView::make<UITextField>({0, 60, 200, 40});
  field->setFont(UIFont::systemFont(30, UIFontWeight::black));
  field->setPlaceholder("IH");
  window->addSubview(field);
  auto image = LayerRenderer::snapshot(*window);
  ASSERT_TRUE(image);
  // 30% black over white is 70% white at the darkest.
  EXPECT_NEAR(darkest(*image, {0, 0, 200, 60}), 255 * 0.7, 6) << "a translucent label";
  EXPECT_GT(darkest(*image, {0, 60, 200, 40}), 150) << "the placeholder is translucent too";
  EXPECT_LT(darkest(*image, {0, 60, 200, 40}), 235) << "and drawn";
}

TEST(LayerRendererTest, AShadowStaysAtItsOpacityWithASoftEdge) {
  auto env = Environment::make();
  auto window = whiteWindow({0, 0, 120, 120});
  auto card = UIView::make({30, 20, 60, 40});
  card->setBackgroundColor(UIColor::white());
  card->layer()->setShadowColor(CGColor{0, 0, 0, 1});
  card->layer()->setShadowOpacity(0.35f);
  card->layer()->setShadowRadius(6);
  card->layer()->setShadowOffset({0, 10});
  window->addSubview(card);
  auto image = LayerRenderer::snapshot(*window, 2);
  ASSERT_TRUE(image);
  // Below the card the shadow shows; it never gets darker than 35% black.
  int low = darkest(*image, {60, 120, 120, 60});
  // The card's bottom edge, at 60 points, is row 120 at scale 2. Full shadow strength gives 255 *
  // 0.65, cut to 165, and one step is allowed for rounding.
  EXPECT_GE(low, int(255 * 0.65) - 1);
  EXPECT_LT(low, 240) << "there is a shadow";
  // Down a column out of the card's bottom edge, the shadow fades in small steps.
  int previous = -1, steps = 0, biggest = 0;
  for (int y = 120; y < 200; ++y) {
    int v = int(image->pixel(120, y) & 0xff);
    if (previous >= 0 && v != previous) ++steps, biggest = std::max(biggest, std::abs(v - previous));
    previous = v;
  }
  EXPECT_GT(steps, 10) << "a soft edge, not a band";
  EXPECT_LE(biggest, 12);
  // Row 230 is 115 points down, 45 below the shadow's unblurred edge at 60 + 10 = 70.
  EXPECT_EQ(image->pixel(120, 230) & 0xff, 255u) << "and it ends";
}

TEST(LayerRendererTest, TextIsDrawnAtTheScaleOfTheRenderNotResampled) {
  auto env = Environment::make();
  auto window = whiteWindow({0, 0, 120, 40});
  auto label = UIView::make<UILabel>({0, 0, 120, 40});
  label->setFont(UIFont::systemFont(15));
  label->setText("Ký số 2");
  window->addSubview(label);
  // Both renders are at scale 2 and only the label's content scale differs, so shrinking a bitmap
  // drawn at 3 would show as differing glyph edges.
  auto drawnAt = [&](CGFloat contentScale) {
    label->setContentScaleFactor(contentScale);
    label->setNeedsDisplay();
    return LayerRenderer::snapshot(*window, 2);
  };
  auto sharp = drawnAt(2), fromThree = drawnAt(3);
  ASSERT_TRUE(sharp && fromThree);
  int worst = 0;
  for (int y = 0; y < sharp->height(); ++y)
    for (int x = 0; x < sharp->width(); ++x) {
      uint32_t a = sharp->pixel(x, y), b = fromThree->pixel(x, y);
      for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    }
  EXPECT_LE(worst, 2) << "content drawn at 3 shows as if drawn at 2";
  EXPECT_LT(darkest(*sharp, {0, 0, 240, 80}), 60) << "and there is text";
}

// Holds what the cache test varies, so that the same look can be put on a card with a kept blur
// and on a fresh one. Without a path the shadow follows the card itself.
struct ShadowLook {
  CGRect frame{30, 20, 60, 40};
  CGFloat radius = 6;
  CGColor colour{0, 0, 0, 1};
  float opacity = 0.35f;
  std::optional<CGPath> path;
};

// Sets every property, changed or not, so setting a value again to what it was must not lead to a
// new blur.
void applyShadow(UIView& card, const ShadowLook& look) {
  card.setFrame(look.frame);
  card.layer()->setShadowColor(look.colour);
  card.layer()->setShadowOpacity(look.opacity);
  card.layer()->setShadowRadius(look.radius);
  card.layer()->setShadowOffset({0, 10});
  card.layer()->setShadowPath(look.path);
}

// The same look on a card drawn for the first time.
std::vector<uint32_t> freshlyDrawn(const ShadowLook& look, CGFloat scale) {
  // A new window and card have no kept blur, which makes this render the reference for the cached
  // one.
  auto window = whiteWindow({0, 0, 120, 120});
  auto card = UIView::make();
  card->setBackgroundColor(UIColor::white());
  applyShadow(*card, look);
  window->addSubview(card);
  return LayerRenderer::snapshot(*window, scale)->pixels();
}

TEST(LayerRendererTest, AShadowIsBlurredOnceAndAgainOnlyWhenWhatItDependsOnChanges) {
  auto env = Environment::make();
  auto window = whiteWindow({0, 0, 120, 120});
  auto card = UIView::make();
  card->setBackgroundColor(UIColor::white());
  ShadowLook look;
  applyShadow(*card, look);
  window->addSubview(card);

  EXPECT_EQ(LayerRenderer::snapshot(*window, 2)->pixels(), freshlyDrawn(look, 2));
  auto kept = card->layer()->renderCache();
  ASSERT_TRUE(kept) << "the blurred shadow is kept on the layer";
  EXPECT_EQ(LayerRenderer::snapshot(*window, 2)->pixels(), freshlyDrawn(look, 2));
  EXPECT_EQ(card->layer()->renderCache(), kept) << "nothing changed: not blurred again";

  // Colour and opacity are painted over the same blur; outline, radius and scale need a new one.
  struct Change {
    const char* what;
    std::function<void(ShadowLook&)> change;
    CGFloat scale;
    bool blursAgain;
  };
  // The changes add up: each row alters the look left by the rows before it, and its cache is
  // compared with the one from just before its own render. The radius row, for example, is already
  // drawn in red at opacity 0.8.
  const Change changes[] = {
      {"colour",
       [](ShadowLook& l) {
         l.colour = CGColor{1, 0, 0, 1};
       },
       2, false},
      {"opacity", [](ShadowLook& l) { l.opacity = 0.8f; }, 2, false},
      {"radius", [](ShadowLook& l) { l.radius = 10; }, 2, true},
      {"bounds", [](ShadowLook& l) { l.frame.size.height = 60; }, 2, true},
      {"position only", [](ShadowLook& l) { l.frame.origin.x = 20; }, 2, false},
      {"path",
       [](ShadowLook& l) {
         l.path = CGPath::ellipse({0, 0, 60, 60});
       },
       2, true},
      {"scale", [](ShadowLook&) {}, 3, true},
  };
  for (auto& [what, change, scale, blursAgain] : changes) {
    change(look);
    applyShadow(*card, look);
    auto before = card->layer()->renderCache();
    EXPECT_EQ(LayerRenderer::snapshot(*window, scale)->pixels(), freshlyDrawn(look, scale)) << what;
    EXPECT_EQ(card->layer()->renderCache() != before, blursAgain) << what;
  }
}

TEST(LayerRendererTest, AnOpaqueCardsShadowLooksAsIfPaintedWholeUnderIt) {
  // Under an opaque card only the band around it is painted; it must meet the card seamlessly.
  auto env = Environment::make();
  auto draw = [](double alpha, CGFloat corner, CGFloat scale) {
    auto window = whiteWindow({0, 0, 120, 120});
    // The fractional origin puts the card's edges between pixels at all three scales, which is
    // where a gap between card and shadow band would show.
    auto card = UIView::make({30.3, 20.7, 60, 40});
    card->setBackgroundColor(UIColor{0.2, 0.5, 0.9, alpha});
    card->layer()->setCornerRadius(corner);
    card->layer()->setShadowOpacity(0.6f);
    card->layer()->setShadowRadius(6);
    card->layer()->setShadowOffset({0, 4});
    window->addSubview(card);
    return LayerRenderer::snapshot(*window, scale);
  };
  for (CGFloat corner : {0.0, 12.0, 20.0})
    for (CGFloat scale : {1.0, 2.0, 3.0}) {
      // An alpha of 0.999 counts as translucent, so the whole shadow is painted under the card,
      // yet it changes a channel by at most 0.001 * 255, about a quarter step. The two renders can
      // therefore be compared pixel by pixel.
      auto banded = draw(1, corner, scale), whole = draw(0.999, corner, scale);
      int worst = 0;
      for (size_t i = 0; i < banded->pixels().size(); ++i)
        for (int shift : {0, 8, 16})
          worst = std::max(
              worst, std::abs(int((banded->pixels()[i] >> shift) & 0xff) - int((whole->pixels()[i] >> shift) & 0xff)));
      EXPECT_LE(worst, 1) << "corner " << corner << " at scale " << scale;
    }
}

}  // namespace
