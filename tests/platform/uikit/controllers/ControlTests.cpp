/*
 * Drives buttons and gesture recognisers with simulated touches and checks which actions run, in
 * what order and how often. ControlScreen shows a root controller and puts one button at a known
 * frame, so the touch points in the tests can be worked out from that frame. Touches go in through
 * the driver, or through the raw began, moved and ended calls where the start and end points
 * differ. Actions then write to counters or string lists that they capture by reference, so those
 * locals have to outlive the touches. Small delegates and one-row tables supply the answers that
 * recognisers and cells ask for.
 */
#include "ControllerTestSupport.h"

#include "platform/quartzcore/CGImage.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UITextField.h"

#include <gtest/gtest.h>

namespace {
// Records its calls in order. One handler takes the button type and the other the base control
// type, so addTarget is used with both signatures.
struct Target {
  std::vector<std::string> calls;
  void tapped(UIButton&) { calls.push_back("tapped"); }
  void other(UIControl&) { calls.push_back("other"); }
};

// The button spans x 100 to 200 and y 100 to 140, which puts its centre at 150, 120. Points such
// as 20, 400 fall outside it, on the root view.
struct ControlScreen : Screen {
  std::shared_ptr<UIButton> button = UIButton::button(UIButtonType::custom, {100, 100, 100, 40});
  ControlScreen() {
    // The root has to be shown first, because the next line asks the window for its root
    // controller's view.
    show(controller("root"));
    rootViewController(*window)->view()->addSubview(button);
    // The button joins after show() has settled the window, so it needs a layout pass of its own
    // before a touch is sent.
    driver.layout();
  }
};
}  // namespace

// Three sends in all: the closure runs in each of them, while the target loses first one handler
// and then both.
TEST(ControlTest, TargetsRunInAddOrderOnceEachAndNotAfterTheTargetIsGone) {
  ControlScreen s;
  auto target = std::make_shared<Target>();
  std::vector<std::string> order;
  s.button->addAction([&](UIControl&) { order.push_back("closure"); }, UIControlEventTouchUpInside);
  s.button->addTarget(target, &Target::tapped, UIControlEventTouchUpInside);
  s.button->addTarget(target, &Target::tapped, UIControlEventTouchUpInside);  // the same again: ignored
  s.button->addTarget(target, &Target::other, UIControlEventTouchUpInside);
  s.button->sendActions(UIControlEventTouchUpInside);
  EXPECT_EQ(target->calls, (std::vector<std::string>{"tapped", "other"}));
  EXPECT_EQ(order.size(), 1u);

  // Removal is by target, method and event together, so tapped stays registered for the same
  // target and event.
  s.button->removeTarget(target, &Target::other, UIControlEventTouchUpInside);
  target->calls.clear();
  s.button->sendActions(UIControlEventTouchUpInside);
  EXPECT_EQ(target->calls, (std::vector<std::string>{"tapped"}));

  target.reset();  // weak: a gone target is skipped, the rest still run
  s.button->sendActions(UIControlEventTouchUpInside);
  // One closure call from each of the three sends; the last came after the target was released.
  EXPECT_EQ(order.size(), 3u);
}

TEST(ControlTest, TrackingSendsTheEventsOfWhereTheTouchEnds) {
  // Inside is the exact bounds at the touch's end: no margin.
  struct Case {
    const char* name;
    CGPoint end;
    std::vector<std::string> events;
  };
  // The far corner of the button is 200, 140. The second end point lies half a point inside both
  // far edges; the third is half a point past the right edge, with y kept inside so that x alone
  // decides.
  const Case cases[] = {
      {"ends inside", {150, 120}, {"down", "highlighted", "upInside"}},
      {"ends on the last point inside", {199.5, 139.5}, {"down", "highlighted", "upInside"}},
      {"ends just outside", {200.5, 120}, {"down", "highlighted", "upOutside"}},
  };
  for (auto& k : cases) {
    // A new screen for each case, so no highlight or action carries over from the one before.
    ControlScreen s;
    std::vector<std::string> events;
    auto b = s.button;
    b->addAction(
        [&](UIControl& c) {
          events.push_back("down");
          // Read inside the touch-down action: the highlight must already be set when the event is
          // sent, not afterwards.
          if (c.isHighlighted()) events.push_back("highlighted");
        },
        UIControlEventTouchDown);
    b->addAction([&](UIControl&) { events.push_back("upInside"); }, UIControlEventTouchUpInside);
    b->addAction([&](UIControl&) { events.push_back("upOutside"); }, UIControlEventTouchUpOutside);
    // Each touch starts at the button's centre and only the end differs. A driver tap could not
    // express this, as it takes a single place.
    UIGestureRecognizer::sendTouchBegan(*s.window, {150, 120});
    UIGestureRecognizer::sendTouchMoved(k.end);
    UIGestureRecognizer::sendTouchEnded(k.end);
    EXPECT_EQ(events, k.events) << k.name;
    // The highlight has to go when the touch ends, whether it ended inside or outside.
    EXPECT_FALSE(b->isHighlighted()) << k.name;
  }
}

