#include "platform/quartzcore/CGContext.h"

#include "platform/quartzcore/CGImage.h"

#include <gtest/gtest.h>

namespace {

// A mask whose left half lets everything through and whose right half nothing.
std::shared_ptr<CGImage> leftHalfMask(int size) {
  std::vector<uint32_t> pixels(size_t(size) * size_t(size), 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size / 2; ++x) pixels[size_t(y) * size_t(size) + size_t(x)] = 0xffffffffu;
  return CGImage::make(size, size, std::move(pixels));
}

TEST(CGContextTest, AnImageMadeWhileAMaskClipIsPendingShowsTheDrawingThroughTheMask) {
  auto ctx = CGContext::makeBitmap(10, 10, 1);
  ctx->saveGState();
  ctx->clip(CGRect{0, 0, 10, 10}, leftHalfMask(10));
  ctx->setFillColor(CGColor{1, 0, 0, 1});
  ctx->fill(CGRect{0, 0, 10, 10});
  auto pending = ctx->makeImage();
  EXPECT_EQ(pending->pixel(2, 5), 0xffff0000u) << "drawn where the mask is open";
  EXPECT_EQ(pending->pixel(8, 5), 0u) << "and nowhere else";
  // The context goes on as before: what follows lands in the same masked drawing.
  ctx->setFillColor(CGColor{0, 0, 1, 1});
  ctx->fill(CGRect{0, 0, 10, 3});
  ctx->restoreGState();
  auto done = ctx->makeImage();
  EXPECT_EQ(done->pixel(2, 5), 0xffff0000u);
  EXPECT_EQ(done->pixel(2, 1), 0xff0000ffu);
  EXPECT_EQ(done->pixel(8, 1), 0u);
  EXPECT_EQ(done->pixel(8, 5), 0u);
}

}  // namespace
