/*
 * Checks what a navigation bar shows for its items and where it puts them, first inside a
 * navigation controller, then as a bar on its own, then under a notch. The tests change titles,
 * items or insets, let layout or an animation finish, and compare positions in window coordinates
 * on a screen 390 wide and 844 high. A view is looked up again by its text after a change, which
 * also shows whether the bar kept it or replaced it.
 */
#include "ControllerTestSupport.h"

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"

#include <gtest/gtest.h>

namespace {
// A null target converts to window coordinates, so views at different depths can be compared
// directly.
CGRect inWindow(const std::shared_ptr<UIView>& v) { return v->convertRectTo(v->bounds(), nullptr); }
}  // namespace

TEST(NavigationBarTest, ShowsTheTitleAndItemsWhereThePhonePutsThemAndBackPops) {
  Screen s;
  auto orders = s.controller("orders");
  orders->setTitle("Orders");
  int added = 0;
  orders->navigationItem()->setRightBarButtonItem(
      UIBarButtonItem::make("Add", UIBarButtonItemStyle::plain, [&](UIBarButtonItem&) { ++added; }));
  auto nav = UINavigationController::make(orders);
  s.show(nav);
  auto bar = nav->navigationBar();

  auto title = s.driver.findText("Orders");
  ASSERT_TRUE(title) << s.driver.dumpViews();
  EXPECT_TRUE(title->isDescendant(*bar));
  EXPECT_NEAR(inWindow(title).midX(), 195, 0.5) << "centred on the bar";
  EXPECT_FALSE(bar->backButton()) << "nothing to go back to";
  auto add = s.driver.findText("Add");
  ASSERT_TRUE(add);
  // The right edge is expected at 390 - 16 = 374.
  EXPECT_NEAR(inWindow(add).maxX(), 390 - 16, 0.5) << "the right item keeps the margin";
  EXPECT_TRUE(s.driver.tap(add));
  EXPECT_EQ(added, 1);

  auto detail = s.controller("detail");
  detail->setTitle("Order 17");
  nav->pushViewController(detail, false);
  s.driver.runUntilIdle();
  EXPECT_TRUE(s.driver.findText("Order 17"));
  EXPECT_FALSE(s.driver.findText("Add")) << "the pushed screen has no right item";
  auto back = bar->backButton();
  ASSERT_TRUE(back);
  // "Orders" is now the title of the screen below, so the search must find the back button and no
  // longer the centred title.
  EXPECT_EQ(s.driver.findText("Orders"), back) << "the back button takes the title of the screen below";
  EXPECT_NEAR(inWindow(back).minX(), 8, 0.5);
  EXPECT_TRUE(back->currentImage()) << "with its chevron";
  detail->setTitle("Order 18");
  EXPECT_TRUE(s.driver.findText("Order 18")) << "a new title shows at once";

  EXPECT_TRUE(s.driver.tap(bar->backButton()));
  // The pop is animated, so the clock runs past the animation before the bar is checked.
  s.driver.advance(UIPresentationAnimationDuration);
  EXPECT_EQ(nav->topViewController(), orders);
  EXPECT_FALSE(bar->backButton());
  // Compares view identity, not just text: the title label found at the start is the one showing
  // "Orders" again.
  EXPECT_EQ(s.driver.findText("Orders"), title);
}