TEST(ControlTest, DisabledOrHiddenControlsGetNoTouches) {
  // Variant 0 disables the button and variant 1 hides it; either one alone must keep the action
  // from running.
  for (int variant = 0; variant < 2; ++variant) {
    ControlScreen s;
    int taps = 0;
    s.button->addAction([&](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
    if (variant == 0)
      s.button->setEnabled(false);
    else
      s.button->setHidden(true);
    s.driver.tap(s.button);
    EXPECT_EQ(taps, 0) << variant;
  }
}

// Walks one button through combined states. Only normal and selected have a title and only normal
// has a colour, so the other combinations show which entry the lookup falls back to.
TEST(ControlTest, ButtonStatesFallBackToNormal) {
  ControlScreen s;
  s.button->setTitle("Normal", UIControlStateNormal);
  s.button->setTitle("Selected", UIControlStateSelected);
  s.button->setTitleColor(UIColor::red(), UIControlStateNormal);
  EXPECT_EQ(s.button->currentTitle(), "Normal");
  // Highlighted has no title of its own, so the normal one stays.
  s.button->setHighlighted(true);
  EXPECT_EQ(s.button->currentTitle(), "Normal");
  s.button->setSelected(true);
  EXPECT_EQ(s.button->currentTitle(), "Selected") << "highlighted and selected falls back to selected";
  // The button ends up disabled and selected. Its title still comes from the selected entry, while
  // its colour, set for normal alone, falls back to that.
  s.button->setEnabled(false);
  s.button->setHighlighted(false);
  EXPECT_EQ(s.button->currentTitleColor(), UIColor::red());
  // Looks at the label itself, to show that the resolved title reaches the view and not just the
  // getter.
  EXPECT_EQ(s.button->titleLabel()->text(), "Selected");
}

TEST(ControlTest, ButtonTitlesArePaddedTruncateInTheMiddleAndAWrappingOneIsTallAtOnce) {
  ControlScreen s;
  auto root = rootViewController(*s.window)->view();
  auto ok = UIButton::button(UIButtonType::system);
  ok->setTitle("OK", UIControlStateNormal);
  // The height of one line is measured from the label, so the sums below hold whatever the font's
  // metrics are.
  CGFloat line = ok->titleLabel()->intrinsicContentSize().height;
  EXPECT_EQ(ok->intrinsicContentSize().height, line + 12) << "a classic button pads its title 6 pt above and below";
  // The insets run top, left, bottom, right, so 2 above and 2 below give the line height plus 4
  // instead of plus 12.
  ok->setContentEdgeInsets({2, 0, 2, 0});
  EXPECT_EQ(ok->intrinsicContentSize().height, line + 4) << "insets of its own replace the padding";
  auto icon = UIButton::button(UIButtonType::custom);
  icon->setImage(UIImage::fromCGImage(CGImage::filled(20, 20, 1, 0, 0, 1)), UIControlStateNormal);
  EXPECT_EQ(icon->intrinsicContentSize(), (CGSize{20, 20})) << "no title, no padding";
  EXPECT_EQ(ok->titleLabel()->lineBreakMode(), NSLineBreakMode::byTruncatingMiddle);

  auto wrapping = UIButton::button(UIButtonType::system);
  wrapping->setTitle("A title long enough to need three lines here", UIControlStateNormal);
  // Zero means no limit on the number of lines, which lets the title wrap.
  wrapping->titleLabel()->setNumberOfLines(0);
  wrapping->setTranslatesAutoresizingMaskIntoConstraints(false);
  root->addSubview(wrapping);
  // Position and width are fixed but height is not, so the height has to come from the button's
  // own content size at a width of 120. That size depends on the width, which is what makes the
  // first layout the hard case.
  NSLayoutConstraint::activate({wrapping->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 20),
                                wrapping->topAnchor().constraintEqualTo(root->topAnchor(), 300),
                                wrapping->widthAnchor().constraintEqualToConstant(120)});
  root->layoutIfNeeded();
  // Measures the label at the same 120 points the constraint gives the button, so the two heights
  // can be compared exactly.
  CGFloat wrapped = wrapping->titleLabel()->sizeThatFits({120, 0}).height;
  EXPECT_GT(wrapped, 2 * line) << "the title wraps at the button's width";
  EXPECT_EQ(wrapping->frame().size.height, wrapped + 12) << "on the first layout";
  EXPECT_EQ(wrapping->titleLabel()->frame().size.height, wrapped) << "the label shows every line";
}

namespace {
// Agrees to every pair of recognisers it is asked about.
struct Simultaneous : UIGestureRecognizerDelegate {
  bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer&, UIGestureRecognizer&) override {
    return true;
  }
};
// Refuses touches whose view is a button. The touch holds its view weakly: if the view is gone,
// the cast gives null and the touch is accepted.
struct NotOnButtons : UIGestureRecognizerDelegate {
  bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, const UITouch& touch) override {
    return !std::dynamic_pointer_cast<UIButton>(touch.view.lock());
  }
};
}  // namespace

