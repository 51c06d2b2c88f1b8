/*
 * Drives simulated touches, scrolls, layout passes and process launches through the test driver
 * and checks what views, recognisers, delegates and the application object report back. The small
 * subclasses and delegates at the top record callbacks into counters or vectors, which the tests
 * mostly compare with a whole expected sequence. Time is the environment's clock, moved by hand,
 * so tap series and animations depend on explicit advances and not on how fast the test runs. The
 * launch test lets a task queued during launch end the main loop.
 */
#include "ControllerTestSupport.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/TextMeasurer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UITextView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Keeps the tap count carried by the first touch as it ends, so one entry stands for one finished
// touch, drags included. The set of touches must not be empty.
class TapRecorder : public UIView {
 public:
  using UIView::UIView;
  std::vector<int> counts;
  void touchesEnded(const UITouches& touches) override { counts.push_back(touches.front()->tapCount); }
};

// Records phases as words in arrival order, so a missing, repeated or late callback shows up as a
// different sequence.
class PhaseRecorder : public UIView {
 public:
  using UIView::UIView;
  std::vector<std::string> phases;
  void touchesBegan(const UITouches&) override { phases.push_back("began"); }
  void touchesMoved(const UITouches&) override { phases.push_back("moved"); }
  void touchesEnded(const UITouches&) override { phases.push_back("ended"); }
  void touchesCancelled(const UITouches&) override { phases.push_back("cancelled"); }
};

// The launch call just queues the task, which cannot run before control is back in the main loop;
// that is why the test finds "task" last. Its exit code 3 differs from the 0 of a loop that was
// merely stopped, so the two endings can be told apart.
struct LaunchJournal : UIApplicationDelegate {
  std::vector<std::string> calls;
  bool didFinishLaunching(UIApplication&, const std::map<std::string, std::any>&) override {
    calls.push_back("didFinishLaunching");
    // The program's work arrives later through the main loop, and one of its tasks ends it.
    DispatchQueue::main().async([this] {
      calls.push_back("task");
      Environment::current().exitProcess(3);
    });
    return true;
  }
};

struct ActiveScene : UISceneDelegate {
  // Borrowed from the LaunchJournal. It has to be set before the scene becomes active, since the
  // callback uses it without a null check, and the journal must outlive the scene's callbacks.
  std::vector<std::string>* calls = nullptr;
  void sceneDidBecomeActive(UIScene&) override { calls->push_back("didBecomeActive"); }
};

struct Scrolls : UITextViewDelegate {
  int didScroll = 0;
  void scrollViewDidScroll(UIScrollView&) override { ++didScroll; }
};

// Eighty lines, each closed by a newline, make a text far taller than the 200-point view it is put
// in.
std::string longText() {
  std::string text;
  for (int i = 0; i < 80; ++i) text += "Line of consent text number " + std::to_string(i) + ".\n";
  return text;
}

}  // namespace

TEST(TouchTest, QuickNearbyTapsCountUpAndTimeDistanceOrADragStartAgain) {
  Screen s;
  auto root = UIViewController::make<UIViewController>();
  s.show(root);
  auto pad = UIView::make<TapRecorder>();
  pad->setFrame({0, 0, 300, 300});
  root->view()->addSubview(pad);
  auto doubles = std::make_shared<UITapGestureRecognizer>();
  int doubleTaps = 0;
  doubles->setNumberOfTapsRequired(2);
  // With cancelling left on, a recognised double tap could take the touch away from the pad, and
  // touchesEnded would miss a count.
  doubles->setCancelsTouchesInView(false);
  doubles->addTarget({}, "double:", [&](UIGestureRecognizer&) { ++doubleTaps; });
  addGestureRecognizer(*pad, doubles);

  // The first three taps lie close together in place and time and count 1, 2, 3. The pause of 1.0
  // s and the jump to (250, 250) each start over at 1, the swipe lands on the same spot as 2, and
  // the tap after it is 1 again. The recogniser fires for the counts 2 and 3 of the first series
  // but not for the swipe, which makes two.
  s.driver.tap(CGPoint{100, 100});
  s.env->clock().advance(0.2);
  s.driver.tap(CGPoint{105, 100});
  s.driver.tap(CGPoint{104, 102});
  s.env->clock().advance(1.0);
  s.driver.tap(CGPoint{100, 100});      // too late: a new series
  s.driver.tap(CGPoint{250, 250});      // too far: a new series
  s.driver.swipe({250, 250}, {0, 40});  // lands as a second tap, then wanders off
  s.driver.tap(CGPoint{250, 290});      // after a drag: a new series
  EXPECT_EQ(pad->counts, (std::vector<int>{1, 2, 3, 1, 1, 2, 1}));
  EXPECT_EQ(doubleTaps, 2) << "a double-tap recogniser fires from the second tap of a series on";
}

