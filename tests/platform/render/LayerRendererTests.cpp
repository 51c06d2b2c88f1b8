#include "platform/render/LayerRenderer.h"

#include "platform/foundation/Environment.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/quartzcore/CATextLayer.h"
#include "platform/uikit/UILabel.h"

#include <gtest/gtest.h>

namespace {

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
  band->setStartPoint({0, 0.5});
  band->setEndPoint({1, 0.5});
  window->layer()->addSublayer(band);

  // A square shown only through the left half of its mask.
  auto masked = UIView::make({0, 55, 20, 20});
  masked->setBackgroundColor(UIColor::black());
  auto halfMask = CALayer::make();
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

}  // namespace
