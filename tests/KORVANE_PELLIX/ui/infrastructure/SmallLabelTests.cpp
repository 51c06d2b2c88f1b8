/*
 * Checks three small text views: a label with vertical alignment, a padded value label and a cell
 * that styles its text view. Fixed text sizes make the label positions and padded sizes exact.
 * Several views are built from interface text, which tests that attributes and outlets reach the
 * class and which settings win when the class and the file disagree.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/SingleLeftLabelCell.h"
#include "KORVANE_PELLIX/ui/infrastructure/UILabelPadding_Right.h"
#include "KORVANE_PELLIX/ui/infrastructure/VerticalAlignLabel.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(VerticalAlignLabelTest, PlacesItsTextAtTheTopMiddleOrBottom) {
  HostedHarness host;
  // Each text is 50 × 20 in a label of 200 × 100, so the free height is 80 points. The tops
  // expected below are 0, 80 / 2 = 40 and 80.
  measureEveryTextAs({50, 20});
  // No alignment is given here, so this label covers the default, which is the top.
  auto top = fromInterfaceFile<VerticalAlignLabel>("VerticalAlignLabel", R"(text="Top")");
  auto middle =
      fromInterfaceFile<VerticalAlignLabel>("VerticalAlignLabel", R"(text="Middle" verticalAlignment="middle")");
  // The same property arrives here as a nested attribute element instead of an inline one, and
  // both forms must reach the label.
  auto bottom = fromInterfaceFile<VerticalAlignLabel>("VerticalAlignLabel", R"(text="Bottom")",
                                                      R"(<attribute key="verticalAlignment" value="bottom"/>)");
  ASSERT_TRUE(top && middle && bottom);
  host.screen->host(top, {0, 100, 200, 100});
  host.screen->host(middle, {0, 200, 200, 100});
  host.screen->host(bottom, {0, 300, 200, 100});
  host.layout();
  EXPECT_EQ(*top->lastDrawTextRect(), (CGRect{0, 0, 50, 20}));
  EXPECT_EQ(*middle->lastDrawTextRect(), (CGRect{0, 40, 50, 20}));
  EXPECT_EQ(*bottom->lastDrawTextRect(), (CGRect{0, 80, 50, 20}));
}

TEST(VerticalAlignLabelTest, RightToLeftPutsTheTextAgainstTheRightEdge) {
  HostedHarness host;
  measureEveryTextAs({50, 20});
  // The direction is set for the whole application, not on the label. With it the text starts at
  // 200 - 50 = 150, against the right edge, while the vertical default remains the top.
  UIWindow::setApplicationLayoutDirection(UIUserInterfaceLayoutDirection::rightToLeft);
  auto label = UIView::make<VerticalAlignLabel>();
  label->setText("Right");
  host.screen->host(label, {0, 100, 200, 100});
  host.layout();
  EXPECT_EQ(*label->lastDrawTextRect(), (CGRect{150, 0, 50, 20}));
}

TEST(RightValueLabelTest, PaddedRightAlignedAndWrappingInsideItsInsets) {
  HostedHarness host;
  measureEveryTextAs({100, 17});
  auto value = makeRegistered<UILabelPadding_Right>("UILabelPadding_Right");
  ASSERT_TRUE(value);
  // With no text only the insets remain: 20 points across and 16 down. Adding the measured 100 ×
  // 17 gives 120 × 33 below.
  EXPECT_EQ(value->intrinsicContentSize(), (CGSize{20, 16})) << "empty";
  value->setText("Hà Nội");
  EXPECT_EQ(value->intrinsicContentSize(), (CGSize{120, 33}));
  // The wrapping width follows the bounds less the horizontal insets, 300 - 20 = 280. Without
  // that, a long text would be measured wider than the space it is drawn in.
  value->setBounds({0, 0, 300, 40});
  EXPECT_EQ(value->preferredMaxLayoutWidth(), 280);
  EXPECT_EQ(value->textAlignment(), NSTextAlignment::right);
  EXPECT_EQ(value->font(), appFont(AppFontKind::regular, 13));
  EXPECT_EQ(value->textColor(), enableTextColor());
  // The file asks for left alignment and a single line, but the class keeps its own right
  // alignment and unlimited lines. Such attributes in an interface file have no effect on this
  // class.
  auto filed = fromInterfaceFile<UILabel>("UILabelPadding_Right", R"(text="x" textAlignment="left" numberOfLines="1")");
  EXPECT_EQ(filed->textAlignment(), NSTextAlignment::right);
  EXPECT_EQ(filed->numberOfLines(), 0);
}

TEST(SingleLeftLabelCellTest, StylesItsTextViewOnlyOnceConnected) {
  HostedHarness host;
  // This cell contains a text view but no outlet to it, so the cell has no reference through which
  // to style it.
  auto cell = fromInterfaceFile<SingleLeftLabelCell>(
      "SingleLeftLabelCell", R"(frame="0 0 390 44")",
      R"(<object class="UITextView" id="text" text="Language" font="Roboto-Regular 20" frame="16 0 200 44"/>)");
  ASSERT_TRUE(cell);
  // The same cell and text view again, now with an outlet. The connection is the only difference
  // that matters between the two.
  auto nib = UINib::makeFromText("Cell", R"(<interface>
      <object class="SingleLeftLabelCell" id="cell" frame="0 0 390 44">
        <object class="UITextView" id="text" text="Language" font="Roboto-Regular 20" frame="16 0 200 44"/>
      </object>
      <outlet source="cell" property="label" destination="text"/>
    </interface>)");
  ASSERT_TRUE(nib);
  // An empty list means that the class names and the outlet in the text were resolved, so a
  // styling failure below cannot come from a broken interface.
  EXPECT_EQ(nib->unresolvedNames(), std::vector<std::string>{});
  auto connected = std::dynamic_pointer_cast<SingleLeftLabelCell>(nib->instantiate(nullptr).front());
  // The outlet is a weak reference, since the view tree owns the text view. It has to be locked
  // before use.
  ASSERT_TRUE(connected && connected->label.lock());
  host.screen->host(cell, {0, 100, 390, 44});
  host.screen->host(connected, {0, 200, 390, 44});
  host.layout();
  auto text = connected->label.lock();
  EXPECT_EQ(text->font(), appFont(AppFontKind::medium, 14));
  EXPECT_EQ(text->textColor(), enableTextColor());
  auto unconnected = firstOf<UITextView>(cell);
  ASSERT_TRUE(unconnected);
  // The font from the file, Roboto-Regular at 20 points, is still there, whereas the connected one
  // was changed to the medium font at 14.
  EXPECT_EQ(unconnected->font(), appFont(AppFontKind::regular, 20)) << "keeps its default look";
}

}  // namespace
