/*
 * Checks how an error reply is turned into a text, and how a count badge and the button that
 * carries it size, place and colour themselves. The button test takes one instance through its
 * states in order: badge without text, badge with text, repeated layouts, then highlight and
 * selection. Each stage starts from what the one before left, so its steps cannot be reordered
 * freely.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/PendingCountButton.h"
#include "platform/foundation/JSON.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

namespace {

// An empty string under the key is still a text and comes back as "". A number, a null, a missing
// key, an array at the root or no reply at all gives nothing.
TEST(ErrorDescriptionTest, OnlyATextUnderTheKey) {
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {R"({"error": 3001, "errorDescription": "Yêu cầu không hợp lệ"})", "Yêu cầu không hợp lệ"},
      {R"({"error": 3001, "errorDescription": ""})", ""},
      {R"({"error": 3001, "errorDescription": 17})", std::nullopt},
      {R"({"error": 3001, "errorDescription": null})", std::nullopt},
      {R"({"error": 3001})", std::nullopt},
      {R"({})", std::nullopt},
      {R"(["errorDescription"])", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    std::optional<JSON> reply;
    if (text) reply = JSON::parse(*text);
    EXPECT_EQ(errorDescription(reply), expected) << text.value_or("<no reply>");
  }
}

TEST(CountBadgeTest, TheHomeBadgeIsFourPointsWiderThanItsText) {
  HostedHarness host;
  measureEveryTextAs({14, 15});
  auto badge = UIView::make<numTrans>();
  badge->setText("12");
  // The width is 14 + 4 = 18, while the height stays at the text's own 15.
  EXPECT_EQ(badge->intrinsicContentSize(), (CGSize{18, 15}));
  auto fromFile = fromInterfaceFile<numTrans>("numTrans", R"(text="3")");
  ASSERT_TRUE(fromFile);
  EXPECT_EQ(fromFile->font(), appFont(AppFontKind::medium, 13));
  EXPECT_EQ(fromFile->textColor(), mainBackgroundColor());
  host.screen->host(badge, {20, 100, 18, 15});
  host.layout();
  EXPECT_EQ(badge->layer()->cornerRadius(), 5);
  EXPECT_EQ(badge->textAlignment(), NSTextAlignment::center);
  EXPECT_EQ(badge->numberOfLines(), 1);
}

TEST(PendingCountButtonTest, TheBadgeIsPlacedOnceItHasATextAndTheStateColoursTheButton) {
  HostedHarness host;
  measureEveryTextAs({14, 15});
  auto inbox = fromInterfaceFile<button_with_transactionNum>("button_with_transactionNum", R"(frame="0 0 300 35")");
  ASSERT_TRUE(inbox);
  inbox->label->setText("Inbox");
  // The height of 0 is not binding because the host is told not to fix the size. The constraint
  // below fixes only the width, so the button has to find its own height.
  host.screen->host(inbox, {20, 100, 300, 0}, /*sized=*/false);
  NSLayoutConstraint::activate({inbox->widthAnchor().constraintEqualToConstant(300)});
  host.layout();
  EXPECT_EQ(inbox->numTransaction->superview(), inbox) << "added without a text";
  // Being a subview is not enough to count as placed: no constraint of the button may start from
  // the badge yet.
  for (const auto& constraint : inbox->constraints())
    EXPECT_NE(constraint->firstItem(), inbox->numTransaction) << "but not placed";

  inbox->numTransaction->setText("3");
  inbox->setNeedsLayout();
  // The first pass adds the badge's constraints, and the frames are read only after a second one.
  host.layout();
  host.layout();
  const CGRect badge = inbox->numTransaction->frame();
  // Converted to the button's coordinates, because the badge's frame is given in those.
  const CGRect right = inbox->rightImage->convertRectTo(inbox->rightImage->bounds(), inbox.get());
  EXPECT_EQ(badge.maxX(), right.minX() - 10) << "just before the right image";
  EXPECT_EQ(badge.minY(), 5);
  EXPECT_EQ(badge.maxY(), 30);
  EXPECT_EQ(inbox->numTransaction->backgroundColor(), enableTextColor());
  EXPECT_EQ(inbox->layer()->borderWidth(), 1);
  // Half of a height of 35, which makes the ends round. The badge, from 5 to 30, leaves 5 points
  // above and below.
  EXPECT_EQ(inbox->layer()->cornerRadius(), 17.5);
  EXPECT_EQ(inbox->titleLabel()->font(), appFont(AppFontKind::medium, 14));
  // Counted before another forced pass, since a button that placed its badge on each layout would
  // pile up constraints.
  const size_t placed = inbox->constraints().size();
  markAll(*inbox);
  host.layout();
  EXPECT_EQ(inbox->constraints().size(), placed) << "placed once";

  // No layout runs between these steps, so the state setters must change the colour themselves.
  // Highlight and selection share a colour, so each is cleared before the next is tried.
  inbox->setHighlighted(true);
  EXPECT_EQ(inbox->backgroundColor(), highlightColor());
  inbox->setHighlighted(false);
  EXPECT_EQ(inbox->backgroundColor(), mainBackgroundColor());
  inbox->setSelected(true);
  EXPECT_EQ(inbox->backgroundColor(), highlightColor());
  inbox->setSelected(false);
  EXPECT_EQ(inbox->backgroundColor(), mainBackgroundColor());
}

}  // namespace
