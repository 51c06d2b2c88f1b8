/*
 * Checks the look and layout of the styled buttons and labels: colours, borders, chevrons and
 * frames when they are enabled, disabled, highlighted, selected or touched. The tests host a view
 * in HostedHarness and run layout() before reading its frames or gradient, and again after
 * changing its enabled state. Highlight and selection colours are read straight away, without a
 * pass. Colours that spring back after a touch need the harness clock moved forward first.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/SettingButtons.h"
#include "KORVANE_PELLIX/ui/styled/StatusButtons.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Works for views whose own layer is the gradient; a gradient in a sublayer is not found. Another
// kind of layer gives an empty list, so a comparison fails instead of reading through null.
std::vector<CGColor> band(const UIView& view) {
  auto gradient = std::dynamic_pointer_cast<CAGradientLayer>(view.layer());
  return gradient ? gradient->colors() : std::vector<CGColor>{};
}

// A null target means window coordinates, which the driver's touches use. The middle is taken from
// the bounds because the frame is expressed in the superview's coordinates.
CGPoint middleInWindow(UIView& view) {
  const CGRect b = view.bounds();
  return view.convertPointTo({b.midX(), b.midY()}, nullptr);
}

TEST(StatusButtonTest, DisabledItShowsTheGreyTitleTheDisabledChevronAndBorder) {
  HostedHarness host;
  // The title in the file is there to be dropped: the checks below expect an empty title and a
  // hidden title label, while the visible text is the separate label.
  auto status = fromInterfaceFile<ButtonShowStatus>("ButtonShowStatus", R"(isBorderButton="YES" title="Ignored")");
  ASSERT_TRUE(status);
  status->label->setText("All certificates");
  // The zero height is not applied, since sized is false. The button arrives at 35 by itself, and
  // the corner radius of 17.5 is half of that, which rounds the ends fully.
  host.screen->host(status, {20, 100, 300, 0}, /*sized=*/false);
  NSLayoutConstraint::activate({status->widthAnchor().constraintEqualToConstant(300)});
  host.layout();
  EXPECT_EQ(status->frame().size.height, 35);
  EXPECT_EQ(status->layer()->cornerRadius(), 17.5);
  EXPECT_EQ(status->title(UIControlStateNormal), "") << "a title never shows";
  EXPECT_TRUE(status->titleLabel()->isHidden());
  EXPECT_EQ(band(*status), enableGradientColors());
  EXPECT_EQ(status->label->textColor(), mainBackgroundColor());
  EXPECT_EQ(status->rightImage->image(), editionImage("right-chevron-enable"));
  EXPECT_EQ(status->rightImage->frame().size, (CGSize{20, 20}));
  EXPECT_EQ(status->layer()->borderColor(), enableTextColor().cgColor());

  status->setEnabled(false);
  host.layout();
  EXPECT_EQ(band(*status), disableGradientColors());
  EXPECT_EQ(status->label->textColor(), UIColor::lightGray());
  EXPECT_EQ(status->rightImage->image(), editionImage("right-chevron-disable"));
  EXPECT_EQ(status->rightImage->frame().size, (CGSize{20, 20})) << "the same chevron place";
  EXPECT_EQ(status->layer()->borderColor(), disableTextColor().cgColor());

  // The border must change back as well, so its colour has to follow the state each time and not
  // just once at creation.
  status->setEnabled(true);
  host.layout();
  EXPECT_EQ(status->layer()->borderColor(), enableTextColor().cgColor());

  // Written as fields, so the test asks for the pass itself. With isContinue off the right image
  // grows from 20 to 30 points and becomes a template; that is a different image object, so the
  // underlying cgImage is compared.
  status->isContinue = false;
  status->right_image_enable = editionImage("sort-enable");
  status->setNeedsLayout();
  host.layout();
  EXPECT_EQ(status->rightImage->frame().size, (CGSize{30, 30}));
  EXPECT_EQ(status->rightImage->image()->cgImage(), editionImage("sort-enable")->cgImage());
  EXPECT_EQ(status->rightImage->image()->renderingMode(), UIImageRenderingMode::alwaysTemplate);
}

TEST(StatusButtonTest, AHiddenColumnTakesNoRoom) {
  HostedHarness host;
  auto status = UIView::make<ButtonShowStatus>();
  status->label->setText("Reports");
  host.screen->host(status, {20, 100, 300, 0}, /*sized=*/false);
  NSLayoutConstraint::activate({status->widthAnchor().constraintEqualToConstant(300)});
  host.layout();
  // The conversion gives the label's position inside the button, whatever view directly holds the
  // label.
  auto titleX = [&] { return status->label->convertRectTo(status->label->bounds(), status.get()).minX(); };
  // 10 points of inset plus 35 for the left column.
  EXPECT_EQ(titleX(), 10 + 35);
  status->isNoneLeftImg = true;
  status->isNoneRightImg = true;
  status->setNeedsLayout();
  host.layout();
  EXPECT_TRUE(status->leftView->isHidden() && status->leftImage->isHidden());
  EXPECT_EQ(titleX(), 10) << "10 points in";
  // With both columns hidden the label runs from 10 to 290, leaving the same inset at each end:
  // 300 - 10 - 10 = 280.
  EXPECT_EQ(status->label->frame().size.width, 280);
}

