/*
 * Checks how controllers are presented, dismissed, pushed and popped: when links change, when
 * views enter and leave the window, in what order appearance callbacks come, and when completions
 * run. Controllers append their callbacks to the screen's shared journal, which a test clears
 * before the step it wants to look at. Presenting, pushing and popping change the links or the
 * stack at once, while the views wait for the main queue, so tests call runMain, and for animated
 * transitions move the clock, before they compare. Refusals are counted through the log.
 */
#include "ControllerTestSupport.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using Journal = std::vector<std::string>;

namespace {
/// A journal controller that runs `onDidAppear` from its own `viewDidAppear`.
class HookController : public JournalController {
 public:
  using JournalController::JournalController;
  // Runs at most once per assignment. A controller that appears again after a dismissal does not
  // repeat it, and a test can assign a new hook for the next appearance.
  std::function<void(HookController&)> onDidAppear;
  void viewDidAppear(bool animated) override {
    JournalController::viewDidAppear(animated);
    // The member is emptied before the call, so a hook that sets off another appearance does not
    // run twice, and one assigned meanwhile is kept. With no hook set nothing runs.
    if (auto hook = std::exchange(onDidAppear, nullptr)) hook(*this);
  }
};

// Full screen by default, so presenting such a controller takes the presenter out of the window
// and dismissing it makes the presenter appear again; tests that hang a hook on that return rely
// on it.
std::shared_ptr<HookController> hooked(Screen& s, const std::string& name,
                                       UIModalPresentationStyle style = UIModalPresentationStyle::fullScreen) {
  auto c = UIViewController::make<HookController>(name, s.journal);
  c->setModalPresentationStyle(style);
  return c;
}
}  // namespace

TEST(PresentationTest, UnanimatedLinksAtTheCallViewsAtTheEndOfTheTaskCompletionAfter) {
  Screen s;
  auto root = s.controller("root");
  s.show(root);
  auto a = s.controller("a");
  bool done = false;
  // The present call is made inside a main-queue block so that the checks after it still run in
  // the same task, before the transition has had a chance to start.
  DispatchQueue::main().async([&] {
    root->present(a, false, [&] {
      s.journal->push_back("completion");
      done = true;
    });
    // Links are set at once; nothing has appeared yet.
    EXPECT_EQ(root->presentedViewController(), a);
    EXPECT_EQ(a->presentingViewController(), root);
    EXPECT_FALSE(a->isViewLoaded());
    DispatchQueue::main().async([&] { s.journal->push_back("queued after present"); });
  });
  s.runMain();
  EXPECT_TRUE(done);
  // The block queued after the present call runs before the completion, yet after a's did-appear:
  // the views are handled as the current task ends, ahead of that block, and the completion comes
  // behind it.
  EXPECT_EQ(*s.journal, (Journal{"a.didLoad", "a.willAppear", "a.didAppear", "queued after present", "completion"}));
  EXPECT_EQ(a->view()->window(), s.window);
  // Over full screen: the presenter stays in the window and gets no disappear calls.
  EXPECT_EQ(root->view()->window(), s.window);
}

TEST(PresentationTest, FullScreenPresenterDisappearsAndLeavesTheWindow) {
  Screen s;
  auto root = s.controller("root");
  s.show(root);
  auto a = s.controller("a", UIModalPresentationStyle::fullScreen);
  root->present(a, false);
  s.runMain();
  // Both will calls come before both did calls. When presenting, the newcomer finishes first; in
  // the dismissal below, the one leaving does, so one order cannot be copied from the other.
  EXPECT_EQ(*s.journal,
            (Journal{"a.didLoad", "root.willDisappear", "a.willAppear", "a.didAppear", "root.didDisappear"}));
  EXPECT_EQ(root->view()->window(), nullptr);
  s.journal->clear();
  a->dismiss(false);
  s.runMain();
  EXPECT_EQ(*s.journal, (Journal{"a.willDisappear", "root.willAppear", "a.didDisappear", "root.didAppear"}));
  EXPECT_EQ(root->view()->window(), s.window);
  EXPECT_EQ(a->view()->window(), nullptr);
}

