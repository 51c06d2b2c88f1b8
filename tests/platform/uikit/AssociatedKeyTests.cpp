/*
 * Checks that a value attached to a view is found by view, name and type together, and that the
 * view owns it until it is removed.
 */
#include "platform/uikit/AssociatedKey.h"

#include "platform/foundation/Environment.h"
#include "platform/uikit/UIView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct ToastState {
  std::string text;
};

TEST(AssociatedKeyTest, EachViewKeepsItsOwnTypedValue) {
  auto env = Environment::make();
  const AssociatedKey<std::shared_ptr<ToastState>> toast("toast");
  const AssociatedKey<int> sameNameOtherType("toast");
  auto first = UIView::make();
  auto second = UIView::make();
  EXPECT_FALSE(toast.get(*first));
  // Where nothing is stored, get reads as false while value falls back to a default, here null.
  EXPECT_EQ(toast.value(*first), nullptr);

  auto state = std::make_shared<ToastState>(ToastState{"Saved"});
  toast.set(*first, state);
  ASSERT_TRUE(toast.get(*first));
  EXPECT_EQ(*toast.get(*first), state);
  EXPECT_FALSE(toast.get(*second)) << "per view";
  EXPECT_FALSE(sameNameOtherType.get(*first)) << "another type under the name reads as nothing";
  EXPECT_EQ(sameNameOtherType.value(*first, -1), -1);

  std::weak_ptr<ToastState> weak = state;
  // From here the view's copy is the last owner, so the weak pointer shows when it is released.
  state.reset();
  EXPECT_FALSE(weak.expired()) << "the view holds its value";
  toast.remove(*first);
  EXPECT_FALSE(toast.get(*first));
  EXPECT_TRUE(weak.expired());
}

}  // namespace
