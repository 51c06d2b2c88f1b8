/*
 * Checks buttons that open a list, switch an inbox tab or start a fingerprint prompt, by reading
 * their colours, icons and frames in a hosted screen. The tests set a state, run a layout and then
 * compare, because most of the look is applied during layout; the highlight and selection
 * backgrounds are read at once. States are also switched back, to show that the earlier look
 * returns. The last test builds its own harness for each kind of device, since the idiom is part
 * of the device it starts with.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/OpenerButtons.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Gives an empty list when the view's layer is not a gradient, so a comparison with the expected
// colours fails instead of reading a null pointer.
std::vector<CGColor> band(const UIView& view) {
  auto gradient = std::dynamic_pointer_cast<CAGradientLayer>(view.layer());
  return gradient ? gradient->colors() : std::vector<CGColor>{};
}

TEST(DropDownOpenerTest, ADisabledFieldTurnsBorderTextAndArrowToTheDisabledColour) {
  HostedHarness host;
  auto field = UIView::make<ButtonShowDropdown>();
  field->label->setText("Ho Chi Minh City");
  host.screen->host(field, {20, 100, 300, 40});
  host.layout();
  EXPECT_EQ(field->rightImage->image(), editionImage("dropdown"));
  // The label takes 270 of the 300 points; the arrow ends at 290, 10 points short of the right
  // edge.
  EXPECT_EQ(field->label->frame(), (CGRect{0, 0, 270, 40}));
  EXPECT_EQ(field->rightImage->frame().maxX(), 290);
  // Disabled comes first, so the second round proves that the enabled colours are restored and not
  // merely left over from the start.
  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    field->setEnabled(enabled);
    host.layout();
    const UIColor& color = enabled ? enableTextColor() : disableTextColor();
    EXPECT_EQ(field->layer()->borderColor(), color.cgColor());
    EXPECT_EQ(field->label->textColor(), color);
    // The label keeps a colour of its own beside the text colour, and the two have to change
    // together.
    EXPECT_EQ(field->label->color, color);
    EXPECT_EQ(field->rightImage->tintColor(), color);
    EXPECT_EQ(field->backgroundColor(), UIColor::white());
    EXPECT_EQ(field->layer()->cornerRadius(), 5);
  }
}

TEST(DropDownOpenerTest, TheBandOpenerShowsOnlyTheIconsItWasGiven) {
  HostedHarness host;
  auto opener = fromInterfaceFile<UIButtonOpenDropdown>("UIButtonOpenDropdown");
  ASSERT_TRUE(opener);
  opener->label->setText("Signing profile");
  host.screen->host(opener, {20, 100, 300, 40});
  host.layout();
  EXPECT_EQ(opener->rightImage->image(), nullptr) << "the screen gave no icon";
  EXPECT_EQ(band(*opener), enabledBandColors());
  // The space for the icon is kept even without an image: 300 - 10 - 25 = 265 across and (40 - 25)
  // / 2 = 7.5 down. The title ends where that space begins.
  EXPECT_EQ(opener->rightImage->frame(), (CGRect{265, 7.5, 25, 25}));
  EXPECT_EQ(opener->label->frame().maxX(), 265);

  // Handed over after the first layout, so this also covers a screen that supplies its icons late.
  opener->right_enable_img = editionImage("sort-enable");
  opener->right_disable_img = editionImage("sort-disable");
  opener->setEnabled(false);
  host.layout();
  EXPECT_EQ(opener->rightImage->image(), editionImage("sort-disable"));
  EXPECT_EQ(band(*opener), disabledBandColors());
  EXPECT_EQ(opener->label->textColor(), disableTextColor());
  opener->setEnabled(true);
  host.layout();
  EXPECT_EQ(opener->rightImage->image(), editionImage("sort-enable"));

  opener->setHighlighted(true);
  // Checked without a layout pass, so the setter itself must change the background.
  EXPECT_EQ(opener->backgroundColor(), highlightColor());
  opener->setHighlighted(false);
  opener->setSelected(true);
  EXPECT_EQ(opener->backgroundColor(), highlightColor());
  // With neither highlight nor selection left, the background returns to the brand colour.
  opener->setSelected(false);
  EXPECT_EQ(opener->backgroundColor(), mainBackgroundColor());
}

TEST(InboxTabTest, TheBackgroundTellsTheTabItsState) {
  HostedHarness host;
  auto tab = fromInterfaceFile<InboxButton>("InboxButton");
  ASSERT_TRUE(tab);
  tab->label_center->setText("Pending");
  tab->img_selected = editionImage("timelapse-enable");
  tab->img_unselected = editionImage("timelapse-disable");
  host.screen->host(tab, {20, 100, 120, 70});
  host.layout();
  EXPECT_EQ(tab->number_transaction->text(), "0") << "the badge reads 0 until the screen counts";

  struct Case {
    UIColor background;
    UIColor title;
    std::shared_ptr<UIImage> icon;
  };
  // The title reads on either: the bar colour is near white, as the brand's background is.
  const Case cases[] = {{navBarColor(), enableTextColor(), tab->img_unselected},
                        {mainBackgroundColor(), enableTextColor(), tab->img_selected},
                        {UIColor::red(), enableTextColor(), tab->img_selected},  // another colour keeps the look
                        {navBarColor(), enableTextColor(), tab->img_unselected}};
  // The order of the cases matters. Red comes straight after the selected look and must keep it,
  // and the last case then shows that the bar colour still switches the tab back.
  for (const auto& c : cases) {
    tab->setBackgroundColor(c.background);
    // The state is worked out from the background during layout, so a pass is requested after the
    // colour changes.
    tab->setNeedsLayout();
    host.layout();
    EXPECT_EQ(tab->label_center->textColor(), c.title);
    auto shown = tab->image_center->image();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->renderingMode(), UIImageRenderingMode::alwaysTemplate) << "the tint paints it";
    // Compares the underlying bitmaps, because the template version shown may be a different image
    // object from the one assigned to the tab.
    EXPECT_EQ(shown->cgImage(), c.icon->cgImage());
  }
  // The icon 30 points square, 15 from the top, the title resting on it, the badge on its
  // top-right corner.
  const CGRect icon = tab->image_center->frame();
  // Centred across: (120 - 30) / 2 = 45. The icon ends at 45 downwards as well, which leaves the
  // title the 25 points to the bottom at 70.
  EXPECT_EQ(icon, (CGRect{45, 15, 30, 30}));
  EXPECT_EQ(tab->label_center->frame().minY(), icon.maxY());
  EXPECT_EQ(tab->label_center->frame().maxY(), 70);
  // The badge is centred on the corner at (75, 15), so it overlaps the icon by a quarter of its
  // area.
  EXPECT_EQ(tab->number_view->center(), (CGPoint{icon.maxX(), icon.minY()}));
  EXPECT_EQ(tab->label_center->font(), appFont(AppFontKind::medium, 10));

  tab->setEnabled(false);
  host.layout();
  // The gradient keeps five stops, all of one colour, so the disabled tab looks flat.
  EXPECT_EQ(band(*tab), std::vector<CGColor>(5, UIColor::darkGray().cgColor()));
}

TEST(TouchToPinTest, ACircleOfFortyOnAPhone) {
  HostedHarness host;
  auto pin = UIView::make<TouchToPin>();
  // Hosted without a size, so the 40 points checked next come from the button itself.
  host.screen->host(pin, {20, 100, 0, 0}, /*sized=*/false);
  host.layout();
  EXPECT_EQ(pin->frame().size, (CGSize{40, 40}));
  // Half of the side, which turns the square into a circle; on the pad the same relation gives 40
  // for 80.
  EXPECT_EQ(pin->layer()->cornerRadius(), 20);
  EXPECT_EQ(pin->layer()->borderWidth(), 2);
  EXPECT_EQ(pin->layer()->borderColor(), enableTextColor().cgColor());
  auto icon = pin->image(UIControlStateNormal);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->renderingMode(), UIImageRenderingMode::alwaysTemplate);
  EXPECT_EQ(pin->imageView()->tintColor(), enableTextColor());
  // Insets of 8 on each side leave the icon 24 of the 40 points.
  EXPECT_EQ(pin->imageEdgeInsets(), (UIEdgeInsets{8, 8, 8, 8}));
}

TEST(TouchToPinTest, EightyOnAPadAndNoSizeOfItsOwnElsewhere) {
  for (auto idiom : {UIUserInterfaceIdiom::pad, UIUserInterfaceIdiom::other}) {
    auto device = AppHarness::defaultDevice();
    // Has to be set before the harness starts with this device. The loop takes a new copy for each
    // idiom.
    device.idiom = idiom;
    AppHarness harness(AppHarness::Options{device, /*startService=*/false});
    auto screen = UIViewController::make<HostScreen>();
    harness.show(screen);
    auto pin = UIView::make<TouchToPin>();
    screen->host(pin, {20, 100, 0, 0}, /*sized=*/false);
    harness.driver().runUntilIdle();
    if (idiom == UIUserInterfaceIdiom::pad) {
      EXPECT_EQ(pin->frame().size, (CGSize{80, 80}));
      EXPECT_EQ(pin->layer()->cornerRadius(), 40);
    } else {
      // Looks at the constraints and not the frame, since without a size of its own the button's
      // frame says little.
      EXPECT_TRUE(pin->constraints().empty()) << "no size constraint";
    }
  }
}

}  // namespace