TEST(PresentationTest, AnimatedTransitionsTakeThreeTenthsOnTheClock) {
  Screen s;
  auto root = s.controller("root");
  s.show(root);
  auto a = s.controller("a");
  bool done = false;
  root->present(a, true, [&] { done = true; });
  // Starts the transition without moving the clock: the view loads and is about to appear, and the
  // rest waits for the 0.3 seconds, of which 0.29 must not be enough.
  s.runMain();
  EXPECT_EQ(*s.journal, (Journal{"a.didLoad", "a.willAppear"}));
  s.env->clock().advance(0.29);
  EXPECT_FALSE(done);
  s.env->clock().advance(0.01);
  s.runMain();
  EXPECT_TRUE(done);
  EXPECT_EQ(s.journal->back(), "a.didAppear");
}

TEST(PresentationTest, RefusalsLogOnceAndNeverComplete) {
  Screen s;
  auto root = s.controller("root");
  s.show(root);
  auto a = s.controller("a");
  auto b = s.controller("b");
  // Shared by every present call in the test, so a total of 1 means that the first call completed
  // and the refused ones did not.
  int completions = 0;
  OSLog::clearRecords();

  // While its own presentation is pending, and then while it presents.
  root->present(a, false, [&] { ++completions; });
  root->present(b, false, [&] { ++completions; });
  s.runMain();
  root->present(b, false, [&] { ++completions; });
  s.runMain();
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(root->presentedViewController(), a);
  EXPECT_FALSE(b->presentingViewController());
  EXPECT_EQ(Screen::logLinesContaining("which is already presenting <JournalController>"), 2);

  // While its dismissal is pending.
  root->dismiss(false);
  root->present(b, false, [&] { ++completions; });
  s.runMain();
  EXPECT_EQ(completions, 1);
  // The count runs on from above: two earlier refusals plus this one, since a dismissal under way
  // still counts as presenting.
  EXPECT_EQ(Screen::logLinesContaining("which is already presenting <JournalController>"), 3);
  EXPECT_EQ(root->presentedViewController(), nullptr);

  // A controller whose view is in no window.
  auto loose = s.controller("loose");
  // b was not linked by the refusals above and is still free, so the missing window is the reason
  // to refuse here, and it gives a different log line.
  loose->present(b, false, [&] { ++completions; });
  s.runMain();
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Screen::logLinesContaining("not in the window hierarchy"), 1);
}

TEST(PresentationTest, DismissRemovesEverythingAboveThenCompletes) {
  Screen s;
  auto root = s.controller("root");
  s.show(root);
  auto a = s.controller("a"), b = s.controller("b"), c = s.controller("c");
  root->present(a, false);
  s.runMain();
  a->present(b, false);
  s.runMain();
  b->present(c, false);
  s.runMain();
  s.journal->clear();

  std::shared_ptr<UIViewController> presenterInCompletion, presentedInCompletion;
  root->dismiss(false, [&] {
    presenterInCompletion = a->presentingViewController();
    presentedInCompletion = root->presentedViewController();
    s.journal->push_back("completion");
  });
  s.runMain();
  // Will calls run down from the top, c to a, then the did calls in the same order, then the
  // completion. Root is not listed: these controllers cover it without making it disappear.
  EXPECT_EQ(*s.journal, (Journal{"c.willDisappear", "b.willDisappear", "a.willDisappear", "c.didDisappear",
                                 "b.didDisappear", "a.didDisappear", "completion"}));
  EXPECT_EQ(presenterInCompletion, root) << "the dismissed still know their presenter in the completion";
  EXPECT_EQ(presentedInCompletion, nullptr) << "cleared before the completion";
  EXPECT_EQ(a->presentingViewController(), nullptr) << "and forget it afterwards";
  for (auto& v : {a, b, c}) EXPECT_EQ(v->view()->window(), nullptr);
}

