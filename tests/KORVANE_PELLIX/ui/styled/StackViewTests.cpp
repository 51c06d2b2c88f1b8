/*
 * Pins down the separators added to and removed from stack views, the settings that styled stack
 * views restore at each layout, and the helpers that pin or size a view by constraints. Rows carry
 * small tags and separators carry 999, so tags() turns a whole arrangement into one list that can
 * be compared. The order of rows can be read at once, whereas frames and presets are right only
 * after the view is hosted and HostedHarness::layout() has run.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/credentials/screens/ChangeSCAL.h"
#include "KORVANE_PELLIX/ui/styled/StackViews.h"
#include "platform/uikit/UILabel.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Reads the arranged subviews, so the list follows the stacking order. A view that left the
// arrangement but is still a subview does not appear here.
std::vector<int> tags(const UIStackView& stack) {
  std::vector<int> out;
  for (const auto& view : stack.arrangedSubviews()) out.push_back(view->tag());
  return out;
}

// Tags start at 1 because 0 is the tag of a view nobody has tagged; rows must stay below 999 to
// remain distinct from separators.
std::shared_ptr<UIStackView> stackOf(int rows) {
  auto stack = UIView::make<UIStackView>();
  stack->setAxis(NSLayoutConstraintAxis::vertical);
  for (int i = 0; i < rows; ++i) {
    auto row = UIView::make<UILabel>();
    row->setTag(i + 1);
    stack->addArrangedSubview(row);
  }
  return stack;
}

TEST(StackSeparatorTest, OneBeforeBetweenAndAfterTheRows) {
  HostedHarness host;
  // With n rows there are n + 1 separators: 3 rows give 3 + 4 = 7 entries, and an empty stack
  // still gets one.
  const std::pair<int, std::vector<int>> cases[] = {{0, {999}}, {1, {999, 1, 999}}, {3, {999, 1, 999, 2, 999, 3, 999}}};
  for (const auto& [rows, expected] : cases) {
    auto stack = stackOf(rows);
    addSeparators(*stack, 12, /*noSpacing=*/false);
    EXPECT_EQ(tags(*stack), expected) << rows;
    EXPECT_EQ(stack->spacing(), 12);
  }
  auto stack = stackOf(2);
  // noSpacing wins over the spacing passed with it: the 12 is dropped and 0 is set.
  addSeparators(*stack, 12, /*noSpacing=*/true);
  EXPECT_EQ(stack->spacing(), 0);
  // Adding is not idempotent. The 2 rows and 3 separators already there make 5 entries, which get
  // 6 more separators, so 5 + 6 = 11.
  addSeparators(*stack, 0, false);
  EXPECT_EQ(tags(*stack).size(), 11u) << "the separators there count as rows";

  // In a screen: one point high, as wide as the stack, in the enable colour.
  auto shown = stackOf(2);
  // With sized false only the origin of the rectangle is used. The width is fixed separately
  // below, and the height is left to the content.
  host.screen->host(shown, {20, 100, 300, 200}, /*sized=*/false);
  NSLayoutConstraint::activate({shown->widthAnchor().constraintEqualToConstant(300)});
  addSeparators(*shown, 0, false);
  host.layout();
  auto separator = shown->arrangedSubviews().front();
  EXPECT_EQ(separator->frame().size, (CGSize{300, 1}));
  EXPECT_EQ(separator->backgroundColor(), enableTextColor());
  EXPECT_TRUE(separator->clipsToBounds());
}

TEST(StackSeparatorTest, RemovingAsksTheScreenToLayItsSeparatorsOutAgain) {
  HostedHarness host;
  auto screen = UIViewController::make<ChangeSCAL>();
  auto stack = UIView::make<UIStackView>();
  auto title = UIView::make<UILabel>();
  auto sca = UIView::make<UILabel>();
  auto choice = UIView::make<UILabel>();
  auto multisign = UIView::make<UILabel>();
  auto last = UIView::make<UILabel>();
  title->setTag(1);
  sca->setTag(2);
  // The tags do not follow the order of insertion: choice sits third but carries 5, so the lists
  // below read 1, 2, 5, 3, 4.
  choice->setTag(5);
  multisign->setTag(3);
  last->setTag(4);
  for (const auto& row : {title, sca, choice, multisign, last}) stack->addArrangedSubview(row);
  // The screen is given its stack and the two title bands before the removal, because it is the
  // screen that lays the separators out again.
  screen->stackMain = stack;
  screen->label_SCA = sca;
  screen->label_multisign = multisign;
  addSeparators(*stack, 8, false);
  ASSERT_EQ(tags(*stack), (std::vector<int>{999, 1, 999, 2, 999, 5, 999, 3, 999, 4, 999}));

  // The inner gaps are 1|2, 2|5, 5|3 and 3|4. Each touches a band, tag 2 or 3, so none gets a
  // separator and only the two outer ones return.
  removeSeparators(*stack, *screen);
  // Rebuilt with no separators beside the two title bands, and none of the old ones left.
  EXPECT_EQ(tags(*stack), (std::vector<int>{999, 1, 2, 5, 3, 4, 999}));
  EXPECT_EQ(stack->spacing(), 0);
  // Taking a view out of the arrangement alone leaves it a subview. Equal counts show that the old
  // separators have left the stack altogether.
  EXPECT_EQ(stack->subviews().size(), stack->arrangedSubviews().size());

  auto empty = UIView::make<UIStackView>();
  screen->stackMain = empty;
  removeSeparators(*empty, *screen);
  EXPECT_EQ(tags(*empty), (std::vector<int>{999})) << "rebuilt even when there was nothing to remove";
}

