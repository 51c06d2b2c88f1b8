/*
 * Checks a table that grows with its rows, a ring built from two layers, a bar filled by a timer,
 * and the looks of a few simple views. Rows feeds the table, and its count is changed between
 * reloads. The bar tests move time on themselves through host.harness.advance, so each expected
 * value belongs to an exact number of seconds since loading.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/styled/BorderedViews.h"
#include "KORVANE_PELLIX/ui/styled/CircularProgressView.h"
#include "KORVANE_PELLIX/ui/styled/CustomTableView.h"
#include "KORVANE_PELLIX/ui/styled/ProgressBarHandle.h"
#include "platform/quartzcore/CGPath.h"
#include "platform/uikit/UIStackView.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Serves as both data source and delegate with a fixed row height of 44, so the table's expected
// height is simply count times 44. A test may change count at any time, but calls reloadData
// afterwards so that the table asks again.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
 public:
  long count = 3;
  long numberOfRows(UITableView&, long) override { return count; }
  std::shared_ptr<UITableViewCell> cellForRow(UITableView&, IndexPath) override {
    return UITableViewCell::make(UITableViewCellStyle::default_, std::string("row"));
  }
  std::optional<CGFloat> heightForRow(UITableView&, IndexPath) override { return 44; }
};

TEST(CustomTableViewTest, InAStackItGrowsAsRowsAreLoaded) {
  HostedHarness host;
  auto rows = std::make_shared<Rows>();
  auto table = UIView::make<CustomTableView>();
  table->setDataSource(rows);
  table->setTableDelegate(rows);
  auto title = UIView::make<UILabel>();
  title->setText("Requests");
  auto stack = UIView::make<UIStackView>();
  stack->setAxis(NSLayoutConstraintAxis::vertical);
  stack->addArrangedSubview(title);
  stack->addArrangedSubview(table);
  host.screen->view()->addSubview(stack);
  stack->setTranslatesAutoresizingMaskIntoConstraints(false);
  // Only the top and the sides are pinned. The stack's height is left open, so it must come from
  // the title and the table.
  NSLayoutConstraint::activate({stack->topAnchor().constraintEqualTo(host.screen->view()->topAnchor(), 50),
                                stack->leadingAnchor().constraintEqualTo(host.screen->view()->leadingAnchor()),
                                stack->trailingAnchor().constraintEqualTo(host.screen->view()->trailingAnchor())});
  table->reloadData();
  host.layout();
  EXPECT_EQ(table->frame().size.height, 3 * 44);
  // Two more rows take the table from 132 to 220 points, and the stack has to grow with it.
  rows->count = 5;
  table->reloadData();
  host.layout();
  EXPECT_EQ(table->frame().size.height, 5 * 44);
  EXPECT_EQ(stack->frame().size.height, title->frame().size.height + 5 * 44);
}

// The size passed in, 300 by 200, gives way to 50 by 50 in code, while a view from a file keeps
// its own size. The ring is centred in either case.
TEST(CircularProgressViewTest, MadeInCodeItIsFiftyPointsWithARingOfTwelveAboutItsCentre) {
  HostedHarness host;
  auto ring = UIView::make<CircularProgressView>({10, 10, 300, 200});
  EXPECT_EQ(ring->bounds(), (CGRect{0, 0, 50, 50}));
  ASSERT_TRUE(ring->circleLayer->path());
  auto box = ring->circleLayer->path()->boundingBoxOfPath();
  // The centre is 25 and the radius 12, so the box starts at 13 and is 24 wide. A small tolerance
  // is allowed because the box is worked out from a curved path.
  EXPECT_NEAR(box.origin.x, 13, 0.01);
  EXPECT_NEAR(box.origin.y, 13, 0.01);
  EXPECT_NEAR(box.size.width, 24, 0.01);
  EXPECT_EQ(ring->progressLayer->path(), ring->circleLayer->path());
  const auto& layers = ring->layer()->sublayers();
  ASSERT_EQ(layers.size(), 2u);
  // Later sublayers are drawn on top, so this order keeps the progress stroke visible over the
  // track.
  EXPECT_EQ(layers[0], ring->circleLayer) << "the track below";
  EXPECT_EQ(layers[1], ring->progressLayer);
  // A stroke end of 0 draws nothing, so a new ring shows only its track.
  EXPECT_EQ(ring->progressLayer->strokeEnd(), 0);
  EXPECT_EQ(ring->progressLayer->lineWidth(), 3);
  EXPECT_EQ(ring->progressLayer->strokeColor(), mainBackgroundColor().cgColor());

  auto filed = fromInterfaceFile<CircularProgressView>("CircularProgressView", R"(frame="0 0 80 80")");
  ASSERT_TRUE(filed);
  EXPECT_EQ(filed->bounds(), (CGRect{0, 0, 80, 80}));
  EXPECT_EQ(filed->layer()->sublayers().size(), 2u) << "the ring is built once";
  auto filedBox = filed->circleLayer->path()->boundingBoxOfPath();
  EXPECT_NEAR(filedBox.origin.x + filedBox.size.width / 2, 40, 0.01);
}

// With a duration of 10, each one-second tick adds a tenth, but the first tick still shows 0.
// After n seconds the bar therefore shows (n - 1) / 10: 0.1 at 2, 0.9 at 10 and full at 11. The
// timer ends at 12.
TEST(ProgressBarHandleTest, FillsFromTheRightOverItsDurationAndStopsOneTickAfterFull) {
  HostedHarness host;
  auto bar = fromInterfaceFile<ProgressBarHandle>("ProgressBarHandle", R"(frame="0 0 200 4")");
  ASSERT_TRUE(bar);
  // Set after loading but before time moves, so it is in place for the first tick.
  bar->duration = 10;
  EXPECT_EQ(bar->effectiveUserInterfaceLayoutDirection(), UIUserInterfaceLayoutDirection::rightToLeft);
  // The test keeps its own pointer to the timer, because the bar drops its pointer at the end and
  // isValid() is still checked then.
  auto timer = bar->timer();
  ASSERT_TRUE(timer && timer->isValid());
  auto progressAfter = [&](double seconds) {
    host.harness.advance(seconds);
    return bar->progress();
  };
  EXPECT_FLOAT_EQ(progressAfter(1), 0) << "0 one second after loading";
  EXPECT_FLOAT_EQ(progressAfter(1), 0.1f) << "one step a tick, though added to the run loop twice";
  EXPECT_FLOAT_EQ(progressAfter(8), 0.9f);
  EXPECT_FLOAT_EQ(progressAfter(1), 1) << "full 11 seconds after loading";
  EXPECT_TRUE(timer->isValid());
  EXPECT_FLOAT_EQ(progressAfter(1), 1);
  EXPECT_FALSE(timer->isValid()) << "stopped at the first tick after the counter passed 1";
  EXPECT_EQ(bar->timer(), nullptr);
}

TEST(ProgressBarHandleTest, ItsTimerHoldsTheBarUntilItEnds) {
  HostedHarness host;
  std::weak_ptr<ProgressBarHandle> weak;
  {
    // The bar is never hosted, so once this block ends the test has only the weak pointer and no
    // parent view holds the bar.
    auto bar = fromInterfaceFile<ProgressBarHandle>("ProgressBarHandle", R"(frame="0 0 200 4")");
    ASSERT_TRUE(bar);
    bar->duration = 2;
    weak = bar;
  }
  // With a duration of 2 the ticks show 0, 0.5 and 1, so the bar is full after three seconds. The
  // fourth tick ends the timer and releases the bar.
  host.harness.advance(3);
  // Must stay an ASSERT, since the next line uses the locked pointer without testing it.
  ASSERT_FALSE(weak.expired()) << "still filling";
  EXPECT_FLOAT_EQ(weak.lock()->progress(), 1);
  host.harness.advance(1);
  EXPECT_TRUE(weak.expired()) << "let go once its timer ended";
}

TEST(BorderedViewTest, BorderDiscAndLineLooks) {
  HostedHarness host;
  auto border = UIView::make<BorderUIView>();
  auto disc = UIView::make<GradientBlurView>();
  auto line = UIView::make<LineView>();
  host.screen->host(border);
  host.screen->host(disc, {20, 200, 30, 30});
  host.screen->host(line, {20, 300, 300, 1});
  host.layout();
  EXPECT_EQ(border->layer()->borderColor(), enableTextColor().cgColor());
  EXPECT_EQ(border->layer()->borderWidth(), 1);
  EXPECT_EQ(border->layer()->cornerRadius(), 10);
  EXPECT_TRUE(border->clipsToBounds());
  // Half of the 30-point side, which turns the square into a full disc.
  EXPECT_EQ(disc->layer()->cornerRadius(), 15);
  EXPECT_EQ(line->backgroundColor(), enableTextColor());
}

}  // namespace