TEST(PresentationTest, DismissCases) {
  struct Case {
    const char* name;
    int dismisser;       // 0 root, 1 a, 2 b
    int presentedAfter;  // how many stay presented above root
    bool completes;
  };
  // With root, a and b stacked: a drops b and stays, depth 1; b presents nothing, so a dismisses
  // it, depth 1 again; root drops both, depth 0.
  const Case cases[] = {
      {"presenter dismisses what it presents and above", 1, 1, true},
      {"a presented controller presenting nothing is dismissed by its presenter", 2, 1, true},
      {"root dismisses all", 0, 0, true},
  };
  for (auto& k : cases) {
    Screen s;
    auto root = s.controller("root");
    s.show(root);
    auto a = s.controller("a"), b = s.controller("b");
    root->present(a, false);
    s.runMain();
    a->present(b, false);
    s.runMain();
    std::shared_ptr<UIViewController> who[] = {root, a, b};
    bool done = false;
    who[k.dismisser]->dismiss(false, [&] { done = true; });
    s.runMain();
    int depth = 0;
    for (auto c = root->presentedViewController(); c; c = c->presentedViewController()) ++depth;
    EXPECT_EQ(depth, k.presentedAfter) << k.name;
    EXPECT_EQ(done, k.completes) << k.name;
  }
}

TEST(PresentationTest, DismissOnABareRootDoesNothingAndNeverCompletes) {
  Screen s;
  auto root = s.controller("root");
  s.show(root);
  bool done = false;
  root->dismiss(false, [&] { done = true; });
  s.runMain();
  s.env->clock().advance(1);
  EXPECT_FALSE(done);
  EXPECT_TRUE(s.journal->empty());
}

TEST(PresentationTest, ChainDismissThenDismissThenPresent) {
  // "dismiss A; in its completion dismiss B; then C presents D", and a four-step unwind.
  Screen s;
  auto root = s.controller("root");
  s.show(root);
  auto b = s.controller("b"), a = s.controller("a"), d = s.controller("d");
  root->present(b, false);
  s.runMain();
  b->present(a, false);
  s.runMain();
  bool presented = false;
  // Each step starts in the completion of the one before. If b were still linked to root when its
  // completion ran, presenting d would be refused and presented would stay false.
  a->dismiss(false, [&] { b->dismiss(false, [&] { root->present(d, false, [&] { presented = true; }); }); });
  s.runMain();
  EXPECT_TRUE(presented);
  EXPECT_EQ(root->presentedViewController(), d);
  EXPECT_EQ(d->view()->window(), s.window);
  EXPECT_EQ(b->view()->window(), nullptr);

  // Unwind: self, its presenter, that one's presenter, then a screen below, each after the last.
  auto e = s.controller("e"), f = s.controller("f");
  d->present(e, false);
  s.runMain();
  e->present(f, false);
  s.runMain();
  std::vector<std::string> steps;
  f->dismiss(false, [&] {
    steps.push_back("f gone");
    e->dismiss(false, [&] {
      steps.push_back("e gone");
      d->dismiss(false, [&] {
        steps.push_back("d gone");
        root->present(s.controller("signoff"), false, [&] { steps.push_back("sign-off shown"); });
      });
    });
  });
  s.runMain();
  EXPECT_EQ(steps, (std::vector<std::string>{"f gone", "e gone", "d gone", "sign-off shown"}));
}

TEST(PresentationTest, AChildPresentsThroughItsContainer) {
  Screen s;
  // Has to come before the navigation controller is made, since its bar takes over these settings
  // at creation.
  UINavigationBar::appearance()->setTranslucent(false);
  auto login = s.controller("login");
  auto nav = UINavigationController::make(login);
  EXPECT_FALSE(nav->navigationBar()->isTranslucent()) << "bars start with the appearance's look";
  s.show(nav);
  EXPECT_TRUE(login->isAppeared()) << "the container forwards appearance to its top";
  auto a = s.controller("a");
  // Called on the child, but the link is made between a and nav, the container; asking login
  // afterwards gives the same answer as asking nav.
  login->present(a, false);
  s.runMain();
  EXPECT_EQ(nav->presentedViewController(), a);
  EXPECT_EQ(a->presentingViewController(), nav);
  EXPECT_EQ(login->presentedViewController(), a) << "a child answers for its container";
  EXPECT_EQ(nav->visibleViewController(), a);
  // A class test on the presenter, as screens do.
  EXPECT_TRUE(std::dynamic_pointer_cast<UINavigationController>(a->presentingViewController()));
  EXPECT_EQ(a->className(), "JournalController");
}

