/*
 * Checks view layout from the first mark to the final frame: when passes run, how constraints,
 * autoresizing masks and stack views place views, and how initialisation and animation fit in. The
 * fixture shows a 320 x 480 key window and installs a measurer of 10 points a character, so
 * expected frames can be worked out by hand. Text and constraint changes only mark views; turn()
 * then does the pending work, unless a test asks for it at once with layoutIfNeeded. Counting and
 * similar subclasses log calls and count passes, which lets the tests check how often layout ran
 * as well as where it put things.
 */
#include "platform/uikit/UIView.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/uikit/TextMeasurer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStackView.h"
#include "platform/uikit/UITextView.h"

#include <gtest/gtest.h>

namespace {

// Logs life-cycle calls under its name and counts layout passes. The log is borrowed from the
// test, and null turns logging off.
struct Counting : UIView {
  explicit Counting(UIFactoryKey key, std::vector<std::string>* l = nullptr, std::string n = {})
      : UIView(key), log(l), name(std::move(n)) {}
  std::vector<std::string>* log = nullptr;
  std::string name;
  int passes = 0;
  // Runs at the end of every layout pass, after the count, so a test can change the view from
  // inside its own layout.
  std::function<void(Counting&)> duringLayout;
  void initWithFrame(CGRect f) override {
    UIView::initWithFrame(f);
    if (log) log->push_back(name + ".init");
  }
  void layoutSubviews() override {
    UIView::layoutSubviews();
    ++passes;
    if (log) log->push_back(name + ".layout");
    if (duringLayout) duringLayout(*this);
  }
  void didMoveToWindow() override {
    // The window is already the new one when this is called, so its presence tells joining from
    // leaving.
    if (log) log->push_back(name + (window() ? ".inWindow" : ".outOfWindow"));
  }
  void willMoveToSuperview(const std::shared_ptr<UIView>& s) override {
    if (log) log->push_back(name + (s ? ".willMove" : ".willMove(nil)"));
  }
};

struct Fixture : ::testing::Test {
  std::shared_ptr<Environment> env = Environment::make();
  std::shared_ptr<UIWindow> window = UIView::make<UIWindow>({0, 0, 320, 480});
  void SetUp() override {
    window->makeKeyAndVisible();
    // Every text measures 10 points a character and 20 a line, whatever the font.
    TextMeasurer::setCurrent(std::make_shared<FixedTextMeasurer>([](const TextMeasurer::Request& r) {
      return CGSize{10.0 * double(r.text->length()), 20};
    }));
  }
  // Runs the loop until nothing is pending, which may take several layout passes and not just one.
  void turn() { env->mainRunLoop().runUntilIdle(); }
};

using UIViewLayoutTest = Fixture;

TEST_F(UIViewLayoutTest, PassRunsOnceATurnTopDownAndStopsWhenNothingChanges) {
  std::vector<std::string> log;
  auto parent = UIView::make<Counting>({0, 0, 100, 100}, &log, "parent");
  auto child = UIView::make<Counting>({0, 0, 10, 10}, &log, "child");
  // The parent has no window yet, so the child gets no window call here. Both get theirs when the
  // parent is added below, the parent first.
  parent->addSubview(child);
  window->addSubview(parent);
  turn();
  EXPECT_EQ(log, (std::vector<std::string>{"parent.init", "child.init", "child.willMove", "parent.willMove",
                                           "parent.inWindow", "child.inWindow", "parent.layout", "child.layout"}));
  log.clear();
  // Equal values never invalidate.
  parent->setFrame(parent->frame());
  // Colour, alpha and transform do change here, but they affect only how the view is shown and
  // must not bring a layout pass.
  parent->setBackgroundColor(UIColor::red());
  parent->setAlpha(0.5);
  parent->setTransform(CGAffineTransform::makeScale(2, 2));
  turn();
  EXPECT_TRUE(log.empty());
  // The new width and the explicit mark fall into the same turn and share one pass. The child is
  // not laid out, as its own frame stays the same.
  parent->setBounds({0, 0, 120, 100});
  parent->setNeedsLayout();
  turn();
  EXPECT_EQ(log, (std::vector<std::string>{"parent.layout"})) << "one pass for two marks";
}

TEST_F(UIViewLayoutTest, MarksRaisedInOwnLayoutWaitForTheNextPassAndALoopIsStopped) {
  auto view = UIView::make<Counting>({0, 0, 50, 50});
  // Passes 1 to 3 mark the view again and pass 4 does not. layoutIfNeeded runs only the first and
  // leaves its mark standing; the turn then runs the other three.
  int budget = 3;
  view->duringLayout = [&](Counting& self) {
    if (budget-- > 0) self.setNeedsLayout();
  };
  window->addSubview(view);
  view->layoutIfNeeded();
  EXPECT_EQ(view->passes, 1) << "not recursive";
  turn();
  EXPECT_EQ(view->passes, 4);
  // A view that always re-marks itself is stopped and run-until-idle still ends.
  view->duringLayout = [](Counting& self) { self.setNeedsLayout(); };
  view->setNeedsLayout();
  EXPECT_TRUE(env->mainRunLoop().runUntilIdle());
  int stoppedAt = view->passes;
  // Four passes came before. The engine may give a view that keeps marking itself at most 66 more
  // before it stops.
  EXPECT_LE(stoppedAt, 4 + 66);
  turn();
  // The mark left over from the stopped loop must not start it again by itself at the next turn.
  EXPECT_EQ(view->passes, stoppedAt);
  view->setNeedsLayout();  // an outside change gives it another chance
  turn();
  EXPECT_GT(view->passes, stoppedAt);
}

// A view that asks for a constraint pass from its own layout, as a pop-up list placed by constants does.
struct SelfPlacing : Counting {
  using Counting::Counting;
  // Made by its default initialiser, so it exists before initWithFrame adds it to the view.
  std::shared_ptr<UIView> box = UIView::make<UIView>();
  std::shared_ptr<NSLayoutConstraint> top;
  CGFloat wanted = 10;
  int constraintPasses = 0;
  void initWithFrame(CGRect f) override {
    Counting::initWithFrame(f);
    addSubview(box);
    box->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Only this constraint has a constant that changes; it starts at 0, so any other y shows that
    // updateConstraints has run.
    top = box->topAnchor().constraintEqualTo(topAnchor(), 0);
    NSLayoutConstraint::activate({top, box->leadingAnchor().constraintEqualTo(leadingAnchor()),
                                  box->widthAnchor().constraintEqualToConstant(20),
                                  box->heightAnchor().constraintEqualToConstant(20)});
    // Each layout asks for another constraint pass. If such a pass brought a layout by itself, the
    // two would call each other without end.
    duringLayout = [](Counting& self) { self.setNeedsUpdateConstraints(); };
  }
  void updateConstraints() override {
    ++constraintPasses;
    // An equal constant changes nothing, and the chain ends here. A new one moves the box and
    // brings one more layout, whose request then finds the constant equal.
    top->setConstant(wanted);
  }
};

TEST_F(UIViewLayoutTest, AConstraintPassAloneLaysNothingOutSoEqualConstantsEndIt) {
  auto view = UIView::make<SelfPlacing>({0, 0, 100, 100});
  window->addSubview(view);
  EXPECT_TRUE(env->mainRunLoop().runUntilIdle());
  EXPECT_EQ(view->box->frame(), CGRect(0, 10, 20, 20));
  EXPECT_LE(view->passes, 2) << "no loop through the view's own requests";
  int passes = view->passes, constraintPasses = view->constraintPasses;
  // A new constant moves the box and so lays the view out once more, then it settles.
  view->wanted = 30;
  view->setNeedsUpdateConstraints();
  EXPECT_TRUE(env->mainRunLoop().runUntilIdle());
  EXPECT_EQ(view->box->frame(), CGRect(0, 30, 20, 20));
  EXPECT_EQ(view->passes, passes + 1);
  // One constraint pass for the request above and one for the request made by the layout that
  // follows it.
  EXPECT_LE(view->constraintPasses, constraintPasses + 2);
}

TEST_F(UIViewLayoutTest, AddingASubviewAgainWhereItStandsMarksNothing) {
  auto view = UIView::make<Counting>({0, 0, 50, 50});
  auto back = UIView::make<UIView>(), front = UIView::make<UIView>();
  view->addSubview(back);
  view->addSubview(front);
  // If adding the frontmost subview again counted as a change, every pass would mark the view for
  // another one and the count would climb.
  view->duringLayout = [&](Counting& self) { self.addSubview(front); };  // already the frontmost
  window->addSubview(view);
  turn();
  int settled = view->passes;
  EXPECT_EQ(settled, 1) << "the re-add is an equal value";
  turn();
  EXPECT_EQ(view->passes, settled);
  // This view stands behind front, so adding it again changes the order and must bring a pass.
  view->addSubview(back);  // a real move still lays out again
  EXPECT_EQ(view->subviews().back(), back);
  turn();
  EXPECT_GT(view->passes, settled);
}

// A text view whose look is set again at every layout, with the values it already has.
struct RestyledTextView : UITextView {
  using UITextView::UITextView;
  int passes = 0;
  void layoutSubviews() override {
    UITextView::layoutSubviews();
    ++passes;
    setFont(UIFont::systemFont(14));
    setTextColor(UIColor::red());
    setTextAlignment(NSTextAlignment::center);
    setTextContainerInset({4, 4, 4, 4});
  }
};

TEST_F(UIViewLayoutTest, ATextViewGivenItsOwnSettingsAgainMarksNothing) {
  auto text = UIView::make<RestyledTextView>({0, 0, 200, 100});
  text->setText("Terms");
  window->addSubview(text);
  turn();
  int settled = text->passes;
  EXPECT_LE(settled, 2) << "the first pass changes them once";
  // One mark has to give exactly one pass: the four setters inside the layout now find equal
  // values and must add no mark of their own.
  text->setNeedsLayout();
  turn();
  EXPECT_EQ(text->passes, settled + 1);
}

TEST_F(UIViewLayoutTest, ALabelUpdatedEverySecondGivesOnePassATick) {
  auto host = UIView::make<Counting>({0, 0, 300, 100});
  auto label = UIView::make<UILabel>();
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  host->addSubview(label);
  window->addSubview(host);
  NSLayoutConstraint::activate({label->leadingAnchor().constraintEqualTo(host->leadingAnchor()),
                                label->topAnchor().constraintEqualTo(host->topAnchor())});
  turn();
  // Counted from here on, so the passes of the first layout stay out of the result.
  int start = host->passes;
  int seconds = 0;
  auto timer = Timer::scheduledTimer(1.0, /*repeats=*/true, [&](Timer&) {
    ++seconds;
    label->setText(std::string(size_t(seconds), 'x'));  // a new size each tick
    label->setTextColor(UIColor::black());              // and an equal colour
  });
  // Fires the timer at 1, 2 and 3 seconds. Each tick makes the label 10 points wider, up to 30,
  // and lays the host out once. The checks follow without a turn(), so advancing the clock has to
  // run the pending layout too.
  env->clock().advance(3);
  // The callback refers to locals of this test, so the repeating timer has to stop before they are
  // gone.
  timer->invalidate();
  EXPECT_EQ(host->passes - start, 3);
  EXPECT_EQ(label->frame().size.width, 30);
}

struct BaseStyled : UIView {
  using UIView::UIView;
  std::vector<std::string> steps;
  virtual int style() const { return 0; }
  // Runs once the object is fully constructed, so style() reaches the override in the subclass.
  // Called from this class's constructor it would give 0.
  void initWithFrame(CGRect f) override {
    UIView::initWithFrame(f);
    steps.push_back("base setup sees style " + std::to_string(style()));
  }
};
struct DerivedStyled : BaseStyled {
  using BaseStyled::BaseStyled;
  int chosen = 7;  // a stored default, in place before any initialiser runs
  int style() const override { return chosen; }
  // Base set-up goes first, so the subclass finds it finished when its own steps begin.
  void initWithFrame(CGRect f) override {
    BaseStyled::initWithFrame(f);
    steps.push_back("derived setup");
  }
  std::shared_ptr<CALayer> makeBackingLayer() const override { return CAShapeLayer::make(); }
};

TEST_F(UIViewLayoutTest, InitialiserSequenceRunsDefaultsThenBaseThenSubclass) {
  auto v = UIView::make<DerivedStyled>({1, 2, 3, 4});
  EXPECT_EQ(v->steps, (std::vector<std::string>{"base setup sees style 7", "derived setup"}));
  EXPECT_EQ(v->frame(), CGRect(1, 2, 3, 4));
  EXPECT_TRUE(std::dynamic_pointer_cast<CAShapeLayer>(v->layer())) << "the class chooses its layer";
  EXPECT_EQ(v->layer()->frame(), v->frame()) << "the layer follows the view";
}

TEST_F(UIViewLayoutTest, AutoresizingFollowsTheSuperviewAtOnce) {
  // A 100 x 100 superview grows to 200 x 150 around a child at (10, 20, 60, 40); the change goes
  // to the flexible parts in proportion to their sizes.
  struct Case {
    // The superview gains 100 across and 50 down. With only the side margins of 10 and 30
    // flexible, the left one takes 100 * 10 / 40 = 25 and x becomes 35. With the width of 60
    // flexible as well, the shares are 10, 60 and 30, so x becomes 20 and the width 120.
    unsigned mask;
    CGRect expected;
  } cases[] = {
      {UIViewAutoresizingNone, {10, 20, 60, 40}},
      {UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleBottomMargin, {10, 20, 160, 40}},
      {UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight, {10, 20, 160, 90}},
      {UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin, {110, 70, 60, 40}},
      {UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin,
       {10 + 100 * 10.0 / 40, 20, 60, 40}},
      {UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleRightMargin,
       {20, 20, 120, 40}},
      {UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleHeight,
       {10, 20 + 50 * 20.0 / 60, 60, 40 + 50 * 40.0 / 60}},
  };
  for (auto& c : cases) {
    auto parent = UIView::make({0, 0, 100, 100});
    auto child = UIView::make({10, 20, 60, 40});
    child->setAutoresizingMask(c.mask);
    parent->addSubview(child);
    parent->setFrame({0, 0, 200, 150});
    EXPECT_EQ(child->frame(), c.expected) << "mask " << c.mask;
    // Frames laid out by the engine around it agree with the mask.
    window->addSubview(parent);
    // Placed by constraints on the edges of a child that is itself placed by its mask. It meets
    // the child's corner only if the engine and the mask agree on where the child is.
    auto follower = UIView::make();
    follower->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->addSubview(follower);
    NSLayoutConstraint::activate({follower->leadingAnchor().constraintEqualTo(child->trailingAnchor()),
                                  follower->topAnchor().constraintEqualTo(child->bottomAnchor()),
                                  follower->widthAnchor().constraintEqualToConstant(1),
                                  follower->heightAnchor().constraintEqualToConstant(1)});
    // Shrinks the parent again with both kinds of layout in place. The check below uses the
    // child's frame as it then is, not the one from the table.
    parent->setFrame({0, 0, 100, 100});
    window->layoutIfNeeded();
    EXPECT_EQ(follower->frame().origin, CGPoint(child->frame().maxX(), child->frame().maxY())) << "mask " << c.mask;
    parent->removeFromSuperview();
  }
}

TEST_F(UIViewLayoutTest, ConstraintsPlaceViewsAndLabelsTakeTheirMeasuredSize) {
  auto label = UIView::make<UILabel>();
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  label->setText("Xin chào");  // 8 characters under the fixed measurer
  auto box = UIView::make();
  box->setTranslatesAutoresizingMaskIntoConstraints(false);
  window->addSubview(label);
  window->addSubview(box);
  NSLayoutConstraint::activate({
      label->leadingAnchor().constraintEqualTo(window->leadingAnchor(), 16),
      label->topAnchor().constraintEqualTo(window->topAnchor(), 20),
      box->leadingAnchor().constraintEqualTo(label->trailingAnchor(), 8),
      box->trailingAnchor().constraintEqualTo(window->trailingAnchor(), -16),
      box->centerYAnchor().constraintEqualTo(label->centerYAnchor()),
      box->heightAnchor().constraintEqualTo(label->heightAnchor(), 2, 0),
  });
  EXPECT_EQ(label->intrinsicContentSize(), CGSize(80, 20));
  turn();
  EXPECT_EQ(label->frame(), CGRect(16, 20, 80, 20));
  // The label ends at 16 + 80 = 96 and its centre is at y = 30. The box runs from 96 + 8 = 104 to
  // 320 - 16 = 304, is 2 * 20 = 40 high and, centred on 30, begins at y = 10.
  EXPECT_EQ(box->frame(), CGRect(104, 10, 200, 40));
  // A longer text changes the intrinsic size and the layout follows on the next pass.
  label->setText("Xin chào bạn");
  turn();
  // Twelve characters now make 120, which pushes the box to 16 + 120 + 8 = 144.
  EXPECT_EQ(label->frame().size.width, 120);
  EXPECT_EQ(box->frame().origin.x, 144);
  // Changing a constant lays out again; an equal one does not.
  window->constraints().front()->setConstant(16);
  EXPECT_FALSE(window->needsLayout());
}

TEST_F(UIViewLayoutTest, PrioritiesAndInequalitiesBetweenViews) {
  auto a = UIView::make<UILabel>();
  a->setText("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");  // wants 300
  auto b = UIView::make<UILabel>();
  b->setText("bbbbbbbbbbbbbbb");  // wants 150
  for (auto& v : {a, b}) {
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(v);
  }
  // At 1000 the wish not to shrink is as strong as a required constraint, while a keeps its weaker
  // default. Together they want 450 of the 320 points, so a is left with 320 - 150 = 170.
  b->setContentCompressionResistancePriority(1000, NSLayoutConstraintAxis::horizontal);
  NSLayoutConstraint::activate({
      a->leadingAnchor().constraintEqualTo(window->leadingAnchor()),
      b->leadingAnchor().constraintGreaterThanOrEqualTo(a->trailingAnchor()),
      b->trailingAnchor().constraintEqualTo(window->trailingAnchor()),
      a->topAnchor().constraintEqualTo(window->topAnchor()),
      b->topAnchor().constraintEqualTo(window->topAnchor()),
  });
  turn();
  EXPECT_EQ(b->frame().size.width, 150) << "the view that resists at 1000 keeps its size";
  EXPECT_EQ(a->frame().size.width, 170) << "the other is compressed into what is left";
}

TEST_F(UIViewLayoutTest, ConflictBreaksTheLaterRequiredConstraint) {
  auto v = UIView::make();
  v->setTranslatesAutoresizingMaskIntoConstraints(false);
  window->addSubview(v);
  auto first = v->widthAnchor().constraintEqualToConstant(100);
  auto second = v->widthAnchor().constraintEqualToConstant(200);
  // Both widths are required and cannot hold together. The order in this list decides: the first
  // is kept and the second gives way.
  NSLayoutConstraint::activate({first, second, v->heightAnchor().constraintEqualToConstant(10),
                                v->leftAnchor().constraintEqualTo(window->leftAnchor()),
                                v->topAnchor().constraintEqualTo(window->topAnchor())});
  turn();
  EXPECT_EQ(v->frame().size.width, 100);
  // The two widths and the height make three. The left and top constraints tie the view to the
  // window and are not held by the view.
  EXPECT_EQ(v->constraints().size(), 3u) << "dimension constraints sit on the view itself, the broken one too";
}

TEST_F(UIViewLayoutTest, StackViewArrangesAndSkipsHiddenViews) {
  auto stack = UIView::make<UIStackView>();
  stack->setTranslatesAutoresizingMaskIntoConstraints(false);
  stack->setAxis(NSLayoutConstraintAxis::vertical);
  stack->setSpacing(10);
  window->addSubview(stack);
  std::vector<std::shared_ptr<UILabel>> rows;
  for (const char* t : {"one", "two", "three"}) {
    auto l = UIView::make<UILabel>();
    l->setText(t);
    stack->addArrangedSubview(l);
    rows.push_back(l);
  }
  // Nothing here sets a height, so the stack takes it from its rows: 3 * 20 + 2 * 10 = 80.
  NSLayoutConstraint::activate({stack->leadingAnchor().constraintEqualTo(window->leadingAnchor()),
                                stack->trailingAnchor().constraintEqualTo(window->trailingAnchor()),
                                stack->topAnchor().constraintEqualTo(window->topAnchor(), 5)});
  turn();
  EXPECT_EQ(rows[0]->frame(), CGRect(0, 0, 320, 20));
  // Row frames are in the stack's own coordinates, so its top offset of 5 does not show: the third
  // row starts at 2 * (20 + 10) = 60.
  EXPECT_EQ(rows[2]->frame(), CGRect(0, 60, 320, 20));
  EXPECT_EQ(stack->frame().size.height, 80);
  // A hidden row gives up its gap along with its height: the third row moves up to 30 and the
  // stack shrinks to 20 + 10 + 20 = 50.
  rows[1]->setHidden(true);
  turn();
  EXPECT_EQ(rows[2]->frame().origin.y, 30);
  EXPECT_EQ(stack->frame().size.height, 50);
  // Leaving the view tree also takes the row off the arranged list. The hidden one stays on it,
  // hence two.
  rows[2]->removeFromSuperview();
  EXPECT_EQ(stack->arrangedSubviews().size(), 2u);
}

TEST_F(UIViewLayoutTest, StackViewSpreadsGapsOrCentresEqually) {
  // Labels 10, 30 and 50 wide in a 300-wide row: equal gaps of 105, or centres 135 apart.
  struct Case {
    UIStackViewDistribution distribution;
    // The labels take 90 in all, which leaves (300 - 90) / 2 = 105 for each gap: 0, 10 + 105 =
    // 115, and 250. For equal centring the outer centres are 5 and 275, so the middle one is 140
    // and its label starts at 140 - 15 = 125.
    std::vector<CGFloat> expectedX;
  } cases[] = {{UIStackViewDistribution::equalSpacing, {0, 115, 250}},
               {UIStackViewDistribution::equalCentering, {0, 125, 250}}};
  for (auto& c : cases) {
    auto stack = UIView::make<UIStackView>();
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    stack->setDistribution(c.distribution);
    // Smaller than the gaps either distribution ends up with, so it must not show in the
    // positions.
    stack->setSpacing(4);
    window->addSubview(stack);
    std::vector<std::shared_ptr<UILabel>> items;
    for (const char* t : {"a", "abc", "abcde"}) {
      auto l = UIView::make<UILabel>();
      l->setText(t);
      stack->addArrangedSubview(l);
      items.push_back(l);
    }
    NSLayoutConstraint::activate({stack->leadingAnchor().constraintEqualTo(window->leadingAnchor()),
                                  stack->widthAnchor().constraintEqualToConstant(300),
                                  stack->topAnchor().constraintEqualTo(window->topAnchor())});
    turn();
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_NEAR(items[i]->frame().origin.x, c.expectedX[i], 0.01) << int(c.distribution) << " item " << i;
      // Item i has 2i + 1 characters, so the widths stay 10, 30 and 50: the spare room goes into
      // the gaps and stretches no label.
      EXPECT_NEAR(items[i]->frame().size.width, 10.0 * (2 * i + 1), 0.01);
    }
    stack->removeFromSuperview();
  }
}