TEST(StackPresetTest, EveryPassPutsThePresetBack) {
  HostedHarness host;
  struct Case {
    const char* name;
    NSLayoutConstraintAxis axis;
    UIStackViewDistribution distribution;
    UIStackViewAlignment alignment;
    CGFloat spacing;
  };
  using A = NSLayoutConstraintAxis;
  using D = UIStackViewDistribution;
  using Al = UIStackViewAlignment;
  const Case cases[] = {
      {"CustomizeStackViewHorizontal", A::horizontal, D::fill, Al::top, 0},
      {"CustomizeStackViewVertical", A::vertical, D::fill, Al::leading, 0},
      {"StackViewMain_PushNotification", A::vertical, D::fill, Al::center, 10},
      {"StackViewMain_PushNotification_VC", A::vertical, D::fill, Al::center, 10},
      {"StackCertInfo", A::vertical, D::fill, Al::center, 0},
      {"StackCertInfo_Each", A::horizontal, D::fill, Al::top, 20},
      {"stack_horizontal_center", A::horizontal, D::equalCentering, Al::fill, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file asks for a spacing of 33 and for fillEqually, which no case expects, so a class
    // that applied no preset would fail here.
    auto stack = fromInterfaceFile<UIStackView>(c.name, R"(axis="vertical" spacing="33" distribution="fillEqually")");
    ASSERT_TRUE(stack);
    host.screen->host(stack);
    host.layout();
    EXPECT_EQ(stack->axis(), c.axis);
    EXPECT_EQ(stack->distribution(), c.distribution);
    EXPECT_EQ(stack->alignment(), c.alignment);
    EXPECT_EQ(stack->spacing(), c.spacing);
    EXPECT_TRUE(stack->isLayoutMarginsRelativeArrangement());
    // A spacing set from code lasts only until the next layout pass on these classes.
    stack->setSpacing(44);
    stack->setNeedsLayout();
    host.layout();
    EXPECT_EQ(stack->spacing(), c.spacing) << "replaced at the next pass";
    stack->removeFromSuperview();
  }
  auto plain = fromInterfaceFile<UIStackView>("CustomizeStackView", R"(spacing="33")");
  host.screen->host(plain);
  host.layout();
  EXPECT_EQ(plain->spacing(), 33) << "no settings of its own";
  auto band = fromInterfaceFile<UIStackView>("CustomizeStackViewCertDetail", R"(spacing="7")");
  host.screen->host(band, {0, 300, 300, 40});
  host.layout();
  EXPECT_EQ(band->spacing(), 7);
  EXPECT_TRUE(band->clipsToBounds());
}

TEST(LayoutOperationTest, PinsAndSquares) {
  HostedHarness host;
  auto container = UIView::make();
  host.screen->host(container, {0, 100, 300, 200});
  auto pinned = UIView::make();
  container->addSubview(pinned);
  pinned->setTranslatesAutoresizingMaskIntoConstraints(true);
  pinHorizontally(*pinned, *container);
  EXPECT_TRUE(pinned->translatesAutoresizingMaskIntoConstraints()) << "left as it was";
  // Each comparison adds 0 or 1, so this counts the constraints held by the container whose first
  // item is the pinned view.
  size_t pins = 0;
  for (const auto& constraint : container->constraints()) pins += constraint->firstItem() == pinned;
  EXPECT_EQ(pins, 3u);
  // Removed before the layout below, so that it takes no part in the frames measured there.
  pinned->removeFromSuperview();

  auto filling = UIView::make();
  container->addSubview(filling);
  pinSubviewToEdges(*filling, *container);
  auto square = UIView::make();
  container->addSubview(square);
  // On the phone the side is 0.16 * 300 = 48.
  setSquareSize(*square, *container);
  auto bottom = UIView::make();
  container->addSubview(bottom);
  pinLeadingTrailingBottom(*bottom, *container);
  NSLayoutConstraint::activate({bottom->heightAnchor().constraintEqualToConstant(10)});
  host.layout();
  EXPECT_EQ(filling->frame(), (CGRect{0, 0, 300, 200}));
  EXPECT_EQ(square->frame().size, (CGSize{48, 48})) << "0.16 of the width on a phone";
  EXPECT_EQ(bottom->frame(), (CGRect{0, 190, 300, 10}));

  // The factor is chosen when setSquareSize is called. The idiom has already moved on to other
  // when the layout runs, yet this square measures 0.10 * 300 = 30.
  host.harness.driver().changeDevice([](DeviceFacts& device) { device.idiom = UIUserInterfaceIdiom::pad; });
  auto padSquare = UIView::make();
  container->addSubview(padSquare);
  setSquareSize(*padSquare, *container);
  host.harness.driver().changeDevice([](DeviceFacts& device) { device.idiom = UIUserInterfaceIdiom::other; });
  auto otherSquare = UIView::make();
  container->addSubview(otherSquare);
  setSquareSize(*otherSquare, *container);
  // For an idiom that is neither phone nor pad the autoresizing flag is still switched off, but
  // the container gets no constraint for the view, so its size is up to the caller.
  EXPECT_FALSE(otherSquare->translatesAutoresizingMaskIntoConstraints());
  host.layout();
  EXPECT_EQ(padSquare->frame().size, (CGSize{30, 30})) << "0.10 on a pad";
  for (const auto& constraint : container->constraints()) EXPECT_NE(constraint->firstItem(), otherSquare);
}

}  // namespace