TEST(PresentationTest, NavigationPushAndPopRunAtTheEndOfTheTaskLaidOutBeforeDidAppear) {
  Screen s;
  auto first = s.controller("first");
  auto nav = UINavigationController::make(first);
  s.show(nav);
  auto second = hooked(s, "second");
  auto box = UIView::make();
  CGRect boxSeen, viewSeen;
  // Reads the frames from inside did-appear, which proves that layout was finished by then and not
  // just by the end of the run.
  second->onDidAppear = [&](HookController& self) {
    viewSeen = self.view()->frame();
    boxSeen = box->frame();
  };
  nav->pushViewController(second, false);
  EXPECT_EQ(nav->topViewController(), second) << "the stack changes at the call";
  EXPECT_EQ(second->navigationController(), nav);
  EXPECT_TRUE(s.journal->empty()) << "the views and callbacks wait for the end of the task";
  box->setTranslatesAutoresizingMaskIntoConstraints(false);
  // Touching the view loads it, which writes a did-load line; the journal is cleared below, so the
  // expected list holds the transition alone.
  second->view()->addSubview(box);
  NSLayoutConstraint::activate({box->leadingAnchor().constraintEqualTo(second->view()->leadingAnchor(), 10),
                                box->trailingAnchor().constraintEqualTo(second->view()->trailingAnchor(), -10),
                                box->topAnchor().constraintEqualTo(second->view()->topAnchor()),
                                box->heightAnchor().constraintEqualToConstant(30)});
  s.journal->clear();
  s.runMain();
  EXPECT_EQ(*s.journal,
            (Journal{"first.willDisappear", "second.willAppear", "first.didDisappear", "second.didAppear"}));
  CGRect bounds = nav->view()->bounds();
  EXPECT_EQ(viewSeen, bounds) << "laid out before did-appear, under the translucent bar";
  EXPECT_EQ(boxSeen, CGRect(10, 0, bounds.size.width - 20, 30));
  EXPECT_EQ(first->view()->superview(), nullptr);

  s.journal->clear();
  EXPECT_EQ(nav->popViewController(false), second);
  EXPECT_EQ(nav->topViewController(), first);
  EXPECT_TRUE(s.journal->empty());
  s.runMain();
  EXPECT_EQ(*s.journal,
            (Journal{"second.willDisappear", "first.willAppear", "second.didDisappear", "first.didAppear"}));
  EXPECT_EQ(first->view()->superview(), nav->view());
  EXPECT_EQ(second->view()->superview(), nullptr);

  // Two pushes in one task end in one transition to the last.
  auto third = s.controller("third"), fourth = s.controller("fourth");
  // The stack now holds first, third and fourth, but the transition goes straight from first to
  // fourth; third's view is not even loaded.
  nav->pushViewController(third, false);
  nav->pushViewController(fourth, false);
  s.journal->clear();
  s.runMain();
  EXPECT_EQ(*s.journal, (Journal{"first.willDisappear", "fourth.didLoad", "fourth.willAppear", "first.didDisappear",
                                 "fourth.didAppear"}));
  EXPECT_FALSE(third->isViewLoaded());
}

TEST(PresentationTest, AnAlertActionRunsOnceTheAlertIsGone) {
  Screen s;
  auto root = s.controller("root");
  s.show(root);
  auto alert = UIAlertController::make("Delete", "Delete the key?", UIAlertControllerStyle::alert);
  // Null is also its starting value, so nextShown is what proves that the handler ran.
  std::shared_ptr<UIViewController> presentedDuringHandler;
  bool nextShown = false;
  alert->addAction(UIAlertAction::make("OK", UIAlertActionStyle::default_, [&](UIAlertAction& a) {
    EXPECT_EQ(a.title(), "OK");
    presentedDuringHandler = root->presentedViewController();
    // Root accepts this because the alert's link is already gone; with the alert still presented
    // it would refuse.
    root->present(s.controller("next"), false, [&] { nextShown = true; });
  }));
  root->present(alert, false);
  s.runMain();
  EXPECT_TRUE(alert->isAppeared());
  EXPECT_FALSE(alert->tapAction("Nope"));
  s.driver.tapAlertAction("OK");
  EXPECT_EQ(presentedDuringHandler, nullptr);
  EXPECT_TRUE(nextShown);
  EXPECT_FALSE(alert->isAppeared()) << "the alert got its disappear calls";
}

