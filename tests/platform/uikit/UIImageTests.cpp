/*
 * Checks that tinting an image replaces its colour but keeps its coverage, size and scale, and
 * leaves the source image as it was. One row of three premultiplied pixels is tinted with several
 * colours and compared channel by channel with a table.
 */
#include "platform/uikit/UIImage.h"

#include "platform/foundation/Environment.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Packs channels of 0 to 255 with alpha in the top byte and blue in the lowest. Nothing is masked,
// so a larger value would spill into its neighbour.
uint32_t argb(int a, int r, int g, int b) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

TEST(UIImageTest, WithTintColorKeepsTheShapeAndTakesTheColour) {
  auto env = Environment::make();
  // Premultiplied pixels: opaque red, half-covered green, nothing.
  std::vector<uint32_t> px = {argb(255, 255, 0, 0), argb(128, 0, 128, 0), argb(0, 0, 0, 0)};
  auto image =
      UIImage::fromCGImage(CGImage::make(3, 1, px), 2)->withRenderingMode(UIImageRenderingMode::alwaysTemplate);
  struct Case {
    UIColor tint;
    std::vector<uint32_t> expected;
  };
  // The tint's alpha multiplies the pixel's: 128 under blue at 0.5 gives alpha 64 and,
  // premultiplied, blue 64. The pixel's old colour plays no part.
  const Case cases[] = {
      {UIColor(0, 0, 1, 1), {argb(255, 0, 0, 255), argb(128, 0, 0, 128), argb(0, 0, 0, 0)}},
      {UIColor(1, 1, 1, 1), {argb(255, 255, 255, 255), argb(128, 128, 128, 128), argb(0, 0, 0, 0)}},
      {UIColor(0, 0, 1, 0.5), {argb(128, 0, 0, 128), argb(64, 0, 0, 64), argb(0, 0, 0, 0)}},
      {UIColor(0, 0, 0, 0), {argb(0, 0, 0, 0), argb(0, 0, 0, 0), argb(0, 0, 0, 0)}},
  };
  for (auto& c : cases) {
    auto tinted = image->withTintColor(c.tint);
    ASSERT_TRUE(tinted);
    EXPECT_EQ(tinted->size(), image->size()) << "same size and scale";
    EXPECT_EQ(tinted->scale(), 2);
    EXPECT_EQ(tinted->renderingMode(), UIImageRenderingMode::alwaysOriginal) << "drawn as it is from then on";
    // One step of difference is allowed for rounding.
    for (int x = 0; x < 3; ++x)
      EXPECT_NEAR(double(tinted->cgImage()->pixel(x, 0) >> 24), double(c.expected[size_t(x)] >> 24), 1) << x;
    for (int x = 0; x < 3; ++x)
      for (int shift : {0, 8, 16})
        EXPECT_NEAR(double((tinted->cgImage()->pixel(x, 0) >> shift) & 0xff),
                    double((c.expected[size_t(x)] >> shift) & 0xff), 1)
            << x << " " << shift;
  }
  EXPECT_EQ(image->renderingMode(), UIImageRenderingMode::alwaysTemplate) << "the original is left as it was";
}

}  // namespace