TEST_F(UIViewLayoutTest, SameTreeGivesTheSameFrames) {
  // Where a ends and b begins is left open, since only the outer edges and the shared one are
  // tied, so many solutions fit. Each freshly built tree must still get the same one.
  auto build = [&] {
    auto root = UIView::make({0, 0, 300, 300});
    auto a = UIView::make(), b = UIView::make();
    for (auto& v : {a, b}) {
      v->setTranslatesAutoresizingMaskIntoConstraints(false);
      root->addSubview(v);
    }
    NSLayoutConstraint::activate({a->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
                                  b->leadingAnchor().constraintEqualTo(a->trailingAnchor()),
                                  b->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
                                  a->topAnchor().constraintEqualTo(root->topAnchor()),
                                  b->topAnchor().constraintEqualTo(root->topAnchor())});
    root->layoutIfNeeded();
    return std::pair{a->frame(), b->frame()};
  };
  auto first = build();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(build(), first);
}

TEST_F(UIViewLayoutTest, FittingSizeAndRightToLeftLeading) {
  // A cell-like container sized by its label and insets.
  auto cell = UIView::make();
  auto label = UIView::make<UILabel>();
  label->setText("abcdefghij");  // 100 x 20
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  cell->addSubview(label);
  NSLayoutConstraint::activate({label->leadingAnchor().constraintEqualTo(cell->leadingAnchor(), 12),
                                label->trailingAnchor().constraintEqualTo(cell->trailingAnchor(), -12),
                                label->topAnchor().constraintEqualTo(cell->topAnchor(), 8),
                                label->bottomAnchor().constraintEqualTo(cell->bottomAnchor(), -8)});
  // The width is 12 + 100 + 12 and the height 8 + 20 + 8. The cell is in no window and was given
  // no frame, so the size comes from its contents and constraints alone.
  EXPECT_EQ(cell->systemLayoutSizeFitting(UILayoutFittingCompressedSize), CGSize(124, 36));

  auto mirrored = UIView::make({0, 0, 200, 50});
  mirrored->setSemanticContentAttribute(UISemanticContentAttribute::forceRightToLeft);
  auto item = UIView::make();
  item->setTranslatesAutoresizingMaskIntoConstraints(false);
  mirrored->addSubview(item);
  NSLayoutConstraint::activate({item->leadingAnchor().constraintEqualTo(mirrored->leadingAnchor(), 10),
                                item->widthAnchor().constraintEqualToConstant(30),
                                item->topAnchor().constraintEqualTo(mirrored->topAnchor()),
                                item->heightAnchor().constraintEqualToConstant(10)});
  mirrored->layoutIfNeeded();
  // A positive leading constant points inwards from the right edge here: 200 - 10 - 30 = 160.
  EXPECT_EQ(item->frame(), CGRect(160, 0, 30, 10)) << "leading is the right edge right to left";
}