TEST(PresentationTest, TheTransitionIsOverWhenDidAppearRuns) {
  Screen s;
  auto root = hooked(s, "root");
  s.show(root);
  OSLog::clearRecords();

  // A presented controller presents from its own did-appear, then dismisses itself from it.
  auto a = hooked(s, "a"), b = hooked(s, "b");
  a->onDidAppear = [&](HookController& self) { self.present(b, false); };
  b->onDidAppear = [&](HookController& self) {
    EXPECT_TRUE(self.isBeingPresented()) << "as on the platform, through its did-appear";
    self.dismiss(false);
  };
  root->present(a, false);
  // All in one run: a appears and presents b, b appears and dismisses itself, and a appears again.
  // Its hook is used up by then, so it does not present b a second time.
  s.runMain();
  EXPECT_EQ(Screen::logLinesContaining("in progress"), 0);
  EXPECT_EQ(a->presentedViewController(), nullptr) << "b presented, then dismissed itself";
  EXPECT_EQ(a->view()->window(), s.window);

  // The presenter revealed by a dismiss sees nothing presented and may present again.
  auto c = hooked(s, "c");
  // Starts out non-null so that null at the end shows that the hook ran and saw nothing presented.
  std::shared_ptr<UIViewController> presentedSeen = b;
  a->onDidAppear = [&](HookController& self) {
    presentedSeen = self.presentedViewController();
    self.present(c, false);
  };
  a->present(b, false);
  s.runMain();
  b->dismiss(false);
  s.runMain();
  EXPECT_EQ(presentedSeen, nullptr);
  EXPECT_EQ(a->presentedViewController(), c);
  EXPECT_EQ(c->view()->window(), s.window);
  EXPECT_EQ(Screen::logLinesContaining("in progress"), 0);
}

TEST(PresentationTest, DismissingThroughFullScreenLevelsBringsTheDismisserBack) {
  struct Case {
    const char* name;
    int levels;     // full-screen controllers presented above root
    int dismisser;  // 0 root, 1 the first level...
  };
  // Read as levels, then dismisser: with 3 and 1 the chain is root, a, b, c, and a drops b and c.
  const Case cases[] = {{"root over a and b", 2, 0}, {"a over b and c", 3, 1}, {"root over a, b and c", 3, 0}};
  for (auto& k : cases) {
    Screen s;
    auto root = hooked(s, "root");
    s.show(root);
    std::vector<std::shared_ptr<UIViewController>> chain{root};
    for (int i = 0; i < k.levels; ++i) {
      auto next = hooked(s, std::string(1, char('a' + i)));
      chain.back()->present(next, false);
      s.runMain();
      chain.push_back(next);
    }
    auto dismisser = std::static_pointer_cast<HookController>(chain[size_t(k.dismisser)]);
    s.journal->clear();
    bool done = false;
    dismisser->dismiss(false, [&] { done = true; });
    s.runMain();
    EXPECT_TRUE(done) << k.name;
    // Every level is full screen, so the dismisser's view must end as the window's sole subview;
    // the assert guards the front call on the next line.
    ASSERT_EQ(s.window->subviews().size(), 1u) << k.name;
    EXPECT_EQ(s.window->subviews().front(), dismisser->view()) << k.name;
    EXPECT_EQ(dismisser->presentedViewController(), nullptr) << k.name;
    auto& j = *s.journal;
    // Finds the first matching journal line of the dismisser, or the end, so comparing two
    // positions compares the order of the calls.
    auto at = [&](const std::string& what) { return std::find(j.begin(), j.end(), dismisser->name() + what); };
    EXPECT_NE(at(".willAppear"), j.end()) << k.name;
    EXPECT_NE(at(".didAppear"), j.end()) << k.name;
    EXPECT_LT(at(".willAppear"), at(".didAppear")) << k.name;
    for (size_t i = size_t(k.dismisser) + 1; i < chain.size(); ++i)
      EXPECT_EQ(chain[i]->view()->window(), nullptr) << k.name;
  }
}

