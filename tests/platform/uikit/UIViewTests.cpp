/*
 * Exercises how views, cells and controllers are named, registered, built and guarded against use
 * off the main thread. Small subclasses stand in for an application's own classes, and objects
 * come from static make functions or from a registered class's make. Tests set up an Environment
 * before they touch any UI object and hold it in a local, so it outlives what they build. The last
 * two tests cover the two outcomes of an off-main touch: a line on stderr, or the end of the
 * process.
 */
#include "platform/uikit/UIView.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScene.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITestDriver.h"
#include "platform/uikit/UIViewController.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvane::screens {
// An application's classes, declared the way its folders declare them.
class SignatureRow : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
};
class OrderBadge : public UILabel {
 public:
  using UILabel::UILabel;
};
class OrdersController : public UIViewController {
 public:
  // The constructor is public, yet only code holding a UIFactoryKey can call it; make passes the
  // key first and forwards the rest, so make<OrdersController>(20) arrives here with pageSize 20.
  OrdersController(UIFactoryKey key, int pageSize) : UIViewController(key), pageSize(pageSize) {}
  int pageSize;
};
}  // namespace korvane::screens

namespace {

using korvane::screens::OrderBadge;
using korvane::screens::OrdersController;
using korvane::screens::SignatureRow;

// Gives the naming test a template in an unnamed namespace: its own qualifier must be dropped
// while the one inside the angle brackets stays, as in Boxed<korvane::screens::OrderBadge>.
template <class T>
struct Boxed : UIView {
  using UIView::UIView;
};

TEST(UIViewClassTest, ClassNamesComeFromTheTypeUnqualified) {
  auto env = Environment::make();
  const std::pair<std::string, std::string> cases[] = {
      {UIView::make()->className(), "UIView"},
      {UIView::make<UILabel>()->className(), "UILabel"},
      {UIView::make<UIWindow>()->className(), "UIWindow"},
      {UITableViewCell::make<SignatureRow>(UITableViewCellStyle::default_, "row")->className(), "SignatureRow"},
      {UIView::make<OrderBadge>()->className(), "OrderBadge"},
      {UIView::make<Boxed<korvane::screens::OrderBadge>>()->className(), "Boxed<korvane::screens::OrderBadge>"},
      {UIViewController::make<OrdersController>(20)->className(), "OrdersController"},
      {UIViewController::make()->className(), "UIViewController"},
  };
  // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run shows each wrong
  // name.
  for (auto& [name, expected] : cases) EXPECT_EQ(name, expected);
}

TEST(UIViewClassTest, RegisteredClassesTakeTheirNamesFromTheTypeAndTheDriverFindsThemByName) {
  auto env = Environment::make();
  auto& registry = UIClassRegistry::shared();
  // The second template argument is the superclass, and it is recorded by name.
  registry.registerClass<OrderBadge, UILabel>();
  registry.registerClass<SignatureRow, UITableViewCell>();
  ASSERT_TRUE(NSClassFromString("OrderBadge"));
  EXPECT_EQ(NSClassFromString("OrderBadge")->superclass, "UILabel");
  // SignatureRow was registered directly under UITableViewCell, so a true answer means the
  // registry walks up more than one link to reach UIView.
  EXPECT_TRUE(registry.isSubclass("SignatureRow", "UIView"));
  auto made = NSClassFromString("OrderBadge")->make();
  // The dynamic cast proves that the factory built a real OrderBadge and not just its superclass.
  // ASSERT leaves the test on failure, which is what makes the static cast further down valid.
  ASSERT_TRUE(std::dynamic_pointer_cast<OrderBadge>(made));

  auto scene = std::make_shared<UIWindowScene>();
  auto window = scene->makeWindow();
  window->makeKeyAndVisible();
  auto badge = std::static_pointer_cast<OrderBadge>(made);
  badge->setText("3");
  badge->setFrame({10, 10, 40, 20});
  window->addSubview(badge);
  auto plain = UIView::make<UILabel>(CGRect{10, 40, 40, 20});
  plain->setText("4");
  window->addSubview(plain);
  UITestDriver driver(window);
  driver.layout();
  UITestDriver::Query byName;
  byName.className = "OrderBadge";
  // Comparing whole vectors checks identity as well as count: the plain label in the same window
  // must not match the subclass name.
  EXPECT_EQ(driver.findAll(byName), (std::vector<std::shared_ptr<UIView>>{badge}));
  byName.className = "UILabel";
  EXPECT_EQ(driver.findAll(byName).size(), 2u) << "a registered subclass is found as its superclass";
}

TEST(UIViewClassTest, ViewsAndControllersAreMadeOnlyByTheirFactories) {
  // What `std::make_shared<UILabel>()` needs: none of these may be reachable outside the factory.
  EXPECT_FALSE(std::is_default_constructible_v<UIView>);
  EXPECT_FALSE(std::is_default_constructible_v<UILabel>);
  EXPECT_FALSE(std::is_default_constructible_v<SignatureRow>);
  // The extra parentheses keep the commas between template arguments from splitting the macro's
  // argument.
  EXPECT_FALSE((std::is_constructible_v<UITableViewCell, UITableViewCellStyle, std::string>));
  EXPECT_FALSE(std::is_default_constructible_v<UIViewController>);
  // An int alone is not enough, because the public constructor wants the key first.
  EXPECT_FALSE((std::is_constructible_v<OrdersController, int>));
  // The other checks depend on this one: if anyone could create a key, constructors that take it
  // would be open to every caller.
  EXPECT_FALSE(std::is_default_constructible_v<UIFactoryKey>);

  auto env = Environment::make();
  auto controller = UIViewController::make<OrdersController>(50);
  EXPECT_EQ(controller->pageSize, 50);
  auto cell = UITableViewCell::make<SignatureRow>(UITableViewCellStyle::subtitle, "sig");
  EXPECT_EQ(cell->style(), UITableViewCellStyle::subtitle);
  EXPECT_EQ(cell->reuseIdentifier(), "sig");
  EXPECT_TRUE(cell->layer()) << "the factory ran the initialiser sequence";
}

TEST(UIViewClassTest, OffTheMainThreadEachMutationIsReported) {
  auto env = Environment::make();
  // Turns a violation into a report, so that one test can go through the whole table; with the
  // fatal setting the first touch would end the process.
  env->setOffMainFatal(false);
  auto view = UIView::make({0, 0, 10, 10});
  auto label = UIView::make<UILabel>();
  auto controller = UIViewController::make();
  // Each action is paired with the name its report must carry. That is the function doing the
  // check, which may differ from the one called: addSubview is reported as UIView.insertSubviewAt.
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] {
         view->setFrame({0, 0, 20, 20});
       },
       "UIView.setFrame"},
      {[&] { view->addSubview(label); }, "UIView.insertSubviewAt"},
      {[&] { view->setNeedsLayout(); }, "UIView.setNeedsLayout"},
      {[&] { view->setHidden(true); }, "UIView.setHidden"},
      {[&] { view->layer()->setOpacity(0.5f); }, "CALayer.setOpacity"},
      {[&] { view->layer()->setCornerRadius(4); }, "CALayer.setCornerRadius"},
      {[&] { controller->setTitle("Orders"); }, "UIViewController.setTitle"},
      {[&] { UIView::make(); }, "UIView.make"},
  };
  for (auto& [touch, what] : cases) {
    testing::internal::CaptureStderr();
    // The closures capture locals by reference and the output is read straight afterwards, so this
    // relies on sync returning only once the closure has run.
    DispatchQueue::global().sync(touch);
    std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("Main Thread Checker: UI API called on a background thread: " + what), std::string::npos)
        << what << " reported: " << reported;
  }
  testing::internal::CaptureStderr();
  // The frame and title differ from those set in the table, so the silence cannot be put down to a
  // setter ignoring an unchanged value.
  view->setFrame({0, 0, 30, 30});
  controller->setTitle("Again");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "on main nothing is said";
}

TEST(UIViewClassDeathTest, InATestAnOffMainTouchStopsTheProcess) {
  // In this style GoogleTest starts the test binary afresh for the child instead of running the
  // statement right after a fork, which matters when queues may own threads. The Environment is
  // created inside the statement, so the child sets up its own and keeps the default fatal
  // setting.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto env = Environment::make();
        auto view = UIView::make();
        DispatchQueue::global().sync([&] { view->setAlpha(0.5); });
      },
      "UI API called on a background thread: UIView.setAlpha");
}

}  // namespace
