/*
 * Runs the layout engine through real views and compares the resulting frames with sums that can
 * be done by hand. The fixture swaps in a text measurer with fixed character sizes, so label
 * heights depend on nothing but text length and width. Tests then build a small tree, activate
 * constraints, call layoutIfNeeded on the window and read frames back; several go on to edit the
 * tree and lay it out again, so their later numbers depend on the earlier steps. The final part
 * checks at compile time which anchors may be related to each other.
 */
#include "platform/uikit/LayoutEngine.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/TextMeasurer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIStackView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Ten points a character, twenty a line, wrapped at whole characters.
CGSize wrapping(const TextMeasurer::Request& r) {
  double total = 10.0 * double(r.text->length());
  // The limit is cut down to whole characters: 296 becomes 290. A limit of 1e9 or more counts as
  // unbounded and gives a single line.
  double width = r.limit.width >= 1e9 ? total : std::floor(r.limit.width / 10) * 10;
  // Keeps the division below away from zero. Empty text measures nothing, while text with less
  // than ten points of room reports no width and one line of height.
  if (width <= 0 || total == 0) return {0, total == 0 ? 0.0 : 20.0};
  double lines = std::ceil(total / width);
  // Zero lines means no cap, so the text may wrap as far as it needs.
  if (r.numberOfLines > 0) lines = std::min(lines, double(r.numberOfLines));
  return {std::min(total, width), 20 * lines};
}

// Members are initialised in order, so the environment exists before the window is made.
struct Fixture : ::testing::Test {
  std::shared_ptr<Environment> env = Environment::make();
  std::shared_ptr<UIWindow> window = UIView::make<UIWindow>({0, 0, 320, 480});
  void SetUp() override {
    window->makeKeyAndVisible();
    // Installed before the test body runs, so each label a test makes is measured by the rule
    // above.
    TextMeasurer::setCurrent(std::make_shared<FixedTextMeasurer>(wrapping));
  }
  void turn() { env->mainRunLoop().runUntilIdle(); }
  // One line unless told otherwise; pass 0 to let the text wrap. Mask translation is off, so the
  // frame comes from constraints and the text's size rather than from a preset frame.
  static std::shared_ptr<UILabel> label(const std::string& text, int lines = 1) {
    auto l = UIView::make<UILabel>();
    l->setText(text);
    l->setNumberOfLines(lines);
    l->setTranslatesAutoresizingMaskIntoConstraints(false);
    return l;
  }
  template <class T = UIView>
  static std::shared_ptr<T> constrained() {
    auto v = UIView::make<T>();
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    return v;
  }
  // Offsets are added toward trailing and bottom, so those two edges need the negative inset. An
  // inset of 12 in a width of 320 leaves 296. When the target is a scroll view, its edges stand
  // for the content, not the visible frame.
  static void pin(const std::shared_ptr<UIView>& v, const std::shared_ptr<UIView>& to, CGFloat inset = 0) {
    NSLayoutConstraint::activate({v->leadingAnchor().constraintEqualTo(to->leadingAnchor(), inset),
                                  v->trailingAnchor().constraintEqualTo(to->trailingAnchor(), -inset),
                                  v->topAnchor().constraintEqualTo(to->topAnchor(), inset),
                                  v->bottomAnchor().constraintEqualTo(to->bottomAnchor(), -inset)});
  }
};

using LayoutEngineTest = Fixture;

