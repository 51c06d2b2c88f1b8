/*
 * Checks windows together with what hangs off them: screen metrics, root controller, gesture
 * recognizers, decoding from a coder, touch coordinates and layer transitions. Several tests
 * compare a member function with the free function of the same name, so both routes must give one
 * answer. Time in the transition test comes from the Environment's clock, which moves only when
 * the test advances it.
 */
#include "platform/uikit/UIView.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/quartzcore/CAMediaTimingFunction.h"
#include "platform/uikit/NSCoder.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"

#include <gtest/gtest.h>

namespace {

TEST(UIWindowTest, ForwardsToItsControllerAndReadsTheMainScreen) {
  auto env = Environment::make();
  auto window = UIView::make<UIWindow>();
  EXPECT_EQ(window->frame(), UIScreen::main().bounds());
  EXPECT_EQ(UIWindow::screenScale(), UIScreen::main().scale());
  // The scale is changed before the next view is made, because the view's content scale is
  // expected to come from the screen at creation.
  UIScreen::main().setScale(2);
  EXPECT_EQ(UIWindow::screenScale(), 2);
  EXPECT_EQ(UIView::make()->contentScaleFactor(), 2) << "new layers take the screen's scale";

  EXPECT_EQ(window->rootViewController(), nullptr);
  auto controller = UIViewController::make<UIViewController>();
  window->setRootViewController(controller);
  EXPECT_EQ(window->rootViewController(), controller);
  EXPECT_EQ(window->rootViewController(), rootViewController(*window));
  EXPECT_EQ(window->windowScene(), nullptr);
}

TEST(UIWindowTest, ViewsOwnTheirGestureRecognizersThroughMembers) {
  auto env = Environment::make();
  auto view = UIView::make({0, 0, 10, 10});
  auto tap = UIGestureRecognizer::make<UITapGestureRecognizer>();
  auto second = UIGestureRecognizer::make<UITapGestureRecognizer>();
  view->addGestureRecognizer(tap);
  view->addGestureRecognizer(second);
  // Shared pointers compare by address, so this checks that the same objects come back in the
  // order they were added.
  EXPECT_EQ(view->gestureRecognizers(), (std::vector<std::shared_ptr<UIGestureRecognizer>>{tap, second}));
  EXPECT_EQ(view->gestureRecognizers(), gestureRecognizers(*view));
  view->removeGestureRecognizer(tap);
  EXPECT_EQ(view->gestureRecognizers(), (std::vector<std::shared_ptr<UIGestureRecognizer>>{second}));
}

TEST(UIWindowTest, CoderAttributesLandBeforeASubclassesOwnCoderSetUp) {
  auto env = Environment::make();
  struct Reading : UILabel {
    using UILabel::UILabel;
    // Empty until the coder set-up runs, which tells a hook that never ran from one that read an
    // empty text; the -1 below does the same for the tag.
    std::optional<std::string> seenText;
    int seenTag = -1;
    bool initWithCoder(NSCoder& coder) override {
      // The base call has to come first: text() and tag() are read right after it and must already
      // show the coder's attributes. A failure is passed on before anything is recorded.
      if (!UILabel::initWithCoder(coder)) return false;
      seenText = text();
      seenTag = tag();
      return true;
    }
  };
  // Attributes are given as strings, so the tag "700" has to be converted to the integer 700.
  NSCoder coder(NSCoder::Attributes{{"text", "Xin chào"}, {"tag", "700"}});
  auto label = UIView::makeWithCoder<Reading>(coder);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->seenText, "Xin chào");
  EXPECT_EQ(label->seenTag, 700);
  EXPECT_TRUE(coder.appliedStandardAttributes());
}

TEST(UIWindowTest, TouchesGiveTheirPreviousLocationInAnyView) {
  auto env = Environment::make();
  auto window = UIView::make<UIWindow>({0, 0, 100, 100});
  auto child = UIView::make({10, 20, 50, 50});
  window->addSubview(child);
  // The child's origin is (10, 20) in the window, so the previous point (15, 25) becomes (5, 5)
  // and the current point (30, 40) becomes (20, 20). A null view leaves the point in window
  // coordinates.
  UITouch touch;
  touch.locationInWindow = {30, 40};
  touch.previousLocationInWindow = {15, 25};
  EXPECT_EQ(touch.previousLocation(nullptr), CGPoint(15, 25));
  EXPECT_EQ(touch.previousLocation(child.get()), CGPoint(5, 5));
  EXPECT_EQ(touch.location(child.get()), CGPoint(20, 20));
}

TEST(UIWindowTest, ATransitionFromTheRightIsRecordedOnTheWindowsLayer) {
  // What the screens do before they present: a 0.2 s push from the right on the window.
  auto env = Environment::make();
  auto window = UIView::make<UIWindow>();
  window->makeKeyAndVisible();
  auto transition = CATransition::make();
  transition->setDuration(0.2);
  transition->setType(CATransitionType::push);
  transition->setSubtype(CATransitionSubtype::fromRight);
  transition->setTimingFunction(CAMediaTimingFunction::named(CAMediaTimingFunctionName::easeInEaseOut));
  window->layer()->addAnimation(transition, "transition");
  // The cast back to CATransition is needed to read type and subtype, and it also shows that the
  // stored copy kept its concrete class.
  auto recorded = std::dynamic_pointer_cast<CATransition>(window->layer()->animation("transition"));
  ASSERT_TRUE(recorded);
  EXPECT_NE(recorded, transition) << "the layer keeps its own copy";
  EXPECT_EQ(recorded->type(), CATransitionType::push);
  EXPECT_EQ(recorded->subtype(), CATransitionSubtype::fromRight);
  EXPECT_EQ(recorded->duration(), 0.2);
  transition->setSubtype(CATransitionSubtype::fromLeft);
  EXPECT_EQ(recorded->subtype(), CATransitionSubtype::fromRight) << "later changes to the original do not reach it";
  // The two steps straddle the 0.2 s duration: at 0.19 s the transition is still there, at 0.21 s
  // it has gone. Neither check lands on the exact end, where rounding could decide the result.
  env->clock().advance(0.19);
  EXPECT_TRUE(window->layer()->animation("transition"));
  env->clock().advance(0.02);
  EXPECT_FALSE(window->layer()->animation("transition")) << "gone when it ends";
}

}  // namespace