// Both recognisers sit on the same view and would take the same tap. Without the delegate the
// counts are 1 and 0, with it 1 and 1.
TEST(GestureTest, OfTwoTapRecognizersOnlyTheFirstFiresUnlessSimultaneousIsAllowed) {
  for (bool allow : {false, true}) {
    ControlScreen s;
    auto view = rootViewController(*s.window)->view();
    int first = 0, second = 0;
    auto a = std::make_shared<UITapGestureRecognizer>();
    auto b = std::make_shared<UITapGestureRecognizer>();
    a->addAction([&](UIGestureRecognizer& g) {
      // A tap has no began or changed phase to report; its action sees the ended state.
      EXPECT_EQ(g.state(), UIGestureRecognizer::State::ended);
      ++first;
    });
    b->addAction([&](UIGestureRecognizer&) { ++second; });
    auto delegate = std::make_shared<Simultaneous>();
    // The delegate is set on the second recogniser only, so a yes from one side of the pair is
    // enough.
    if (allow) b->setDelegate(delegate);
    addGestureRecognizer(*view, a);
    addGestureRecognizer(*view, b);
    s.driver.tap(CGPoint{20, 400});
    EXPECT_EQ(first, 1) << allow;
    EXPECT_EQ(second, allow ? 1 : 0) << allow;
    // "Remove the first": the other one recognises from then on.
    removeGestureRecognizer(*view, *gestureRecognizers(*view).front());
    s.driver.tap(CGPoint{20, 400});
    // One more tap than before: 0 becomes 1 without the delegate, and 1 becomes 2 with it.
    EXPECT_EQ(second, allow ? 2 : 1) << allow;
  }
}