TEST(EntryRowTest, TheMRZRowWrapsItsValueBetweenTheMiddleAndTheChevron) {
  HostedHarness host;
  auto row = UIView::make<VexaMRZButton>();
  row->leftLabel->setText("Date of expiry");
  row->rightLabel->setText("A long value that wraps over several lines of the row");
  host.screen->host(row, {0, 100, 300, 80});
  host.layout();
  // The title takes the left half, 300 / 2 = 150. The chevron ends 10 points before the right
  // edge, 300 - 10 - 25 = 265, and is centred at (80 - 25) / 2 = 27.5. The value fills what lies
  // between, 265 - 150 = 115.
  EXPECT_EQ(row->leftLabel->frame(), (CGRect{0, 0, 150, 80}));
  EXPECT_EQ(row->img->frame(), (CGRect{265, 27.5, 25, 25}));
  EXPECT_EQ(row->img->image(), UIImage::named("right-chevron-enable"));
  EXPECT_EQ(row->rightLabel->frame(), (CGRect{150, 0, 115, 80}));
  // Zero lines means no limit, which lets a long value wrap.
  EXPECT_EQ(row->rightLabel->numberOfLines(), 0);
  EXPECT_EQ(row->bottomLine->frame(), (CGRect{0, 79, 300, 1}));
}

TEST(EntryRowTest, ThePlaceFieldNeverShowsItsArrow) {
  HostedHarness host;
  auto place = fromInterfaceFile<PlaceButton>("PlaceButton");
  ASSERT_TRUE(place);
  place->label->setText("Quận 1, Hồ Chí Minh");
  host.screen->host(place, {20, 100, 300, 50});
  host.layout();
  // The arrow has its image but stays hidden, and it takes no room: the label below spans the full
  // 300 points.
  EXPECT_EQ(place->rightImage->image(), editionImage("dropdown"));
  EXPECT_TRUE(place->rightImage->isHidden());
  EXPECT_EQ(place->label->frame(), (CGRect{0, 0, 300, 50}));
  EXPECT_EQ(place->layer()->borderColor(), enableTextColor().cgColor());
  EXPECT_EQ(place->backgroundColor(), mainBackgroundColor());
  host.layout();
  EXPECT_TRUE(place->rightImage->isHidden());
}

TEST(StatusLabelTest, InvertedColoursInsideTenPoints) {
  HostedHarness host;
  // A fixed text size makes the expected content size independent of fonts: 50 + 2 * 10 = 70 wide
  // and 17 + 2 * 10 = 37 high.
  measureEveryTextAs({50, 17});
  auto label = fromInterfaceFile<UILabel_Button_Status>("UILabel_Button_Status", R"(text="Active")");
  ASSERT_TRUE(label);
  EXPECT_EQ(label->intrinsicContentSize(), (CGSize{70, 37}));
  host.screen->host(label);
  host.layout();
  EXPECT_EQ(label->textColor(), mainBackgroundColor());
  EXPECT_EQ(label->backgroundColor(), enableTextColor());
  EXPECT_EQ(label->numberOfLines(), 0);
}