TEST(PresentationTest, TouchesWaitForANavigationTransitionAndAppearanceCallsComeInPairs) {
  Screen s;
  auto a = s.controller("a"), b = s.controller("b"), c = s.controller("c");
  auto nav = UINavigationController::make(a);
  // Both pushes come before the controller is shown, so c is the one on top then; b logs its
  // did-load later, when the pop brings it up.
  nav->pushViewController(b, false);
  nav->pushViewController(c, false);
  s.show(nav);
  auto bar = nav->navigationBar();
  ASSERT_TRUE(bar->backButton());
  ASSERT_TRUE(s.driver.tap(bar->backButton()));  // an animated pop, 0.3 s on the clock
  // A third of the way into the pop; the later 0.3 takes the total to 0.4, past its end.
  s.driver.advance(0.1);
  EXPECT_FALSE(s.driver.tap(bar->backButton())) << "a second tap while the first pop runs goes nowhere";
  EXPECT_FALSE(s.driver.tap(CGPoint{30, 69})) << "nor at a point";
  s.driver.advance(0.3);
  EXPECT_EQ(nav->topViewController(), b) << "two taps within one transition pop one screen";
  EXPECT_EQ(*s.journal, (Journal{"c.willDisappear", "b.didLoad", "b.willAppear", "c.didDisappear", "b.didAppear"}));

  // A change made in code while a transition runs ends the running one first.
  s.journal->clear();
  auto d = s.controller("d");
  nav->pushViewController(d, true);
  s.runMain();
  // No clock time has passed since the push began. The push is finished first, so d's did-appear
  // is logged before its will-disappear, and neither controller is left with half a pair.
  nav->popViewController(true);
  s.driver.advance(0.6);
  EXPECT_EQ(*s.journal, (Journal{"b.willDisappear", "d.didLoad", "d.willAppear", "b.didDisappear", "d.didAppear",
                                 "d.willDisappear", "b.willAppear", "d.didDisappear", "b.didAppear"}));
  EXPECT_TRUE(s.driver.tap(bar->backButton())) << "touches come through again";
  s.driver.advance(0.3);
  EXPECT_EQ(nav->topViewController(), a);
}

TEST(PresentationTest, TouchesWaitForAPresentationOrADismissalToEnd) {
  Screen s;
  auto root = s.controller("root");
  s.show(root);
  int opened = 0;
  auto open = UIButton::button(UIButtonType::system, {20, 100, 200, 44});
  open->addAction([&](UIControl&) { ++opened; }, UIControlEventTouchUpInside);
  root->view()->addSubview(open);
  // A screen that closes itself, as a payment page does.
  auto sheet = s.controller("sheet");
  int closes = 0;
  auto close = UIButton::button(UIButtonType::system, {20, 500, 200, 44});
  close->addAction(
      [&](UIControl&) {
        ++closes;
        sheet->dismiss(true);
      },
      UIControlEventTouchUpInside);
  sheet->view()->addSubview(close);
  OSLog::clearRecords();

  root->present(sheet, true);
  EXPECT_FALSE(s.driver.tap(open)) << "from the call";
  s.driver.advance(0.1);
  // The sheet is already in the window here, so the refused tap below is down to the running
  // transition and not to a missing view.
  ASSERT_EQ(close->window(), s.window);
  EXPECT_FALSE(s.driver.tap(close)) << "a tap while it slides in goes nowhere";
  // The centre of the close button: 20 + 200 / 2 across and 500 + 44 / 2 down.
  EXPECT_FALSE(s.driver.tap(CGPoint{120, 522})) << "nor one at a point";
  s.driver.advance(0.2);
  EXPECT_TRUE(s.driver.tap(close)) << "over once it has appeared";
  s.driver.advance(0.1);
  EXPECT_FALSE(s.driver.tap(close)) << "a tap while it slides out goes nowhere";
  s.driver.advance(0.2);
  // Four tries at the button, one let through: the one made after the full 0.3 seconds of the
  // slide in.
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(Screen::logLinesContaining("in progress"), 0) << "no second dismiss was tried";
  EXPECT_TRUE(s.driver.tap(open)) << "touches come through again";
  EXPECT_EQ(opened, 1);

  // An unanimated one blocks only until the end of its task.
  root->present(sheet, false);
  // Touches are off from the call itself, animated or not, and come back here once the main queue
  // has run.
  EXPECT_TRUE(UITestDriver::isIgnoringTouches());
  s.runMain();
  EXPECT_FALSE(UITestDriver::isIgnoringTouches());
}