TEST_F(LayoutEngineTest, EdgeConstraintsToAScrollViewDefineItsContentAndTheContentScrolls) {
  auto scroll = UIView::make<UIScrollView>({0, 0, 320, 200});
  window->addSubview(scroll);
  auto stack = constrained<UIStackView>();
  stack->setAxis(NSLayoutConstraintAxis::vertical);
  scroll->addSubview(stack);
  std::vector<std::shared_ptr<UILabel>> rows;
  for (int i = 0; i < 20; ++i) {
    rows.push_back(label("row " + std::to_string(i)));
    stack->addArrangedSubview(rows.back());
  }
  pin(stack, scroll);
  // The pinned edges only tie the content to the stack. The scroll view's width refers to its
  // frame, so this is what makes both 320 wide.
  NSLayoutConstraint::activate({stack->widthAnchor().constraintEqualTo(scroll->widthAnchor())});
  window->layoutIfNeeded();
  EXPECT_EQ(scroll->contentSize(), CGSize(320, 400)) << "twenty rows of twenty points";
  EXPECT_EQ(stack->frame(), CGRect(0, 0, 320, 400)) << "in content coordinates";
  EXPECT_EQ(scroll->frame(), CGRect(0, 0, 320, 200)) << "the scroll view keeps its own frame";

  scroll->setContentOffset({0, 150});
  rows[0]->setText("the first row, longer");  // anything that solves again
  window->layoutIfNeeded();
  EXPECT_EQ(scroll->contentOffset(), CGPoint(0, 150)) << "a new solve does not snap the content back";
  EXPECT_EQ(stack->frame().origin, CGPoint(0, 0));
  // Row 10 starts at 10 * 20 = 200 in the content. Less the offset of 150, that is 50 in the
  // window.
  EXPECT_EQ(rows[10]->convertPointTo({0, 0}, nullptr), CGPoint(0, 50)) << "the content moved with the offset";
}

TEST_F(LayoutEngineTest, AStackOfWrappingTextInAScrollViewIsMeasuredInOnePass) {
  // The shape of a long consent screen: a column pinned to the scroll view's edges and width.
  auto scroll = UIView::make<UIScrollView>({0, 0, 320, 300});
  window->addSubview(scroll);
  auto stack = constrained<UIStackView>();
  stack->setAxis(NSLayoutConstraintAxis::vertical);
  stack->setSpacing(10);
  // Top, left, bottom, right: ten points at each side leave 300 of the 320 for the text.
  stack->setLayoutMargins({0, 10, 0, 10});
  stack->setLayoutMarginsRelativeArrangement(true);
  scroll->addSubview(stack);
  auto title = label("Terms");
  auto body = label(std::string(150, 'z'), 0);  // 1500 points in 300: five lines
  stack->addArrangedSubview(title);
  stack->addArrangedSubview(body);
  pin(stack, scroll);
  NSLayoutConstraint::activate({stack->widthAnchor().constraintEqualTo(scroll->widthAnchor())});
  window->layoutIfNeeded();
  // The title takes 20 and the spacing 10, so the body starts at 30. Its 1500 points in 300 wrap
  // to five lines, 100 high, which makes the content 130.
  EXPECT_EQ(body->frame(), CGRect(10, 30, 300, 100));
  EXPECT_EQ(scroll->contentSize(), CGSize(320, 130));
  // Content of 130 in a view of 300 leaves nothing to scroll, so the largest offset is 0.
  scroll->setContentOffset({0, scroll->maximumContentOffset().y});
  EXPECT_EQ(scroll->contentOffset().y, 0) << "all of it fits in 300";
  body->setText(std::string(600, 'z'));  // twenty lines
  window->layoutIfNeeded();
  EXPECT_EQ(scroll->contentSize().height, 30 + 400);
  // The step of 1000 is clamped to 430 - 300 = 130. The layout pass above must come first, since
  // the limit follows from the new content size.
  scroll->scrollBy({0, 1000});
  EXPECT_EQ(scroll->contentOffset().y, 130) << "the end of the text can be reached";
}

