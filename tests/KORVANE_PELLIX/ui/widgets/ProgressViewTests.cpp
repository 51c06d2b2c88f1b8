/*
 * Checks the geometry and stroke of a circular progress view after it has been shown and the app
 * has gone idle, and that neither the view nor its shape layer can be created from a coder.
 */
#include "KORVANE_PELLIX/ui/widgets/ProgressView.h"

#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include "platform/uikit/NSCoder.h"
#include "platform/uikit/UIViewController.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(ProgressViewTest, ACircleAsWideAsTheViewOnALayerMadeOnceAndNeverAttached) {
  AppHarness harness(AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false});
  auto screen = UIViewController::make<UIViewController>();
  harness.show(screen);
  auto view = UIView::make<ProgressView>(CGRect{10, 10, 40, 20}, std::vector<UIColor>{UIColor::red()}, 3);
  EXPECT_EQ(view->backgroundColor(), UIColor::clear());
  EXPECT_FALSE(view->isAnimating);
  screen->view()->addSubview(view);
  harness.driver().runUntilIdle();

  // Compares the pointers of two calls, so a getter that made a new layer each time would fail.
  EXPECT_EQ(view->shapeLayer(), view->shapeLayer()) << "made once";
  // Half the width: 40 / 2 = 20.
  EXPECT_EQ(view->layer()->cornerRadius(), 20);
  ASSERT_TRUE(view->shapeLayer()->path());
  EXPECT_EQ(view->shapeLayer()->path()->boundingBoxOfPath(), (CGRect{0, 0, 40, 40})) << "the height plays no part";
  EXPECT_EQ(view->shapeLayer()->strokeColor(), UIColor::red().cgColor());
  EXPECT_EQ(view->shapeLayer()->lineWidth(), 3);
  EXPECT_EQ(view->shapeLayer()->fillColor(), (CGColor{0, 0, 0, 0}));
  EXPECT_EQ(view->shapeLayer()->lineCap(), CGLineCap::round);
  auto& sublayers = view->layer()->sublayers();
  // Reaching the end of the list means the shape layer is not among the view's sublayers.
  EXPECT_EQ(std::find(sublayers.begin(), sublayers.end(), view->shapeLayer()), sublayers.end());
}

TEST(ProgressViewTest, NeitherClassIsMadeFromAnArchive) {
  AppHarness harness(AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false});
  NSCoder coder;
  // Both factories report the refusal by returning null, even with valid colours and a valid line
  // width.
  EXPECT_FALSE(UIView::makeWithCoder<ProgressView>(coder, std::vector<UIColor>{UIColor::red()}, 3));
  EXPECT_FALSE(ProgressShapeLayer::makeWithCoder(coder));
}

}  // namespace