TEST_F(UIViewLayoutTest, VisualFormatPinsToBothEdges) {
  auto parent = UIView::make({0, 0, 100, 60});
  auto child = UIView::make();
  parent->addSubview(child);
  child->setTranslatesAutoresizingMaskIntoConstraints(false);
  // A usable format gives one constraint for each of the two edges. The last three give none: one
  // is tied to no edge, one names an unknown axis, and one has a gap that is not a number.
  const std::pair<const char*, size_t> cases[] = {{"H:|[v]|", 2}, {"V:|[v]|", 2}, {"H:|-8-[v]-8-|", 2},
                                                  {"H:[v]", 0},   {"X:|[v]|", 0}, {"H:|-x-[v]|", 0}};
  for (auto [format, count] : cases)
    EXPECT_EQ(NSLayoutConstraint::constraintsWithVisualFormat(format, child).size(), count) << format;
  NSLayoutConstraint::activate(NSLayoutConstraint::constraintsWithVisualFormat("H:|-8-[v]-8-|", child));
  NSLayoutConstraint::activate(NSLayoutConstraint::constraintsWithVisualFormat("V:|[v]|", child));
  parent->layoutIfNeeded();
  // The gaps leave 100 - 8 - 8 = 84 across, while the vertical format has none and fills all 60.
  EXPECT_EQ(child->frame(), CGRect(8, 0, 84, 60));
}