TEST(NavigationBarTest, ATitleViewLeftItemsAndHiddenBackButtonsAsAsked) {
  Screen s;
  s.show(s.controller("root"));
  auto bar = UIView::make<UINavigationBar>(CGRect{0, 0, 390, 44});
  rootViewController(*s.window)->view()->addSubview(bar);
  auto below = std::make_shared<UINavigationItem>();
  below->setTitle("A very long title of the screen below");
  // The short back title must win over the long title, which is what the check for "List" tells
  // apart.
  below->setBackButtonTitle("List");
  auto top = std::make_shared<UINavigationItem>();
  auto logo = UIView::make(CGRect{0, 0, 80, 30});
  top->setTitleView(logo);
  // The last item in the list is the one on show, and the item before it supplies the back button.
  bar->setItems({below, top});
  s.driver.layout();
  EXPECT_EQ(logo->superview(), bar);
  // Centred both ways: (390 - 80) / 2 = 155 and (44 - 30) / 2 = 7.
  EXPECT_EQ(inWindow(logo), (CGRect{155, 7, 80, 30})) << "the title view, centred";
  ASSERT_TRUE(bar->backButton());
  EXPECT_EQ(bar->backButton()->currentTitle(), "List");

  top->setLeftBarButtonItem(UIBarButtonItem::make("Close", UIBarButtonItemStyle::plain));
  s.driver.layout();
  EXPECT_FALSE(bar->backButton()) << "a left item stands in for the back button";
  auto close = s.driver.findText("Close");
  ASSERT_TRUE(close);
  EXPECT_NEAR(inWindow(close).minX(), 16, 0.5);
  // Until this is set, a left item replaces the back button. Afterwards both show, and Close moves
  // from its margin of 16 to the right of the back button.
  top->setLeftItemsSupplementBackButton(true);
  s.driver.layout();
  ASSERT_TRUE(bar->backButton());
  EXPECT_GT(inWindow(close).minX(), inWindow(bar->backButton()).maxX()) << "beside the back button";
  // Hiding wins even though the item still lets its left items sit beside a back button.
  top->setHidesBackButton(true);
  s.driver.layout();
  EXPECT_FALSE(bar->backButton());

  // A bar of its own pops its top item on back.
  top->setHidesBackButton(false);
  // The left item goes too, so that the back button is alone on that side when it is tapped.
  top->setLeftBarButtonItems({});
  s.driver.layout();
  EXPECT_TRUE(s.driver.tap(bar->backButton()));
  EXPECT_EQ(bar->items().size(), 1u);
  EXPECT_EQ(bar->topItem(), below);
  EXPECT_TRUE(s.driver.findText("A very long title of the screen below"));
}

TEST(NavigationBarTest, UnderANotchTheBarSitsBelowTheStatusBarAndItsScreenIsSafeBelowTheBar) {
  Screen s;
  s.window->setSafeAreaInsets({47, 0, 34, 0});
  auto screen = s.controller("screen");
  auto pinned = UIView::make();
  pinned->setTranslatesAutoresizingMaskIntoConstraints(false);
  auto deeper = UIView::make(CGRect{0, 0, 390, 200});  // a framed view at the top of the screen
  screen->view()->addSubview(pinned);
  screen->view()->addSubview(deeper);
  // Pins the view's top to the safe area rather than to the screen's own top edge, so its position
  // follows the bar as it comes and goes.
  NSLayoutConstraint::activate(
      {pinned->topAnchor().constraintEqualTo(screen->view()->safeAreaLayoutGuide()->topAnchor()),
       pinned->leadingAnchor().constraintEqualTo(screen->view()->leadingAnchor()),
       pinned->trailingAnchor().constraintEqualTo(screen->view()->trailingAnchor()),
       pinned->heightAnchor().constraintEqualToConstant(20)});
  auto nav = UINavigationController::make(screen);
  s.show(nav);
  EXPECT_EQ(inWindow(nav->navigationBar()), CGRect(0, 47, 390, 44));
  // Adds the view's own inset to its top edge in the window. The sum is the same whether the view
  // starts under the bar with a large inset or below it with none. Here it is 47 for the notch
  // plus 44 for the bar, which makes 91.
  auto safeTop = [](const std::shared_ptr<UIView>& v) { return inWindow(v).minY() + v->safeAreaInsets().top; };
  EXPECT_EQ(safeTop(screen->view()), 91);
  EXPECT_EQ(inWindow(pinned).minY(), 91) << "a view pinned to the safe area starts under the bar";
  EXPECT_EQ(safeTop(deeper), 91) << "the views inside the screen see the bar too";
  // The bar changes only the top: the bottom limit stays at 844 - 34 = 810.
  EXPECT_EQ(inWindow(screen->view()).maxY() - screen->view()->safeAreaInsets().bottom, 844 - 34);

  nav->setNavigationBarHidden(true, false);
  s.driver.layout();
  EXPECT_EQ(safeTop(screen->view()), 47) << "without the bar only the notch is unsafe";
  EXPECT_EQ(inWindow(pinned).minY(), 47);
}