TEST(GestureTest, DelegateCanKeepTouchesOnButtonsAwayAndPanReportsTranslation) {
  ControlScreen s;
  auto view = rootViewController(*s.window)->view();
  int taps = 0, buttonTaps = 0;
  auto tap = std::make_shared<UITapGestureRecognizer>();
  tap->setCancelsTouchesInView(false);
  auto delegate = std::make_shared<NotOnButtons>();
  tap->setDelegate(delegate);
  tap->addAction([&](UIGestureRecognizer&) { ++taps; });
  addGestureRecognizer(*view, tap);
  s.button->addAction([&](UIControl&) { ++buttonTaps; }, UIControlEventTouchUpInside);
  s.driver.tap(s.button);
  // This point is bare root view, so the delegate lets the touch through and the recogniser counts
  // its one tap.
  s.driver.tap(CGPoint{20, 400});
  EXPECT_EQ(buttonTaps, 1);
  EXPECT_EQ(taps, 1);

  auto pan = std::make_shared<UIPanGestureRecognizer>();
  std::vector<UIGestureRecognizer::State> states;
  CGPoint last;
  pan->addAction([&](UIGestureRecognizer& g) {
    states.push_back(g.state());
    last = static_cast<UIPanGestureRecognizer&>(g).translation(view.get());
  });
  // The tap recogniser stays attached to the same view, so the swipe also shows that a drag leaves
  // its count at 1.
  addGestureRecognizer(*view, pan);
  s.driver.swipe({50, 500}, {100, 0});
  // Stops the test here if too few states came, because front() and back() below need a list that
  // isn't empty.
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(states.front(), UIGestureRecognizer::State::began);
  EXPECT_EQ(states.back(), UIGestureRecognizer::State::ended);
  // The swipe's second argument is a distance, not an end point: from x 50 it moves by 100, and
  // the translation is 100 rather than 50.
  EXPECT_EQ(last.x, 100);
  EXPECT_EQ(taps, 1) << "a drag is no tap";
}

namespace {
// Serves as both data source and delegate of a one-row table and counts selections.
struct OneRow : UITableViewDataSource, UITableViewDelegate {
  int selections = 0;
  long numberOfRows(UITableView&, long) override { return 1; }
  std::shared_ptr<UITableViewCell> cellForRow(UITableView&, IndexPath) override {
    auto cell = UITableViewCell::make(UITableViewCellStyle::default_, "Row");
    cell->textLabel()->setText("Only row");
    return cell;
  }
  void didSelectRow(UITableView&, IndexPath) override { ++selections; }
};
}  // namespace

TEST(GestureTest, AnAncestorsSingleTapYieldsToButtonsButNotToFieldsOrCells) {
  // Both settings of touch cancelling run through the same steps. The button's result is the same
  // either way, while the field and the cell lose their touch when cancelling is on.
  for (bool cancels : {true, false}) {
    ControlScreen s;
    auto root = rootViewController(*s.window)->view();
    auto field = UIView::make<UITextField>(CGRect{20, 200, 200, 40});
    root->addSubview(field);
    auto table = UIView::make<UITableView>(CGRect{0, 300, 390, 200});
    auto rows = std::make_shared<OneRow>();
    table->setDataSource(rows);
    table->setTableDelegate(rows);
    root->addSubview(table);
    int keyboardTaps = 0, buttonTaps = 0, ownTaps = 0;
    auto dismissKeyboard = std::make_shared<UITapGestureRecognizer>();
    dismissKeyboard->setCancelsTouchesInView(cancels);
    dismissKeyboard->addAction([&](UIGestureRecognizer&) { ++keyboardTaps; });
    addGestureRecognizer(*root, dismissKeyboard);
    s.button->addAction([&](UIControl&) { ++buttonTaps; }, UIControlEventTouchUpInside);
    s.driver.layout();

    EXPECT_TRUE(s.driver.tap(s.button));
    EXPECT_EQ(buttonTaps, 1) << cancels;
    EXPECT_EQ(keyboardTaps, 0) << "the button's tap is its own, cancels " << cancels;

    // The recogniser fires here in both passes. With cancelling on, the field loses the touch and
    // does not become first responder; with it off, it does.
    EXPECT_TRUE(s.driver.tap(field));
    EXPECT_EQ(keyboardTaps, 1) << cancels;
    EXPECT_EQ(field->isFirstResponder(), !cancels) << "a field is not exempt";

    // The driver finds the label by its text and taps there, so the touch reaches the cell through
    // its content.
    EXPECT_TRUE(s.driver.tap(s.driver.findText("Only row")));
    EXPECT_EQ(keyboardTaps, 2) << cancels;
    EXPECT_EQ(rows->selections, cancels ? 0 : 1) << "a cell is not exempt";

    // A double tap is not the button's action, and a recogniser on the button itself is its own.
    auto doubleTap = std::make_shared<UITapGestureRecognizer>();
    doubleTap->setNumberOfTapsRequired(2);
    int doubleTaps = 0;
    doubleTap->addAction([&](UIGestureRecognizer&) { ++doubleTaps; });
    // The single-tap recogniser comes off first, so that only the double tap is left to compete
    // with the button.
    removeGestureRecognizer(*root, *dismissKeyboard);
    addGestureRecognizer(*root, doubleTap);
    s.driver.tap(s.button);
    s.driver.tap(s.button);
    EXPECT_EQ(doubleTaps, 1) << cancels;
    // Moves the clock on, so the next tap stands apart from the two before it.
    s.driver.advance(1);
    removeGestureRecognizer(*root, *doubleTap);
    auto own = std::make_shared<UITapGestureRecognizer>();
    own->addAction([&](UIGestureRecognizer&) { ++ownTaps; });
    addGestureRecognizer(*s.button, own);
    s.driver.tap(s.button);
    EXPECT_EQ(ownTaps, 1) << cancels;
  }
}