TEST_F(UIViewLayoutTest, TreeOperationsAndLookups) {
  auto root = UIView::make({0, 0, 100, 100});
  auto a = UIView::make({10, 10, 20, 20});
  auto b = UIView::make({5, 5, 5, 5});
  a->setTag(7);
  b->setTag(7);
  root->addSubview(b);
  root->addSubview(a);
  root->addSubview(b);  // moves to the front, never twice
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<UIView>>{a, b}));
  // Both subviews carry the tag 7, so the answer depends on their order, and a stands first after
  // b was moved to the front.
  EXPECT_EQ(root->viewWithTag(7), a) << "depth-first in order";
  a->addSubview(UIView::make({1, 1, 1, 1}));
  EXPECT_EQ(a->convertPointTo({1, 2}, root.get()), CGPoint(11, 12));
  window->addSubview(root);
  root->setTransform(CGAffineTransform::makeScale(2, 2));
  // A null target stands for window coordinates. The root doubles about its centre (50, 50), so
  // the corner at 10 goes to 50 + 2 * (10 - 50) = -30.
  EXPECT_EQ(a->convertPointTo({0, 0}, nullptr), CGPoint(-30, -30)) << "scaled about the centre";
  root->setTransform(CGAffineTransform::identity());
  // The point lies inside a, which covers 10 to 30, and outside b, which ends at 10. Changes to a
  // alone therefore decide the answers below.
  EXPECT_EQ(root->hitTest({15, 15}), a);
  a->setUserInteractionEnabled(false);
  EXPECT_EQ(root->hitTest({15, 15}), root) << "a view that takes no touches passes them to its parent";
  a->setUserInteractionEnabled(true);
  a->setHidden(true);
  EXPECT_EQ(root->hitTest({15, 15}), root);
  a->removeFromSuperview();
  EXPECT_EQ(a->superview(), nullptr);
  EXPECT_EQ(a->window(), nullptr);
}

