/*
 * Tests small helpers for views and text: rounding chosen corners with a layer mask, adding a
 * full-width view to a stack, and trimming the end of a string.
 */
#include "KORVANE_PELLIX/registration/entry/StackViewFullWidth.h"
#include "KORVANE_PELLIX/registration/entry/TextTrimming.h"
#include "KORVANE_PELLIX/ui/styled/ViewCorners.h"
#include "platform/foundation/Environment.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStackView.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewCornersTest, OnlyTheGivenCornersAreRoundedOverTheBoundsOfTheCall) {
  auto env = Environment::make();
  auto view = UIView::make<UIView>(CGRect{0, 0, 100, 40});
  auto maskPath = [&] {
    auto mask = std::dynamic_pointer_cast<CAShapeLayer>(view->layer()->mask());
    EXPECT_TRUE(mask && mask->path());
    // Falls back to an empty path when there is no mask, so the test fails on its expectations
    // instead of dereferencing null.
    return mask && mask->path() ? *mask->path() : CGPath();
  };
  roundCorners(*view, 0, 8);
  CGPath plain = maskPath();
  EXPECT_EQ(plain.boundingBox(), (CGRect{0, 0, 100, 40}));
  // Half a point in from each corner. With radius 8 such a point lies about 10.6 from the arc's
  // centre, so it is outside a rounded corner and inside a square one.
  for (CGPoint corner : {CGPoint{0.5, 0.5}, CGPoint{99.5, 0.5}, CGPoint{0.5, 39.5}, CGPoint{99.5, 39.5}})
    EXPECT_TRUE(plain.contains(corner)) << "no corner is cut";

  roundCorners(*view, UIRectCornerTopLeft | UIRectCornerBottomRight, 8);
  CGPath rounded = maskPath();
  EXPECT_FALSE(rounded.contains(CGPoint{0.5, 0.5}));
  EXPECT_TRUE(rounded.contains(CGPoint{99.5, 0.5}));
  EXPECT_FALSE(rounded.contains(CGPoint{99.5, 39.5}));

  // The mask is not tied to the view's size. After a resize the caller has to round the corners
  // again, or the new part of the view stays hidden.
  view->setFrame(CGRect{0, 0, 200, 40});
  EXPECT_EQ(maskPath().boundingBox(), (CGRect{0, 0, 100, 40})) << "the mask keeps the rectangle of the call";
}

TEST(StackViewFullWidthTest, TheViewSpansTheStackWhateverItsAlignment) {
  auto env = Environment::make();
  auto stack = UIView::make<UIStackView>(CGRect{0, 0, 300, 200});
  stack->setAxis(NSLayoutConstraintAxis::vertical);
  // Centre alignment would leave a label at its own width, as it does for the narrow one.
  stack->setAlignment(UIStackViewAlignment::center);
  auto narrow = UIView::make<UILabel>();
  narrow->setText("narrow");
  stack->addArrangedSubview(narrow);
  auto full = UIView::make<UILabel>();
  full->setText("full");
  addArrangedSubviewFullWidth(*stack, full);
  stack->layoutIfNeeded();
  EXPECT_EQ(stack->arrangedSubviews().back(), full);
  EXPECT_EQ(full->frame().origin.x, 0);
  EXPECT_EQ(full->frame().size.width, 300);
  EXPECT_LT(narrow->frame().size.width, 300) << "the others keep the stack's alignment";
}

TEST(TextTrimmingTest, OnlyTheEndIsTrimmedAndOneCommaDropped) {
  const auto blanks = CharacterSet::whitespacesAndNewlines();
  EXPECT_EQ(trimmingTrailingCharacters(blanks, "  a b \n\t "), "  a b");
  EXPECT_EQ(trimmingTrailingCharacters(blanks, " \n "), "");
  // Trimming takes off the whole run of matching characters, while dropTrailingComma removes a
  // single comma, and only if it is the very last character: the blank in "a, " protects it.
  EXPECT_EQ(trimmingTrailingCharacters(CharacterSet::characters(","), "a,,"), "a");
  EXPECT_EQ(dropTrailingComma("a,,"), "a,");
  EXPECT_EQ(dropTrailingComma("a, "), "a, ");
  EXPECT_EQ(dropTrailingComma(""), "");
}

}  // namespace
