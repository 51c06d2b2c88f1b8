/*
 * Checks the looks of the outcome card, the result icon and the dialog pieces once they are loaded
 * or built, placed on a hosted screen and laid out. Cards and icons come from interface files and
 * are picked out of the loaded objects by type, while the dialog pieces are made directly. Several
 * tests then change a property and lay out again, which separates the looks a control restores on
 * each pass from those it leaves to the screen.
 */
#include "KORVANE_PELLIX/ui/infrastructure/AlertActionButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/AlertTitle.h"
#include "KORVANE_PELLIX/ui/infrastructure/AlertView.h"
#include "KORVANE_PELLIX/ui/infrastructure/ResultAlertView.h"
#include "KORVANE_PELLIX/ui/infrastructure/image_result.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "tests/KORVANE_PELLIX/ui/infrastructure/InfrastructureTestSupport.h"

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINib.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Returns the first object, in load order, that is a T or derives from it, or null when there is
// none; callers assert the result before using it.
template <class T>
std::shared_ptr<T> firstOf(const std::vector<std::shared_ptr<UIResponder>>& objects) {
  for (const auto& object : objects)
    if (auto typed = std::dynamic_pointer_cast<T>(object)) return typed;
  return nullptr;
}

TEST(AlertViewsTest, AnOutcomeCardFromItsInterfaceFileShowsTheFailureLookBeforeAnyState) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  auto nib = UINib::make("ResultAlertView");
  ASSERT_TRUE(nib);
  auto card = firstOf<ResultAlertView>(nib->instantiate(nullptr));
  ASSERT_TRUE(card);
  host->view()->addSubview(card);
  // Each replacement swaps one character for one space, so the text stays 400 long and splits into
  // words of 100, 149 and 149 characters that offer places to wrap.
  card->messageLabel.lock()->setText(std::string(400, 'w').replace(100, 1, " ").replace(250, 1, " "));
  harness.driver().layout();
  EXPECT_EQ(card->tag(), ResultAlertView::kTag);
  EXPECT_EQ(card->tag(), 130300);
  // Nothing has set a state yet, so failure is the default and the picture below must agree with
  // it.
  EXPECT_EQ(card->state, VEXAFaceResult::failure);
  EXPECT_EQ(card->layer()->cornerRadius(), 15);
  auto image = card->centerImage.lock();
  ASSERT_TRUE(image && image->image());
  EXPECT_EQ(image->image()->name(), "scan-failure");
  EXPECT_EQ(image->contentMode(), UIViewContentMode::scaleAspectFit);
  for (auto label : {card->titleLabel.lock(), card->messageLabel.lock()}) {
    ASSERT_TRUE(label);
    EXPECT_EQ(label->textColor(), UIColor::black());
    EXPECT_EQ(label->textAlignment(), NSTextAlignment::center);
  }
  EXPECT_EQ(card->titleLabel.lock()->numberOfLines(), 1);
  // Zero means no limit on lines, which lets the message grow in height while the title stays on
  // one.
  EXPECT_EQ(card->messageLabel.lock()->numberOfLines(), 0);
  EXPECT_GT(card->messageLabel.lock()->frame().size.height, 30) << "a long message wraps";

  card->state = VEXAFaceResult::success;
  // The picture is refreshed by this call after the state is changed, in the same image view that
  // was read before.
  card->styleCenterImage();
  EXPECT_EQ(image->image()->name(), "scan-success");
}

// The interface text connects no labels or image, so loading must cope with empty outlets and
// still set the tag.
TEST(AlertViewsTest, ACardWithoutItsOutletsStillLoads) {
  AppHarness harness(offlineHarness());
  auto nib = UINib::makeFromText("BareCard", R"(<interface><object class="ResultAlertView" id="card"/></interface>)");
  ASSERT_TRUE(nib);
  auto card = firstOf<ResultAlertView>(nib->instantiate(nullptr));
  ASSERT_TRUE(card);
  EXPECT_EQ(card->tag(), 130300);
}

// The file gives the icon 80 by 80, but the device decides: 40 on a phone with radius 20, and 50
// on a pad with radius 25.
TEST(AlertViewsTest, TheResultIconIsACircleSizedByTheDevice) {
  for (auto [idiom, side] :
       {std::pair{UIUserInterfaceIdiom::phone, 40.0}, std::pair{UIUserInterfaceIdiom::pad, 50.0}}) {
    // The idiom is set before the harness is built from these facts, and each round gets a harness
    // of its own.
    DeviceFacts device = AppHarness::defaultDevice();
    device.idiom = idiom;
    AppHarness harness(offlineHarness(device));
    auto host = showHost(harness);
    auto nib =
        UINib::makeFromText("Icon", R"(<interface><object class="image_result" frame="20 20 80 80"/></interface>)");
    auto icon = firstOf<image_result>(nib->instantiate(nullptr));
    ASSERT_TRUE(icon);
    host->view()->addSubview(icon);
    harness.driver().layout();
    harness.driver().layout();
    EXPECT_EQ(icon->frame().size, (CGSize{side, side}));
    EXPECT_EQ(icon->layer()->cornerRadius(), side / 2);
    EXPECT_EQ(icon->backgroundColor(), enableTextColor());
    // The screen's own image and background stay.
    icon->setImage(UIImage::named("scan-success"));
    icon->setBackgroundColor(UIColor::clear());
    // A pass that styled the icon again would bring back the default background and undo the
    // screen's choice.
    harness.driver().layout();
    EXPECT_EQ(icon->image()->name(), "scan-success");
    EXPECT_EQ(icon->backgroundColor(), UIColor::clear());
  }
}

TEST(AlertViewsTest, DialogButtonsTitlesAndCardsKeepTheirLooksAcrossLayoutPasses) {
  AppHarness harness(offlineHarness());
  auto host = showHost(harness);
  auto button = UIView::make<AlertActionButton>(CGRect{20, 100, 200, 44});
  auto title = UIView::make<AlertTitle>(CGRect{20, 200, 200, 30});
  auto card = UIView::make<AlertView>(CGRect{20, 300, 200, 100});
  for (auto view : std::vector<std::shared_ptr<UIView>>{button, title, card}) host->view()->addSubview(view);
  button->label->setText("Open settings");
  harness.driver().layout();
  EXPECT_EQ(button->label->frame(), button->bounds()) << "the text fills the button";
  // The font here and the title's colour below are deliberately wrong; the next pass must put back
  // the 14-point Roboto and the standard colour.
  button->label->setFont(UIFont::systemFont(30));
  title->setTextColor(UIColor::red());
  button->setNeedsLayout();
  title->setNeedsLayout();
  harness.driver().layout();
  EXPECT_EQ(button->label->font().fontName(), "Roboto-Regular");
  EXPECT_EQ(button->label->font().pointSize(), 14);
  EXPECT_EQ(button->label->textAlignment(), NSTextAlignment::center);
  EXPECT_EQ(button->label->superview(), button);
  EXPECT_EQ(std::count(button->subviews().begin(), button->subviews().end(), button->label), 1) << "placed once";
  EXPECT_EQ(title->font().pointSize(), 17);
  EXPECT_EQ(title->textColor(), enableTextColor());
  EXPECT_EQ(card->backgroundColor(), mainBackgroundColor());
  EXPECT_EQ(card->layer()->cornerRadius(), 10);
  EXPECT_TRUE(card->clipsToBounds());
}

}  // namespace
