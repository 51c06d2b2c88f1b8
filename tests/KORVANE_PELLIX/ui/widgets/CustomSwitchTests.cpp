/*
 * Drives the custom switch through direct changes, simulated touches and advancing time, checking
 * geometry, colours and the number of change events. A fixture puts one switch on a screen and
 * counts events, so a test compares the count before and after a step. A touch changes the state
 * at once, but its event arrives when the thumb's spring ends, and layout leaves the thumb alone
 * until then. Rebuilding the look must not count as a change.
 */
#include "KORVANE_PELLIX/ui/widgets/CustomSwitch.h"

#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

/// A 51 × 31 switch on a screen, counting its value-changed events from its creation on.
struct SwitchFixture {
  // Members are built in this order and destroyed in reverse, so the harness exists before the
  // switch and outlives it.
  HostedHarness hosted;
  std::shared_ptr<CustomSwitch> control = UIView::make<CustomSwitch>(CGRect{20, 100, 51, 31});
  std::shared_ptr<int> events = std::make_shared<int>(0);

  SwitchFixture() {
    // The action shares ownership of the counter, so it stays valid for as long as the switch
    // keeps the action.
    control->addAction([count = events](UIControl&) { ++*count; }, UIControlEventValueChanged);
    hosted.screen->view()->addSubview(control);
    hosted.layout();
  }
  UITestDriver& driver() { return hosted.harness.driver(); }
  CGRect thumb() const { return control->thumbView->frame(); }
  /// The non-animated change a reused row makes: one event.
  void show(bool on) {
    // The state is set first because the appearance is then drawn from it.
    control->isOn = on;
    control->updateStateAppearance();
    control->finishToggleAnimation();
  }
};

TEST(CustomSwitchTest, TheThumbStandsOutOfTheTrackAndSitsAtEitherEnd) {
  SwitchFixture f;
  EXPECT_TRUE(f.control->isOn);
  // The side is 31 + 10 = 41, the y is (31 - 41) / 2 = -5, and the x when on is 51 - 41 = 10.
  EXPECT_EQ(f.thumb(), (CGRect{10, -5, 41, 41})) << "as tall as the track plus 10, centred";
  EXPECT_EQ(f.control->onPoint, (CGPoint{10, -5}));
  EXPECT_EQ(f.control->offPoint, (CGPoint{0, -5}));
  // The radius is a fraction of the height, here one half: 31 × 0.5 = 15.5, and 41 × 0.5 = 20.5
  // for the thumb.
  EXPECT_EQ(f.control->layer()->cornerRadius(), 15.5);
  EXPECT_EQ(f.control->thumbView->layer()->cornerRadius(), 20.5);
  EXPECT_FALSE(f.control->clipsToBounds());
  EXPECT_EQ(f.control->backgroundColor(), enableTextColor());

  f.show(false);
  EXPECT_EQ(f.thumb(), (CGRect{0, -5, 41, 41}));
  EXPECT_EQ(f.control->backgroundColor(), mainBackgroundColor());
  EXPECT_EQ(f.control->thumbView->backgroundColor(), UIColor::white());
  EXPECT_EQ(*f.events, 1);

  // A fraction from 0 to 0.5 is kept; one above that range or below zero becomes 0.5.
  const std::pair<CGFloat, CGFloat> fractions[] = {{0.8, 0.5}, {-1, 0.5}, {0, 0}, {0.3, 0.3}};
  for (auto [given, kept] : fractions) {
    f.control->setCornerRadius(given);
    f.control->setThumbCornerRadius(given);
    EXPECT_EQ(f.control->cornerRadius(), kept) << given;
    EXPECT_EQ(f.control->thumbCornerRadius(), kept) << given;
  }

  auto fromFile = fromInterfaceFile<CustomSwitch>("CustomSwitch", R"(frame="0 0 51 31" cornerRadius="0.8" isOn="NO")");
  ASSERT_TRUE(fromFile);
  EXPECT_EQ(fromFile->cornerRadius(), 0.5);
  EXPECT_FALSE(fromFile->isOn);
  EXPECT_EQ(fromFile->thumbView->superview(), fromFile);
}