TEST(SettingsRowTest, StateColoursTouchSpringAndTheDisabledLook) {
  HostedHarness host;
  // The two actions name the row as both source and destination, so touches on it call its own
  // handlers. The helper also fails the test if the text holds a name that nothing knows.
  auto root = viewFromInterfaceText(R"(
      <object class="UIView" id="root" frame="0 0 375 300">
        <object class="UIButtonContinue_Setting" id="row"/>
        <constraint firstItem="row" firstAttribute="top" secondItem="root" constant="100"/>
        <constraint firstItem="row" firstAttribute="leading" secondItem="root"/>
        <constraint firstItem="row" firstAttribute="width" constant="320"/>
        <constraint firstItem="row" firstAttribute="height" constant="44"/>
      </object>
      <action source="row" event="touchDown" destination="row" selector="handleTouchDown"/>
      <action source="row" event="touchUpInside" destination="row" selector="handleTouchUp"/>)");
  ASSERT_TRUE(root);
  host.screen->host(root, {0, 0, 375, 300});
  auto row = firstOf<UIButtonContinue_Setting>(root);
  ASSERT_TRUE(row);
  row->label->setText("Change PIN");
  row->defaultBackgroundColor = UIColor::white();
  host.layout();
  EXPECT_EQ(row->label->frame(), (CGRect{0, 0, 320, 44}));
  // The chevron sits at 320 - 10 - 20 = 290 and (44 - 20) / 2 = 12. The label spans the whole row,
  // so the chevron lies over its right end.
  EXPECT_EQ(row->imageViewForward->frame(), (CGRect{290, 12, 20, 20}));
  EXPECT_EQ(row->separator->frame(), (CGRect{0, 43, 320, 1}));
  EXPECT_TRUE(row->titleLabel()->isHidden());

  row->setHighlighted(true);
  EXPECT_EQ(row->backgroundColor(), highlightColor());
  // There are two ways back from the highlight. Ending it here gives mainBackgroundColor(), while
  // a touch up springs to the row's defaultBackgroundColor, set to white above.
  row->setHighlighted(false);
  EXPECT_EQ(row->backgroundColor(), mainBackgroundColor());
  row->setSelected(true);
  EXPECT_EQ(row->backgroundColor(), highlightColor());
  row->setSelected(false);

  host.harness.driver().touchDown(middleInWindow(*row));
  EXPECT_EQ(row->backgroundColor(), highlightColor());
  host.harness.driver().touchUp(middleInWindow(*row));
  // The return is animated, so the clock must move before the final colour can be read.
  host.harness.advance(0.5);
  EXPECT_EQ(row->backgroundColor(), UIColor::white()) << "the spring back to the default";

  row->setEnabled(false);
  host.layout();
  host.layout();
  EXPECT_EQ(band(*row), backgroundFlatColors());
  EXPECT_EQ(row->label->textColor(), disableTextColor());
  EXPECT_EQ(row->imageViewForward->image(), editionImage("right-chevron-disable"));
}

TEST(SettingsRowTest, AnImageIsDrawnAfterTheTitle) {
  HostedHarness host;
  auto row = UIView::make<UIButtonContinue_Setting>();
  row->setTitle("Help", UIControlStateNormal);
  row->setImage(editionImage("report_other"), UIControlStateNormal);
  host.screen->host(row, {0, 100, 320, 44});
  host.layout();
  const CGRect image = row->imageView()->frame(), title = row->titleLabel()->frame();
  // UIKit puts a button's image before its title by default; this row reverses that, with the
  // title starting 10 points in.
  EXPECT_EQ(title.minX(), 10) << "the title from the content's start";
  EXPECT_NEAR(image.minX(), title.maxX(), 0.5) << "the image right after it";
}

TEST(SettingsRowTest, TheSwitchRowOwnsItsPartsWithoutPlacingThem) {
  HostedHarness host;
  auto row = fromInterfaceFile<UIButton_Switch_Setting>("UIButton_Switch_Setting", R"(title="Approve later")");
  ASSERT_TRUE(row);
  host.screen->host(row, {0, 100, 320, 44});
  host.layout();
  // Both parts exist as members but hang in no view tree, so hosting and laying out the row does
  // not show them.
  EXPECT_FALSE(row->labelAnimation->superview());
  EXPECT_FALSE(row->uiCustomSwitch->superview());
  EXPECT_TRUE(row->layer()->masksToBounds());
  auto gradient = std::dynamic_pointer_cast<CAGradientLayer>(row->layer());
  EXPECT_EQ(gradient->colors(), backgroundFadeColors());
  EXPECT_EQ(gradient->locations(), (std::vector<float>{0, 0.3f, 0.5f, 0.7f, 1}));
  row->setEnabled(false);
  host.layout();
  EXPECT_EQ(gradient->colors(), backgroundFlatColors());
  // Disabling swaps the colours and leaves the stops alone; they stay symmetric around 0.5.
  EXPECT_EQ(gradient->locations(), (std::vector<float>{0, 0.3f, 0.5f, 0.7f, 1}));
  row->setSelected(true);
  EXPECT_EQ(row->backgroundColor(), highlightColor());
  // Called directly because the file wires no actions here. The row is still disabled and
  // selected, and the spring ends at the default background all the same.
  row->handleTouchUp();
  host.harness.advance(0.5);
  EXPECT_EQ(row->backgroundColor(), row->defaultBackgroundColor);
}

TEST(LangButtonTest, ATitleNeverShows) {
  HostedHarness host;
  auto button = fromInterfaceFile<LangButton>("LangButton", R"(title="EN")");
  ASSERT_TRUE(button);
  host.screen->host(button, {20, 100, 60, 30});
  host.layout();
  EXPECT_TRUE(button->titleLabel()->isHidden());
  // A title set after the first pass could bring the title label back, so it has to be hidden
  // again.
  button->setTitle("VI", UIControlStateNormal);
  host.layout();
  EXPECT_TRUE(button->titleLabel()->isHidden());
  EXPECT_FALSE(UITestDriver::isVisible(*button->titleLabel()));
  EXPECT_EQ(button->layer()->cornerRadius(), 5);
  EXPECT_EQ(band(*button), backgroundFadeColors());
  button->setHighlighted(true);
  EXPECT_EQ(button->backgroundColor(), highlightColor());
}

}  // namespace