namespace {
struct JournalRow : UITableViewDataSource, UITableViewDelegate {
  // Not owned. It must be set before a row is tapped, and the list it points to must outlive the
  // table's use of it, since didSelectRow uses it unchecked.
  std::vector<std::string>* journal = nullptr;
  long numberOfRows(UITableView&, long) override { return 1; }
  std::shared_ptr<UITableViewCell> cellForRow(UITableView&, IndexPath) override {
    auto cell = UITableViewCell::make(UITableViewCellStyle::default_, "Row");
    cell->textLabel()->setText("Only row");
    return cell;
  }
  void didSelectRow(UITableView&, IndexPath) override { journal->push_back("row selected"); }
};
}  // namespace

// The keyboard-closing tap screens put on their root view: a button's tap is the button's own, so
// the field keeps editing through the action unless the app ends it; a tap the recogniser does
// take ends the editing before the touched row hears of it.
TEST(GestureTest, AButtonActsWhileTheFieldStillEditsAndATapElsewhereEndsEditingBeforeTheRowHearsIt) {
  ControlScreen s;
  auto root = rootViewController(*s.window)->view();
  std::vector<std::string> journal;
  auto field = UIView::make<UITextField>(CGRect{20, 200, 200, 40});
  field->addAction([&](UIControl&) { journal.push_back("editing ended"); }, UIControlEventEditingDidEnd);
  root->addSubview(field);
  auto table = UIView::make<UITableView>(CGRect{0, 300, 390, 200});
  auto rows = std::make_shared<JournalRow>();
  rows->journal = &journal;
  table->setDataSource(rows);
  table->setTableDelegate(rows);
  root->addSubview(table);
  auto closeKeyboard = std::make_shared<UITapGestureRecognizer>();
  // With cancelling on, the row would not hear of the tap, and the order checked at the end could
  // not be seen.
  closeKeyboard->setCancelsTouchesInView(false);
  closeKeyboard->addAction([&](UIGestureRecognizer&) {
    journal.push_back("keyboard tap");
    // The field resigns within this call, so its editing-ended action writes to the journal before
    // the touch goes on to the row.
    root->endEditing(true);
  });
  addGestureRecognizer(*root, closeKeyboard);
  s.button->addAction(
      [&](UIControl&) { journal.push_back(field->isFirstResponder() ? "button, still editing" : "button"); },
      UIControlEventTouchUpInside);
  s.driver.layout();

  // Focus is given directly and not by a tap, because a tap on the field would also fire the
  // root's recogniser and write to the journal.
  ASSERT_TRUE(field->becomeFirstResponder());
  ASSERT_TRUE(s.driver.tap(s.button));
  EXPECT_EQ(journal, (std::vector<std::string>{"button, still editing"}));
  EXPECT_TRUE(field->isFirstResponder()) << "only the app ends it";

  journal.clear();
  ASSERT_TRUE(s.driver.tap(s.driver.findText("Only row")));
  // The recogniser's action comes first, the end of editing happens inside it, and the row's
  // selection follows.
  EXPECT_EQ(journal, (std::vector<std::string>{"keyboard tap", "editing ended", "row selected"}));
}