TEST(TouchTest, ATouchTheSystemTakesAwayIsCancelledForTheViewAndTheRecogniser) {
  Screen s;
  auto root = UIViewController::make<UIViewController>();
  s.show(root);
  auto pad = UIView::make<PhaseRecorder>();
  pad->setFrame({0, 0, 300, 300});
  root->view()->addSubview(pad);
  auto pan = std::make_shared<UIPanGestureRecognizer>();
  pan->setCancelsTouchesInView(false);
  std::vector<UIGestureRecognizer::State> states;
  pan->addTarget({}, "pan:", [&](UIGestureRecognizer& g) { states.push_back(g.state()); });
  addGestureRecognizer(*pad, pan);

  s.driver.touchDown({100, 100});
  // Thirty points are enough for the pan to begin, so the cancel meets a recogniser already under
  // way, which has to report State::cancelled to its target.
  s.driver.touchMove({130, 100});
  s.driver.touchCancel();
  s.driver.touchUp({140, 100});  // nothing is under way any more
  EXPECT_EQ(pad->phases, (std::vector<std::string>{"began", "moved", "cancelled"}));
  using State = UIGestureRecognizer::State;
  EXPECT_EQ(states, (std::vector<State>{State::began, State::cancelled}));
}

TEST(TextViewTest, ContentSizeFollowsTheTextAtOnceSoAScrollCheckCanReachTheEnd) {
  Screen s;
  auto root = UIViewController::make<UIViewController>();
  s.show(root);
  auto text = UIView::make<UITextView>();
  text->setFrame({0, 0, 300, 200});
  text->setEditable(false);
  root->view()->addSubview(text);
  auto scrolls = std::make_shared<Scrolls>();
  text->setTextViewDelegate(scrolls);
  // With content 1000 points high in the 200-point view, the end zone starts at 1000 - 200 - 40 =
  // 760. For content shorter than the view the right side is negative, so an offset of 0 already
  // passes.
  auto withinFortyOfTheEnd = [&] {
    return text->contentOffset().y >= text->contentSize().height - text->bounds().size.height - 40;
  };

  text->setText("Short.");
  EXPECT_TRUE(withinFortyOfTheEnd()) << "a text that fits is already at its end";
  text->setText(longText());
  // More than 600 puts the start of the end zone above 600 - 200 - 40 = 360, so neither offset 0
  // nor the later 100 can reach it.
  EXPECT_GT(text->contentSize().height, 600) << "measured before any layout pass";
  EXPECT_FALSE(withinFortyOfTheEnd());

  s.driver.scroll(text, {0, 100});
  EXPECT_EQ(text->contentOffset().y, 100);
  EXPECT_FALSE(withinFortyOfTheEnd());
  s.driver.scroll(text, {0, 1e5});
  EXPECT_EQ(text->contentOffset().y, text->contentSize().height - 200) << "clamped to the end";
  EXPECT_TRUE(withinFortyOfTheEnd());
  EXPECT_GE(scrolls->didScroll, 2) << "the text view's delegate hears each scroll";
}

TEST(TextViewTest, OneThatDoesNotScrollIsSizedByItsTextAndAScrollingOneIsNot) {
  Screen s;
  // Ten points a character, twenty a line, wrapped at whole characters.
  TextMeasurer::setCurrent(std::make_shared<FixedTextMeasurer>([](const TextMeasurer::Request& r) {
    double total = 10.0 * double(r.text->length());
    // A limit of 1e9 or more stands for unlimited width and gives one line. At 300, 71 characters
    // measure 710 and need ceil(710 / 300) = 3 lines, or 60 points. The width check below avoids a
    // division by zero, for instance for empty text without a limit, which then measures 20 high.
    double width = r.limit.width >= 1e9 ? total : std::floor(r.limit.width / 10) * 10;
    return CGSize{std::min(total, width), width > 0 ? 20 * std::ceil(total / width) : 20};
  }));
  auto root = UIViewController::make<UIViewController>();
  s.show(root);
  // A two-column row's value: pinned at the sides and the top, the view below it follows.
  auto text = UIView::make<UITextView>();
  auto below = UIView::make();
  for (auto& v : {std::static_pointer_cast<UIView>(text), below}) {
    // In UIKit the mask would otherwise turn the frame into constraints of its own, which would
    // compete with the pins activated below.
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->view()->addSubview(v);
  }
  auto content = root->view();
  // The text view has no height constraint here, so its height can come only from its content, and
  // the y of the view below shows that the layout used it.
  NSLayoutConstraint::activate({text->leadingAnchor().constraintEqualTo(content->leadingAnchor(), 20),
                                text->widthAnchor().constraintEqualToConstant(300),
                                text->topAnchor().constraintEqualTo(content->topAnchor(), 100),
                                below->topAnchor().constraintEqualTo(text->bottomAnchor()),
                                below->leadingAnchor().constraintEqualTo(content->leadingAnchor()),
                                below->widthAnchor().constraintEqualToConstant(10),
                                below->heightAnchor().constraintEqualToConstant(10)});
  text->setScrollEnabled(false);
  text->setEditable(false);
  struct Case {
    std::string text;
    CGFloat height;  // the text's lines at 300 and the 8 pt insets above and below
  };
  // The 30-character case sits on the edge: it measures exactly 300 and stays on one line only if
  // the text view measures with its full width.
  const Case cases[] = {{"short", 20 + 16}, {std::string(71, 'w'), 60 + 16}, {std::string(30, 'x'), 20 + 16}};
  for (const auto& c : cases) {
    text->setText(c.text);
    s.driver.layout();
    EXPECT_EQ(text->frame().size.height, c.height) << c.text;
    EXPECT_EQ(below->frame().origin.y, 100 + c.height) << c.text;
  }
  text->setText("short");
  // Five characters of 10 give 50, and one line of 20 plus two insets of 8 gives 36; nothing is
  // added at the sides.
  EXPECT_EQ(text->intrinsicContentSize(), CGSize(50, 36)) << "as wide as its text on one line";
  // Limited to 300, the measurer returns height 0 for empty text, so the bare insets would give
  // 16; the check asks for more than that.
  text->setText("");
  s.driver.layout();
  EXPECT_GT(text->frame().size.height, 16) << "an empty one keeps a line";

  // A scrolling one has no size of its own.
  auto scrolling = UIView::make<UITextView>();
  scrolling->setText(std::string(71, 'w'));
  EXPECT_EQ(scrolling->intrinsicContentSize(), CGSize(UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric));
  EXPECT_FALSE(scrolling->intrinsicContentSizeAtWidth(300));
}

