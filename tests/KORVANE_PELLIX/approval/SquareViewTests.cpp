#include "KORVANE_PELLIX/approval/SquareView.h"

#include "platform/foundation/Environment.h"
#include "platform/render/LayerRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kWhite = 0xffffffffu;

/// The frame view alone on black, drawn as the window would draw it (one pixel a point).
std::shared_ptr<CGImage> render(const std::shared_ptr<SquareView>& square) {
  auto canvas = UIView::make({0, 0, 120, 120});
  canvas->setBackgroundColor(UIColor::black());
  canvas->addSubview(square);
  canvas->displayIfNeeded();
  return LayerRenderer::render(*canvas->layer(), {120, 120});
}

/// "x,y" of every point of `points` whose pixel is (or is not) white.
std::string pixelsNot(const CGImage& image, const std::vector<CGPoint>& points, bool white) {
  std::string wrong;
  for (auto p : points)
    if ((image.pixel(int(p.x), int(p.y)) == kWhite) != white)
      wrong += std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + " ";
  return wrong;
}

TEST(SquareViewTest, OnlyTheFourCornerMarksAreDrawnInsideTheBounds) {
  auto env = Environment::make();
  auto square = UIView::make<SquareView>({10, 10, 100, 100});
  EXPECT_EQ(square->sizeMultiplier, 0.15);
  EXPECT_EQ(square->lineWidth, 5);
  EXPECT_EQ(square->backgroundColor(), UIColor::clear());
  square->lineWidth = 10;
  square->sizeMultiplier = 0.2;
  auto image = render(square);
  ASSERT_TRUE(image);
  // Legs of 20 points along each edge, the inner half (5 points) of each stroke shown.
  EXPECT_EQ(pixelsNot(*image,
                      {{12, 12},
                       {28, 12},
                       {12, 28},
                       {108, 12},
                       {92, 12},
                       {108, 28},
                       {108, 108},
                       {92, 108},
                       {108, 92},
                       {12, 108},
                       {28, 108},
                       {12, 92}},
                      /*white=*/true),
            "")
      << "each corner has both legs";
  EXPECT_EQ(
      pixelsNot(*image, {{60, 12}, {12, 60}, {108, 60}, {60, 108}, {33, 12}, {12, 33}, {60, 60}, {20, 20}, {5, 5}},
                /*white=*/false),
      "")
      << "nothing between the marks, inside, or outside the bounds";

  // Legs of half a side meet in the middle; a new line width shows at the next drawing.
  square->sizeMultiplier = 0.5;
  square->lineWidth = 20;
  square->setNeedsDisplay();
  image = render(square);
  EXPECT_EQ(pixelsNot(*image, {{60, 12}, {12, 60}, {108, 60}, {60, 108}, {60, 18}, {18, 60}}, /*white=*/true), "");
  EXPECT_EQ(pixelsNot(*image, {{60, 60}, {60, 25}, {25, 60}}, /*white=*/false), "");
}

TEST(SquareViewTest, AViewWithoutWidthOrHeightShowsNothing) {
  auto env = Environment::make();
  for (CGRect frame : {CGRect{20, 20, 0, 80}, CGRect{20, 20, 80, 0}, CGRect{20, 20, 0, 0}}) {
    auto square = UIView::make<SquareView>(frame);
    square->lineWidth = 10;
    auto image = render(square);
    ASSERT_TRUE(image);
    size_t lit = 0;
    for (uint32_t pixel : image->pixels()) lit += pixel != 0xff000000u;
    EXPECT_EQ(lit, 0u) << frame.width() << " x " << frame.height();
  }
}

}  // namespace
