/*
 * Builds a small view tree, ties one view to its parent, to its sibling and to itself, then has
 * removeAllConstraints strip it and counts what is left in each holder. Constraints live in the
 * views that hold them, so the counts taken before the call give the numbers to expect after it.
 */
#include "KORVANE_PELLIX/credentials/screens/ViewConstraints.h"

#include "platform/foundation/Environment.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIView.h"

#include <gtest/gtest.h>

namespace {

// A constraint with the view at both ends, such as a height tied to its own width, counts once,
// because the || yields a single bool.
size_t involving(const UIView& holder, const UIView& view) {
  size_t count = 0;
  for (const auto& constraint : holder.constraints())
    count += constraint->firstItem().get() == &view || constraint->secondItem().get() == &view;
  return count;
}

TEST(ViewConstraintsTest, EveryConstraintOfTheViewGoesFromItsAncestorsAndItselfAndNoOtherOne) {
  auto env = Environment::make();
  auto root = UIView::make(CGRect{0, 0, 300, 300});
  auto container = UIView::make();
  auto photo = UIView::make();
  auto sibling = UIView::make();
  root->addSubview(container);
  root->addSubview(sibling);
  container->addSubview(photo);
  for (const auto& view : {container, photo, sibling}) view->setTranslatesAutoresizingMaskIntoConstraints(false);
  NSLayoutConstraint::activate({
      photo->centerXAnchor().constraintEqualTo(container->centerXAnchor()),  // in the container
      photo->topAnchor().constraintEqualTo(sibling->bottomAnchor()),         // in the root
      photo->widthAnchor().constraintEqualToConstant(40),                    // its own
      photo->heightAnchor().constraintEqualTo(photo->widthAnchor(), 0.5),    // its own aspect
      container->widthAnchor().constraintEqualTo(root->widthAnchor()),       // unrelated
      sibling->heightAnchor().constraintEqualToConstant(20),                 // unrelated
  });
  // One in the container, one in the root and two in the photo itself. Without this check the
  // zeros below could pass on a tree that never held them.
  ASSERT_EQ(involving(*container, *photo) + involving(*root, *photo) + photo->constraints().size(), 4u);
  // Root holds the photo's top and the container's width, so this is 2 - 1 = 1.
  const size_t others = root->constraints().size() - involving(*root, *photo);

  removeAllConstraints(*photo);
  EXPECT_EQ(involving(*container, *photo), 0u);
  EXPECT_EQ(involving(*root, *photo), 0u);
  EXPECT_TRUE(photo->constraints().empty());
  EXPECT_EQ(root->constraints().size(), others) << "the root's other constraints stay";
  EXPECT_EQ(sibling->constraints().size(), 1u);

  removeAllConstraints(*photo);  // nothing left: nothing happens
  auto alone = UIView::make();
  removeAllConstraints(*alone);
  EXPECT_TRUE(alone->constraints().empty());
}

}  // namespace