TEST(DriverEventsTest, ContentSizeChangesAreAnnouncedAndDumpsShowRunningAnimations) {
  Screen s;
  auto root = UIViewController::make<UIViewController>();
  s.show(root);
  std::vector<UIContentSizeCategory> heard;
  // The observer writes into a local vector by reference, so it is removed right after the check,
  // while that vector still exists.
  auto token = NotificationCenter::defaultCenter().addObserver(
      UIContentSizeCategoryDidChangeNotification, nullptr, nullptr, [&](const Notification& n) {
        auto it = n.userInfo.find(UIContentSizeCategoryNewValueKey);
        if (it != n.userInfo.end()) heard.push_back(std::any_cast<UIContentSizeCategory>(it->second));
      });
  s.driver.changeContentSizeCategory(UIContentSizeCategory::extraLarge);
  EXPECT_EQ(preferredContentSizeCategory(), UIContentSizeCategory::extraLarge);
  EXPECT_EQ(heard, (std::vector<UIContentSizeCategory>{UIContentSizeCategory::extraLarge}));
  NotificationCenter::defaultCenter().removeObserver(token.get());

  auto box = UIView::make<UIView>();
  box->setFrame({0, 0, 50, 50});
  box->setAccessibilityIdentifier("box");
  root->view()->addSubview(box);
  s.driver.layout();
  UIView::animate(0.5, [&] { box->setAlpha(0); });
  // The clock has not moved since animate, so the 0.5 s animation is still running and must be
  // listed; the later advance by 1 goes past its end.
  std::string running = s.driver.dumpAnimations();
  EXPECT_NE(running.find("UIView"), std::string::npos) << running;
  EXPECT_NE(running.find("0.5s"), std::string::npos) << running;
  std::string all = s.driver.dump();
  for (const char* section : {"views:\n", "controllers:\n", "animations:\n", "log:\n"})
    EXPECT_NE(all.find(section), std::string::npos) << section;
  EXPECT_NE(all.find("id=box"), std::string::npos);
  s.driver.advance(1);
  EXPECT_EQ(s.driver.dumpAnimations(), "") << "finished animations leave the dump";

  // Queries with designated initialisers build cleanly under every warning.
  EXPECT_EQ(s.driver.find({.identifier = "box", .visibleOnly = false}), box) << "faded out, so only when asked for all";
  EXPECT_EQ(s.driver.find({.identifier = "box"}), nullptr);
  EXPECT_EQ(s.driver.find({.tag = 77}), nullptr);
}

TEST(ApplicationTest, TheProgramEntryLaunchesAndRunsTheMainLoopUntilTheProcessExits) {
  auto env = Environment::make();
  auto journal = std::make_shared<LaunchJournal>();
  // Returns once the queued task calls exitProcess, handing back its 3. The scene becomes active
  // before that task runs, so work put on the main queue during launch already meets an active
  // application.
  int code = UIApplicationMain(journal, [journal] {
    auto scene = std::make_shared<ActiveScene>();
    scene->calls = &journal->calls;
    return std::static_pointer_cast<UISceneDelegate>(scene);
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(journal->calls, (std::vector<std::string>{"didFinishLaunching", "didBecomeActive", "task"}));
  EXPECT_EQ(UIApplication::shared()->applicationState(), UIApplication::State::active);

  bool stop = false;
  // The second run has neither delegate nor scene factory and ends through its predicate. The flag
  // is set by a task on the main queue, so the loop has to run queued work before it can stop.
  DispatchQueue::main().async([&] { stop = true; });
  EXPECT_EQ(UIApplicationMain(nullptr, nullptr, [&] { return stop; }), 0) << "stopped, not exited";
}