// Contrasts the two guides of a scroll view: the content guide takes its size from what is pinned
// to it, while the frame guide follows the visible area. The content's width is tied to the frame
// guide with multiplier 2, so 300 becomes 600 without a loop through the content size.
TEST_F(LayoutEngineTest, ContentAndFrameLayoutGuides) {
  auto scroll = UIView::make<UIScrollView>({0, 0, 300, 200});
  window->addSubview(scroll);
  auto content = constrained();
  auto badge = constrained();
  scroll->addSubview(content);
  scroll->addSubview(badge);
  auto cg = scroll->contentLayoutGuide(), fg = scroll->frameLayoutGuide();
  NSLayoutConstraint::activate({
      content->leadingAnchor().constraintEqualTo(cg->leadingAnchor()),
      content->trailingAnchor().constraintEqualTo(cg->trailingAnchor()),
      content->topAnchor().constraintEqualTo(cg->topAnchor()),
      content->bottomAnchor().constraintEqualTo(cg->bottomAnchor()),
      content->widthAnchor().constraintEqualTo(fg->widthAnchor(), 2, 0),
      content->heightAnchor().constraintEqualToConstant(900),
      // A badge pinned to the frame stays on screen while the content scrolls under it.
      badge->trailingAnchor().constraintEqualTo(fg->trailingAnchor(), -8),
      badge->bottomAnchor().constraintEqualTo(fg->bottomAnchor(), -8),
      badge->widthAnchor().constraintEqualToConstant(20),
      badge->heightAnchor().constraintEqualToConstant(20),
  });
  window->layoutIfNeeded();
  EXPECT_EQ(scroll->contentSize(), CGSize(600, 900));
  EXPECT_EQ(cg->layoutFrame(), CGRect(0, 0, 600, 900));
  // 300 - 8 - 20 = 272 across and 200 - 8 - 20 = 172 down.
  EXPECT_EQ(badge->frame(), CGRect(272, 172, 20, 20));
  scroll->setContentOffset({100, 300});
  window->layoutIfNeeded();
  // The frame guide is given in content coordinates, so its origin equals the offset. The badge
  // moves by the same 100 and 300, to 372 and 472, and converting to the window takes them off
  // again.
  EXPECT_EQ(fg->layoutFrame(), CGRect(100, 300, 300, 200));
  EXPECT_EQ(badge->frame(), CGRect(372, 472, 20, 20));
  EXPECT_EQ(badge->convertPointTo({0, 0}, nullptr), CGPoint(272, 172)) << "same place on screen";
  EXPECT_EQ(content->frame(), CGRect(0, 0, 600, 900));
}

TEST_F(LayoutEngineTest, WrappingLabelsAreTallAfterOneLayoutPass) {
  // Notes the label's height each time the card's own layout runs. Reading after the base call
  // catches the frame that an override in an app would see.
  struct Observed : UIView {
    using UIView::UIView;
    std::vector<CGFloat> heightsSeen;
    std::shared_ptr<UILabel> watched;
    void layoutSubviews() override {
      UIView::layoutSubviews();
      if (watched) heightsSeen.push_back(watched->frame().size.height);
    }
  };
  auto card = constrained<Observed>();
  window->addSubview(card);
  auto body = label(std::string(45, 'x'), 0);  // 450 points of text in 200: three lines
  auto footer = label("ok");
  card->watched = body;
  card->addSubview(body);
  card->addSubview(footer);
  // Kept in a variable so that its constant can be changed later, which lays the card out again
  // without new constraints.
  auto width = card->widthAnchor().constraintEqualToConstant(220);
  NSLayoutConstraint::activate({
      card->leadingAnchor().constraintEqualTo(window->leadingAnchor(), 10),
      card->topAnchor().constraintEqualTo(window->topAnchor(), 10),
      width,
      body->leadingAnchor().constraintEqualTo(card->leadingAnchor(), 10),
      body->trailingAnchor().constraintEqualTo(card->trailingAnchor(), -10),
      body->topAnchor().constraintEqualTo(card->topAnchor(), 10),
      footer->leadingAnchor().constraintEqualTo(card->leadingAnchor(), 10),
      footer->topAnchor().constraintEqualTo(body->bottomAnchor(), 8),
      footer->bottomAnchor().constraintEqualTo(card->bottomAnchor(), -10),
  });
  window->layoutIfNeeded();
  // 220 less ten at each side is 200, and 450 / 200 = 2.25 rounds up to three lines.
  EXPECT_EQ(body->frame(), CGRect(10, 10, 200, 60));
  // No constraint sets the card's height; it follows from the chain of body, footer and bottom
  // edge.
  EXPECT_EQ(card->frame().size.height, 10 + 60 + 8 + 20 + 10);
  // A single entry also shows that there was no earlier pass with a one-line height.
  EXPECT_EQ(card->heightsSeen, std::vector<CGFloat>{60}) << "the card's own layout saw the wrapped height";

  // Narrower: four lines within the same pass.
  width->setConstant(160);
  window->layoutIfNeeded();
  // 160 - 20 = 140, and 450 / 140 = 3.2 rounds up to four lines of 20.
  EXPECT_EQ(body->frame(), CGRect(10, 10, 140, 80));
  // Not wrapping: one line, as wide as the constraints say.
  body->setNumberOfLines(1);
  window->layoutIfNeeded();
  EXPECT_EQ(body->frame().size.height, 20);
}