TEST_F(UIViewLayoutTest, AnimateChangesTheModelAtOnceAndCompletesOnTheClock) {
  auto v = UIView::make({0, 0, 10, 10});
  window->addSubview(v);
  std::vector<bool> done;
  UIView::animate(
      0.3, 0.1, UIViewAnimationOptionCurveLinear, [&] { v->setAlpha(0); },
      [&](bool finished) { done.push_back(finished); });
  // The view holds the end value as soon as the block has run; the way there exists only as an
  // animation on its layer.
  EXPECT_EQ(v->alpha(), 0);
  auto anim = std::dynamic_pointer_cast<CABasicAnimation>(v->layer()->animation("opacity"));
  ASSERT_TRUE(anim);
  EXPECT_EQ(anim->duration(), 0.3);
  // A delay of 0.1 and a duration of 0.3 end at 0.4, so nothing is reported at 0.39 and the
  // completion has run by 0.41.
  env->clock().advance(0.39);
  EXPECT_TRUE(done.empty());
  env->clock().advance(0.02);
  EXPECT_EQ(done, std::vector<bool>{true});
  // Replaced before its end: completion with false, at once.
  UIView::animate(
      1, [&] { v->setAlpha(1); }, [&](bool finished) { done.push_back(finished); });
  // Takes the alpha over from the animation still running, whose completion must then report
  // false. This one has no completion, so done grows by a single entry.
  UIView::animate(1, [&] { v->setAlpha(0.5); });
  env->clock().advance(0.01);
  EXPECT_EQ(done, (std::vector<bool>{true, false}));
  // Constraint changes laid out inside the block animate the frames the engine writes.
  auto box = UIView::make();
  box->setTranslatesAutoresizingMaskIntoConstraints(false);
  window->addSubview(box);
  auto left = box->leftAnchor().constraintEqualTo(window->leftAnchor(), 0);
  NSLayoutConstraint::activate({left, box->topAnchor().constraintEqualTo(window->topAnchor()),
                                box->widthAnchor().constraintEqualToConstant(10),
                                box->heightAnchor().constraintEqualToConstant(10)});
  // Settles the box at x = 0 outside any animation, which gives the animated move below its
  // starting point.
  window->layoutIfNeeded();
  // The constant changes outside the block, but the frames are written by the layout that runs
  // inside it, and that is what makes the move animate.
  left->setConstant(100);
  UIView::animate(0.5, [&] { window->layoutIfNeeded(); });
  EXPECT_EQ(box->frame().origin.x, 100);
  auto move = std::dynamic_pointer_cast<CABasicAnimation>(box->layer()->animation("position"));
  ASSERT_TRUE(move);
  EXPECT_EQ(move->duration(), 0.5);
  // A layer's position is its centre, so a box 10 wide at x = 0 starts from 5.
  EXPECT_EQ(std::get<CGPoint>(move->fromValue()).x, 5);
  // Zero duration completes on the next turn.
  UIView::animate(
      0, [&] { v->setAlpha(0.2); }, [&](bool finished) { done.push_back(finished); });
  turn();
  // One entry for each call given a completion: the first fade, the replaced one and this one of
  // zero duration.
  EXPECT_EQ(done.size(), 3u);
}

TEST_F(UIViewLayoutTest, LabelTextAndAttributedTextMoveInStep) {
  auto label = UIView::make<UILabel>();
  EXPECT_FALSE(label->text());
  EXPECT_FALSE(label->attributedText());
  label->setText("");
  ASSERT_TRUE(label->text());
  // An empty string is a text that is present and measures nothing, unlike the absent text a new
  // label starts with.
  EXPECT_EQ(label->intrinsicContentSize(), CGSize(0, 0));
  NSAttributedString s("Hi", {{NSAttributedStringKeys::foregroundColor, UIColor::red()}});
  // The plain text and the text colour are taken over from the attributed string, and clearing the
  // plain text below clears the attributed one as well.
  label->setAttributedText(s);
  EXPECT_EQ(label->text(), "Hi");
  EXPECT_EQ(label->textColor(), UIColor::red());
  label->setText(std::nullopt);
  EXPECT_FALSE(label->attributedText());
}

}  // namespace