TEST(CustomSwitchTest, ATouchTogglesAtOnceAndTheEventFollowsTheSpring) {
  SwitchFixture f;
  // This change already counts one event, so the touch's own event is the second.
  f.show(false);
  ASSERT_TRUE(f.driver().tap(f.control));
  EXPECT_TRUE(f.control->isOn) << "toggled as the touch began";
  EXPECT_TRUE(f.control->isAnimating);
  EXPECT_EQ(f.thumb().origin.x, 10);
  EXPECT_TRUE(f.control->thumbView->layer()->animation("position"));
  EXPECT_EQ(*f.events, 1);

  // A layout pass while the spring runs leaves the geometry alone, even for a wider switch.
  f.control->setFrame({20, 100, 61, 31});
  f.hosted.layout();
  EXPECT_EQ(f.thumb().origin.x, 10);

  // The two steps, 0.29 and then 0.31 in total, close in on a spring of about 0.3 seconds from
  // both sides.
  f.driver().advance(0.29);
  EXPECT_EQ(*f.events, 1);
  f.driver().advance(0.02);
  EXPECT_EQ(*f.events, 2);
  EXPECT_FALSE(f.control->isAnimating);
  f.control->setNeedsLayout();
  f.hosted.layout();
  // The wider switch puts the thumb at 61 - 41 = 20, a place it could take only after the spring.
  EXPECT_EQ(f.thumb().origin.x, 20) << "laid out again once the spring ended";
}

TEST(CustomSwitchTest, RebuildingTheLookReportsNoChangeButEveryToggleReportsOne) {
  SwitchFixture f;
  f.control->setOnTintColor(UIColor::green());
  // Setting the same colour again, and the off colour to itself below, covers assignments that
  // alter nothing.
  f.control->setOnTintColor(UIColor::green());
  f.control->setOffTintColor(f.control->offTintColor());
  f.control->setThumbTintOnColor(UIColor::red());
  f.control->setThumbTintOffColor(UIColor::gray());
  f.control->setAreLabelsShown(true);
  f.control->rebuildSubviews();
  // A full second passes so that a delayed event would have shown itself before the count is read.
  f.driver().advance(1);
  EXPECT_EQ(*f.events, 0);
  EXPECT_EQ(f.control->backgroundColor(), UIColor::green());
  EXPECT_EQ(f.control->thumbView->backgroundColor(), UIColor::red());

  f.control->animate(false);
  f.driver().advance(0.3);
  EXPECT_EQ(*f.events, 1);
  f.show(true);
  EXPECT_EQ(*f.events, 2);
}

TEST(CustomSwitchTest, LabelsLieUnderTheThumbAndImagesNeedBoth) {
  SwitchFixture f;
  f.control->setAreLabelsShown(true);
  f.hosted.layout();
  EXPECT_EQ(f.control->labelOn->text(), "On");
  EXPECT_EQ(f.control->labelOff->text(), "Off");
  EXPECT_EQ(f.control->labelOn->frame(), (CGRect{0, 0, 25.5, 31}));
  EXPECT_EQ(f.control->labelOff->frame(), (CGRect{25.5, 0, 25.5, 31}));
  // Subviews are listed from back to front, so both labels come before the thumb and are covered
  // by it.
  auto& order = f.control->subviews();
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(order[0], f.control->labelOff);
  EXPECT_EQ(order[1], f.control->labelOn);
  EXPECT_EQ(order[2], f.control->thumbView);

  auto image = UIImage::named("checked-enable");
  ASSERT_TRUE(image);
  f.control->setOnImage(image);
  EXPECT_EQ(f.control->onImageView->frame().size, (CGSize{0, 0})) << "only one image: left alone";
  f.control->setOffImage(image);
  // The image takes 0.7 of the thumb's side: 41 × 0.7 = 28.7.
  EXPECT_NEAR(f.control->onImageView->frame().width(), 28.7, 1e-9);
  // The centre is the thumb's: 10 + 41 / 2 = 30.5 across and 31 / 2 = 15.5 down.
  EXPECT_EQ(f.control->onImageView->center(), (CGPoint{30.5, 15.5})) << "on the thumb when on";
  EXPECT_EQ(f.control->onImageView->alpha(), 1);
  EXPECT_EQ(f.control->offImageView->alpha(), 0);
  f.show(false);
  EXPECT_EQ(f.control->onImageView->center().x, 51) << "slid to the right edge";
  EXPECT_EQ(f.control->offImageView->center().x, 20.5);
}

}  // namespace
