/*
 * Hosts tool bar and order row views on a test screen, runs layout and compares the resulting
 * frames, colours and layers with fixed values. Views are placed first and laid out second,
 * because the frames and looks checked here are read after a layout pass. Where a colour must come
 * from the view itself, the interface text supplies a different one to be replaced.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/OrderRows.h"
#include "KORVANE_PELLIX/ui/styled/ToolBar.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ToolBarButtonTest, TheTextKeepsTwentyPointsFromItsOuterEdge) {
  HostedHarness host;
  // Texts measure 400 points wide, far more than a 120-point button, so a label sized from its
  // text could not pass the frame checks below.
  measureEveryTextAs({400, 17});
  auto bar = fromInterfaceFile<CustomToolBar>("CustomToolBar");
  ASSERT_TRUE(bar);
  host.screen->host(bar, {0, 100, 375, 44});
  auto cancel = UIView::make<ToolBarButton>();
  auto done = UIView::make<ToolBarButton>();
  EXPECT_TRUE(cancel->isLeftBarButton) << "a left button until told otherwise";
  done->isLeftBarButton = false;
  cancel->label->setText("Cancel");
  done->label->setText("A long done text wider than the button");
  // The second button starts at 255 because 255 + 120 = 375, which puts its right edge on the
  // bar's.
  for (const auto& [button, x] : {std::pair{cancel, 0.0}, std::pair{done, 255.0}}) {
    bar->addSubview(button);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activate({button->leadingAnchor().constraintEqualTo(bar->leadingAnchor(), x),
                                  button->topAnchor().constraintEqualTo(bar->topAnchor()),
                                  button->widthAnchor().constraintEqualToConstant(120),
                                  button->heightAnchor().constraintEqualToConstant(44)});
  }
  host.layout();
  EXPECT_EQ(bar->backgroundColor(), UIColor::lightGray().withAlphaComponent(0.3));
  // The label is 120 - 20 = 100 points wide on either side. Only its x differs: 20 for a left
  // button, 0 for a right one.
  EXPECT_EQ(cancel->label->frame(), (CGRect{20, 0, 100, 44}));
  EXPECT_EQ(cancel->label->textAlignment(), NSTextAlignment::left);
  EXPECT_EQ(done->label->frame(), (CGRect{0, 0, 100, 44})) << "20 points to spare at the right";
  EXPECT_EQ(done->label->textAlignment(), NSTextAlignment::right);
  EXPECT_EQ(done->label->font(), appFont(AppFontKind::medium, 14));
  EXPECT_EQ(done->label->textColor(), enableTextColor());

  done->isLeftBarButton = true;
  // The test asks for the pass itself, so it does not show that changing the flag alone would move
  // the label.
  done->setNeedsLayout();
  host.layout();
  EXPECT_EQ(done->label->frame(), (CGRect{20, 0, 100, 44})) << "the side can change";
}

TEST(OrderStatusRowTest, TheRowClipsAndTheBandRowGlows) {
  HostedHarness host;
  auto table = CellTable::make("OrdersStatusCell", "OrdersStatusCell", 2);
  table->table->setAllowsSelection(true);
  host.screen->host(table->table, {0, 80, 375, 200});
  host.layout();
  auto cell = table->cell<OrdersStatusCell>(0);
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->layer()->masksToBounds());
  EXPECT_EQ(cell->selectionStyle(), UITableViewCellSelectionStyle::default_);

  // The red given here must be gone after layout, which shows that the row sets its own clear
  // background.
  auto row = fromInterfaceFile<UIViewRow>("UIViewRow", R"(backgroundColor="#FF0000")");
  host.screen->host(row, {0, 300, 375, 44});
  host.layout();
  EXPECT_EQ(row->backgroundColor(), UIColor::clear());
  auto gradient = std::dynamic_pointer_cast<CAGradientLayer>(row->layer());
  ASSERT_TRUE(gradient);
  EXPECT_EQ(gradient->colors(), backgroundFadeColors());
  EXPECT_EQ(gradient->locations(), (std::vector<float>{0, 0.3f, 0.5f, 0.7f, 1}));
}

}  // namespace
