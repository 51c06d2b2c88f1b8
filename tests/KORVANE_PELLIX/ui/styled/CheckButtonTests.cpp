/*
 * Exercises checkable row buttons in a hosted screen, from loading and layout to simulated touches
 * and animation. Some rows come from interface text and some are made in code; the test hosts
 * them, changes a state such as checked, enabled or padding, and runs a layout pass before reading
 * colours and frames. Touches are sent in window coordinates through the harness driver, and the
 * harness clock is advanced by hand, so a release can land while the press animation is still
 * running.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/ui/styled/CheckButtons.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A null destination makes the conversion go to window coordinates, which is what the driver's
// touches are given in. The view must already be hosted and laid out, or the point will not lie on
// it.
CGPoint middleInWindow(UIView& view) {
  const CGRect b = view.bounds();
  return view.convertPointTo({b.midX(), b.midY()}, nullptr);
}

// A view whose layer is not a gradient gives an empty list, so a comparison with the expected band
// colours fails as an ordinary expectation instead of dereferencing null.
std::vector<CGColor> band(const UIView& view) {
  auto gradient = std::dynamic_pointer_cast<CAGradientLayer>(view.layer());
  return gradient ? gradient->colors() : std::vector<CGColor>{};
}

TEST(CheckRowTest, TheCheckMarkFollowsIsCheckedOnBothRows) {
  HostedHarness host;
  auto row = fromInterfaceFile<UIButton_Checked>("UIButton_Checked", R"(frame="0 0 300 44" isChecked="YES")");
  auto language = fromInterfaceFile<UIButton_Language_Checked>("UIButton_Language_Checked");
  ASSERT_TRUE(row && language);
  EXPECT_EQ(row->imageCheck->image(), editionImage("checked-enable")) << "set by the interface file";
  for (CheckedRowButton* button :
       {static_cast<CheckedRowButton*>(row.get()), static_cast<CheckedRowButton*>(language.get())}) {
    SCOPED_TRACE(button->className());
    // The cases run one after another on the same button without a reset, so each starts from the
    // state the last one left. {true, false} must end without a mark, and {true, true} shows that
    // a repeated assignment does not toggle it.
    const std::pair<std::vector<bool>, bool> cases[] = {
        {{true}, true}, {{true, false}, false}, {{true, true}, true}, {{false}, false}, {{false, false}, false}};
    for (const auto& [assignments, shown] : cases) {
      for (bool checked : assignments) button->setChecked(checked);
      EXPECT_EQ(button->imageCheck->image() != nullptr, shown);
      if (shown) {
        EXPECT_EQ(button->imageCheck->image(), editionImage("checked-enable"));
      }
    }
  }
}

TEST(CheckRowTest, DisablingClearsTheCheckRowButTheLanguageRowKeepsItsMark) {
  HostedHarness host;
  auto row = UIView::make<UIButton_Checked>();
  auto language = UIView::make<UIButton_Language_Checked>();
  host.screen->host(row, {0, 100, 320, 44});
  host.screen->host(language, {0, 160, 320, 50});
  row->setChecked(true);
  language->setChecked(true);
  host.layout();
  EXPECT_EQ(band(*row), enabledBandColors());
  EXPECT_EQ(row->label->textColor(), enableTextColor());

  // Both rows were checked above, so the same call separates them: the first loses its checked
  // state and its image, the language row keeps both. The disabled colours are then expected on
  // both alike.
  row->setEnabled(false);
  language->setEnabled(false);
  host.layout();
  EXPECT_FALSE(row->isChecked());
  EXPECT_EQ(row->imageCheck->image(), nullptr);
  EXPECT_TRUE(language->isChecked());
  EXPECT_NE(language->imageCheck->image(), nullptr);
  for (CheckedRowButton* button :
       {static_cast<CheckedRowButton*>(row.get()), static_cast<CheckedRowButton*>(language.get())}) {
    EXPECT_EQ(band(*button), disabledBandColors());
    EXPECT_EQ(button->label->textColor(), disableTextColor());
    EXPECT_EQ(button->titleColor(UIControlStateNormal), disableTextColor());
  }

  row->setEnabled(true);
  host.layout();
  EXPECT_FALSE(row->isChecked()) << "enabling again does not bring the mark back";
  EXPECT_EQ(row->imageCheck->image(), nullptr);
}

TEST(CheckRowTest, TheRowsPlaceTheirPartsByConstraints) {
  HostedHarness host;
  auto row = UIView::make<UIButton_Checked>();
  row->padding = 20;
  auto language = UIView::make<UIButton_Language_Checked>();
  host.screen->host(row, {0, 100, 320, 44});
  host.screen->host(language, {0, 160, 320, 50});
  host.layout();
  // With a padding of 20 the 25 point mark starts at 320 - 20 - 25 = 275, and it is centred in the
  // height: (44 - 25) / 2 = 9.5.
  EXPECT_EQ(row->imageCheck->frame(), (CGRect{320 - 20 - 25, 9.5, 25, 25}));
  EXPECT_EQ(row->separator->frame(), (CGRect{0, 43, 320, 1}));
  EXPECT_EQ(row->separator->backgroundColor(), enableTextColor());
  EXPECT_EQ(row->label->frame(), (CGRect{0, 0, 290, 44}));
  EXPECT_TRUE(row->titleLabel()->isHidden());

  row->padding = 10;
  // The padding is a plain field here, so the test asks for a new layout pass itself. The right
  // edge then moves from 300 to 320 - 10 = 310.
  row->setNeedsLayout();
  host.layout();
  EXPECT_EQ(row->imageCheck->frame().maxX(), 310) << "the padding of the latest pass";

  // The parts run from left to right: the image covers 10 to 40, the label 50 to 280 and the mark
  // 285 to 310, which leaves 10 points at the right edge. The mark is centred in the 50 point row
  // at (50 - 25) / 2 = 12.5.
  EXPECT_EQ(language->leftImage->frame(), (CGRect{10, 10, 30, 30}));
  EXPECT_EQ(language->label->frame(), (CGRect{50, 0, 230, 50}));
  EXPECT_EQ(language->imageCheck->frame(), (CGRect{285, 12.5, 25, 25}));
}

TEST(CheckedButtonTest, TouchSpringsTheBackgroundAndEndsAtTheDefaultEvenMidAnimation) {
  HostedHarness host;
  // The constraints give the row a top, a leading edge and a width but no height, so the 35 points
  // expected below have to come from the button. The two actions connect touches to its handlers,
  // as an interface file would.
  auto root = viewFromInterfaceText(R"(
      <object class="UIView" id="root" frame="0 0 375 300">
        <object class="button_checked" id="row" title="Approve with PIN"/>
        <constraint firstItem="row" firstAttribute="top" secondItem="root" constant="100"/>
        <constraint firstItem="row" firstAttribute="leading" secondItem="root"/>
        <constraint firstItem="row" firstAttribute="width" constant="300"/>
      </object>
      <action source="row" event="touchDown" destination="row" selector="handleTouchDown"/>
      <action source="row" event="touchUpInside" destination="row" selector="handleTouchUp"/>)");
  ASSERT_TRUE(root);
  host.screen->host(root, {0, 0, 375, 300});
  auto row = firstOf<button_checked>(root);
  ASSERT_TRUE(row);
  row->defaultBackgroundColor = UIColor::white();
  host.layout();
  EXPECT_EQ(row->frame().size.height, 35) << "its own height";
  EXPECT_EQ(row->imageCheck->image(), editionImage("checked-enable"));

  host.harness.driver().touchDown(middleInWindow(*row));
  EXPECT_EQ(row->backgroundColor(), row->highlightBackgroundColor);
  // Only a tenth of a second passes before the release, so the touch ends while the highlight is
  // still animating. The model colour must switch to the default at once all the same.
  host.harness.advance(0.1);
  host.harness.driver().touchUp(middleInWindow(*row));
  EXPECT_EQ(row->backgroundColor(), UIColor::white());
  host.harness.advance(0.5);
  // The presentation layer holds the value on screen, whereas backgroundColor() above gives the
  // model value. Checking it after half a second catches a spring that settles on another colour.
  auto shown = row->layer()->presentationNow();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->backgroundColor(), UIColor::white().cgColor()) << "the spring ended at the default";

  // Selection uses its own pair of colours: deselecting goes to the main background, while
  // releasing a touch goes to defaultBackgroundColor.
  row->setSelected(true);
  EXPECT_EQ(row->backgroundColor(), highlightColor());
  row->setSelected(false);
  EXPECT_EQ(row->backgroundColor(), mainBackgroundColor()) << "not the default colour";

  row->setEnabled(false);
  host.layout();
  EXPECT_EQ(band(*row), disabledBandColors());
  EXPECT_EQ(row->label->textColor(), disableTextColor());
  EXPECT_EQ(row->imageCheck->image(), editionImage("checked-disable"));
}

TEST(CheckedButtonTest, TheImageAndTheTitleSwapSides) {
  HostedHarness host;
  auto row = UIView::make<button_checked>();
  row->setTitle("Six digits", UIControlStateNormal);
  row->setImage(editionImage("checked-enable"), UIControlStateNormal);
  // The row is hosted with sized false and the test adds the width constraint itself. The frames
  // of the title and the image are read only after the layout pass, since they have no meaning
  // before it.
  host.screen->host(row, {0, 100, 300, 35}, /*sized=*/false);
  NSLayoutConstraint::activate({row->widthAnchor().constraintEqualToConstant(300)});
  host.layout();
  const CGRect title = row->titleLabel()->frame(), image = row->imageView()->frame();
  EXPECT_LT(title.minX(), image.minX()) << "the title on the left";
  EXPECT_NEAR(image.minX(), title.maxX(), 0.5) << "the image ends where the title area ends";
}

}  // namespace