TEST_F(LayoutEngineTest, ACellFitsItsContentViewsConstraints) {
  auto cell = UITableViewCell::make(UITableViewCellStyle::default_, "Note");
  auto text = label(std::string(60, 'y'), 0);  // 600 points of text
  cell->contentView()->addSubview(text);
  pin(text, cell->contentView(), 12);
  // The width is held at 320 as required, while the height of 0 is a wish at the fitting level,
  // weak enough for the text to push it up.
  CGSize fitted = cell->systemLayoutSizeFitting({320, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel);
  EXPECT_EQ(fitted.width, 320);
  // 320 - 24 = 296 is cut to 290 by the measurer, and 600 / 290 needs three lines.
  EXPECT_EQ(fitted.height, 12 + 3 * 20 + 12) << "296 points wide: three lines";
  // The cell itself is left as it was.
  EXPECT_EQ(cell->frame().size, CGSize(320, 44));
}

TEST_F(LayoutEngineTest, WindowSafeAreaReachesTheViewsThatOverlapIt) {
  // Insets run top, left, bottom, right, so the safe part of the window is y 44 to 446.
  window->setSafeAreaInsets({44, 0, 34, 0});
  auto screen = UIView::make({0, 0, 320, 480});
  window->addSubview(screen);
  auto header = constrained();
  auto inner = UIView::make({0, 100, 320, 100});
  screen->addSubview(header);
  screen->addSubview(inner);
  NSLayoutConstraint::activate({
      header->topAnchor().constraintEqualTo(screen->safeAreaLayoutGuide()->topAnchor()),
      header->leadingAnchor().constraintEqualTo(screen->leadingAnchor()),
      header->widthAnchor().constraintEqualToConstant(320),
      header->bottomAnchor().constraintEqualTo(screen->safeAreaLayoutGuide()->bottomAnchor()),
  });
  window->layoutIfNeeded();
  EXPECT_EQ(screen->safeAreaInsets(), (UIEdgeInsets{44, 0, 34, 0}));
  // From 44 down to 480 - 34 = 446, which makes 402.
  EXPECT_EQ(header->frame(), CGRect(0, 44, 320, 402));
  EXPECT_EQ(header->safeAreaInsets(), UIEdgeInsets{}) << "inside the safe area";
  // The view covers y 100 to 200 and touches neither inset.
  EXPECT_EQ(inner->safeAreaInsets(), UIEdgeInsets{});
  inner->setFrame({0, 20, 320, 100});
  // The view now starts at 20 and the inset reaches 44, so 24 points overlap. No layout pass is
  // run between the move and this reading.
  EXPECT_EQ(inner->safeAreaInsets(), (UIEdgeInsets{24, 0, 0, 0})) << "the part of the notch it overlaps";
  // A new notch moves what is pinned to the guide.
  window->setSafeAreaInsets({20, 0, 0, 0});
  window->layoutIfNeeded();
  // With the bottom inset gone, the guide runs from 20 to 480.
  EXPECT_EQ(header->frame(), CGRect(0, 20, 320, 460));
}

TEST_F(LayoutEngineTest, AFramedViewThatIsAlsoConstrainedReportsTheConflictWithItsMaskByName) {
  auto card = UIView::make({0, 0, 320, 200});
  card->setAccessibilityIdentifier("card");
  window->addSubview(card);
  auto title = UIView::make<UILabel>(CGRect{20, 20, 100, 20});
  title->setAccessibilityIdentifier("title");
  card->addSubview(title);  // still translating its autoresizing mask
  // Asks for a trailing edge at 320 - 16 = 304, while the frame, turned into required constraints,
  // puts it at 20 + 100 = 120. Both cannot hold.
  auto trail = title->trailingAnchor().constraintEqualTo(card->trailingAnchor(), -16);
  trail->setIdentifier("trail");
  trail->setActive(true);
  ::testing::internal::CaptureStderr();
  window->layoutIfNeeded();
  std::string written = ::testing::internal::GetCapturedStderr();
  // The text is matched whole: the constraint's identifier in quotes if it has one, then each view
  // as type and identifier, the relation, the offset and the priority.
  EXPECT_NE(written.find("<NSLayoutConstraint 'trail' UILabel:title.trailing == UIView:card.trailing - 16 @1000>"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("<NSAutoresizingMaskLayoutConstraint h=--& v=--& UILabel:title.minX == 20 @1000>"),
            std::string::npos)
      << "the mask's constraint it fights is named too: " << written;
  EXPECT_NE(written.find("<NSAutoresizingMaskLayoutConstraint h=--& v=--& UILabel:title.width == 100 @1000>"),
            std::string::npos)
      << written;
  EXPECT_EQ(title->frame(), CGRect(20, 20, 100, 20)) << "the frame holds, the constraint is broken";
  // Not activated; only its description is read. With no identifier set, the quoted name is left
  // out, and a multiplier other than 1 is written before the second item.
  auto half = NSLayoutConstraint::make(title, NSLayoutAttribute::width, NSLayoutRelation::greaterThanOrEqual, card,
                                       NSLayoutAttribute::width, 0.5, 10);
  half->setPriority(750);
  EXPECT_EQ(half->description(), "<NSLayoutConstraint UILabel:title.width >= 0.5*UIView:card.width + 10 @750>");
}

// Each round makes a constraint that clashes with the required width of 100, solves twice, and
// expects one report.
TEST_F(LayoutEngineTest, AConflictIsReportedOncePerConstraintEvenAtAReusedAddress) {
  auto v = constrained();
  window->addSubview(v);
  NSLayoutConstraint::activate(
      {v->leftAnchor().constraintEqualTo(window->leftAnchor()), v->topAnchor().constraintEqualTo(window->topAnchor()),
       v->heightAnchor().constraintEqualToConstant(10), v->widthAnchor().constraintEqualToConstant(100)});
  auto count = [](const std::string& text) {
    int n = 0;
    // Counts the word "breaking" in the captured text; starting one past each match keeps the
    // search from finding it again.
    for (size_t at = text.find("breaking"); at != std::string::npos; at = text.find("breaking", at + 1)) ++n;
    return n;
  };
  // A constraint that goes away at the end of a round may leave its address to the next one. Were
  // past reports remembered by address alone, a later round could stay silent.
  for (int i = 0; i < 3; ++i) {
    ::testing::internal::CaptureStderr();
    {
      auto conflicting = v->widthAnchor().constraintEqualToConstant(200 + i);
      conflicting->setActive(true);
      window->layoutIfNeeded();
      // Repeats a height that already holds, so these pile up over the rounds without clashing.
      v->heightAnchor().constraintEqualToConstant(10)->setActive(true);  // another solve, no new conflict
      window->layoutIfNeeded();
      // The width activated first wins over the later one.
      EXPECT_EQ(v->frame().size.width, 100);
      // Taken out before the pointer's scope ends, so the next round starts with no conflict in
      // force.
      conflicting->setActive(false);
    }
    window->layoutIfNeeded();
    EXPECT_EQ(count(::testing::internal::GetCapturedStderr()), 1) << "round " << i;
  }
}

TEST_F(LayoutEngineTest, EditsAreAppliedWithoutAskingUnchangedViewsAgain) {
  // Counts how often the engine asks for its size. The counter is mutable because the overridden
  // method is const.
  struct Sized : UIView {
    using UIView::UIView;
    mutable int asked = 0;
    CGSize size{40, 20};
    CGSize intrinsicContentSize() const override {
      ++asked;
      return size;
    }
  };
  std::vector<std::shared_ptr<Sized>> items;
  std::shared_ptr<NSLayoutConstraint> firstLeading;
  for (int i = 0; i < 10; ++i) {
    auto v = constrained<Sized>();
    window->addSubview(v);
    // Forms a chain in which each view starts 2 points after the one before. With widths of 40,
    // that is a step of 42.
    auto leading = i == 0 ? v->leadingAnchor().constraintEqualTo(window->leadingAnchor(), 5)
                          : v->leadingAnchor().constraintEqualTo(items.back()->trailingAnchor(), 2);
    if (i == 0) firstLeading = leading;
    NSLayoutConstraint::activate({leading, v->topAnchor().constraintEqualTo(window->topAnchor())});
    items.push_back(v);
  }
  window->layoutIfNeeded();
  EXPECT_EQ(items[9]->frame(), CGRect(5 + 9 * 42, 0, 40, 20));
  // Clears the calls made by the first layout, so what is counted from here belongs to the edits.
  for (auto& v : items) v->asked = 0;
  firstLeading->setConstant(15);
  window->layoutIfNeeded();
  EXPECT_EQ(items[9]->frame().origin.x, 15 + 9 * 42);
  for (auto& v : items) EXPECT_EQ(v->asked, 0) << "a constant edit measures nothing";
  items[3]->size = {60, 20};
  // The size is a plain field, so the engine learns of the change only through this call.
  items[3]->invalidateIntrinsicContentSize();
  window->layoutIfNeeded();
  EXPECT_EQ(items[3]->asked, 1);
  EXPECT_EQ(items[4]->asked, 0);
  // The 20 points gained by view 3 push along every view after it: 15 + 378 + 20 = 413.
  EXPECT_EQ(items[9]->frame().origin.x, 15 + 9 * 42 + 20);
  // Removing a view takes its constraints out; the rest close up through the ones still active.
  items[9]->removeFromSuperview();
  // View 8 ends at 15 + 8 * 42 + 20 + 40 = 411, past the window's 320. The leading edge, gaps and
  // this edge are required, so the widths, which are weaker wishes, must shrink by 91 in total.
  NSLayoutConstraint::activate({items[8]->trailingAnchor().constraintEqualTo(window->trailingAnchor())});
  window->layoutIfNeeded();
  EXPECT_EQ(items[8]->frame().origin.x + items[8]->frame().size.width, 320) << "the views give way to a required edge";
}

}  // namespace

namespace {

// True when the call compiles for the two anchor types, so a forbidden pairing can be tested
// without breaking the build.
template <class A, class B>
concept Relatable = requires(const A& a, const B& b) {
  a.constraintEqualTo(b);
};
// Asks the same of the form with a multiplier, which dimensions accept and horizontal edges do
// not.
template <class A>
concept Multipliable = requires(const A& a) {
  a.constraintEqualTo(a, 2.0, 1.0);
};

// Anchors of different axes do not make a constraint: the mistake does not compile.
static_assert(Relatable<NSLayoutXAxisAnchor, NSLayoutXAxisAnchor>);
static_assert(Relatable<NSLayoutYAxisAnchor, NSLayoutYAxisAnchor>);
static_assert(Relatable<NSLayoutDimension, NSLayoutDimension>);
static_assert(!Relatable<NSLayoutXAxisAnchor, NSLayoutDimension>);
static_assert(!Relatable<NSLayoutXAxisAnchor, NSLayoutYAxisAnchor>);
static_assert(!Relatable<NSLayoutYAxisAnchor, NSLayoutDimension>);
static_assert(!Relatable<NSLayoutDimension, NSLayoutXAxisAnchor>);
static_assert(Multipliable<NSLayoutDimension>);
static_assert(!Multipliable<NSLayoutXAxisAnchor>);

// The views have no parent and nothing is activated; the constraints are only read back to see
// where each argument went.
TEST_F(LayoutEngineTest, AnchorMakersTakeTheMultiplierBeforeTheConstant) {
  auto a = UIView::make(), b = UIView::make();
  // Reads as a.width = 2 * b.height + 3; a width may relate to a height because both are
  // dimensions.
  auto both = a->widthAnchor().constraintEqualTo(b->heightAnchor(), 2, 3);
  EXPECT_EQ(both->multiplier(), 2);
  EXPECT_EQ(both->constant(), 3);
  auto one = a->widthAnchor().constraintLessThanOrEqualTo(b->widthAnchor(), 5);
  EXPECT_EQ(one->multiplier(), 1) << "a single number is the constant";
  EXPECT_EQ(one->constant(), 5);
  EXPECT_EQ(one->relation(), NSLayoutRelation::lessThanOrEqual);
  auto edge = a->leadingAnchor().constraintGreaterThanOrEqualTo(b->trailingAnchor(), 8);
  EXPECT_EQ(edge->firstAttribute(), NSLayoutAttribute::leading);
  EXPECT_EQ(edge->secondAttribute(), NSLayoutAttribute::trailing);
  EXPECT_EQ(edge->constant(), 8);
  auto fixed = a->heightAnchor().constraintGreaterThanOrEqualToConstant(44);
  // A comparison with a plain number has no second item, which this attribute stands for.
  EXPECT_EQ(fixed->secondAttribute(), NSLayoutAttribute::notAnAttribute);
  EXPECT_EQ(fixed->constant(), 44);
}

}  // namespace
