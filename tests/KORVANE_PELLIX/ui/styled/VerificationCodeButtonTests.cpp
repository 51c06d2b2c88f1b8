/*
 * Checks the verification code segments, the cancel pill and the strip behind the code after real
 * layout passes. Corner rounding lives in a shape mask on the layer, so the tests probe that mask
 * at the four corners instead of reading a radius. The mask depends on the segment's number and
 * bounds, and a change to either shows up after the next layout pass. Fonts, colours and insets
 * are compared with the application's shared styles.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/VerificationCodeButtons.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace {

/// Which of the four corners (top-left, top-right, bottom-left, bottom-right) the layer's mask
/// leaves showing; all four without a mask.
std::array<bool, 4> cornersShown(const UIView& view) {
  // A mask that is missing, is no shape layer or has no path counts as cutting nothing.
  auto mask = std::dynamic_pointer_cast<CAShapeLayer>(view.layer()->mask());
  if (!mask || !mask->path()) return {true, true, true, true};
  const CGRect b = view.bounds();
  // The probes sit half a point inside each corner. A rounded corner cuts such a point away, while
  // a square one still contains it.
  const CGPoint corners[] = {
      {0.5, 0.5}, {b.width() - 0.5, 0.5}, {0.5, b.height() - 0.5}, {b.width() - 0.5, b.height() - 0.5}};
  std::array<bool, 4> shown{};
  for (size_t i = 0; i < 4; ++i) shown[i] = mask->path()->contains(corners[i], CGPathFillRule::winding);
  return shown;
}

TEST(VerificationCodeSegmentTest, TheOuterCornersRoundByPosition) {
  HostedHarness host;
  // The flags run top-left, top-right, bottom-left, bottom-right. Number 1 therefore loses both
  // left corners and number 3 both right ones, while 0 and 2 stay square.
  const std::pair<int, std::array<bool, 4>> cases[] = {
      {0, {true, true, true, true}},
      {1, {false, true, false, true}},
      {2, {true, true, true, true}},
      {3, {true, false, true, false}},
  };
  std::vector<std::shared_ptr<buttonVerifyCode>> row;
  for (const auto& [number, shown] : cases) {
    auto segment = UIView::make<buttonVerifyCode>();
    segment->buttonNum = number;
    segment->setTitle("title", UIControlStateNormal);
    segment->label->setText("1A2B-3C4D");
    // The row's current size gives the x, so the segment is hosted before it is pushed: the four
    // start at 20, 110, 200 and 290.
    host.screen->host(segment, {20 + CGFloat(row.size()) * 90, 100, 90, 40});
    row.push_back(segment);
  }
  host.layout();
  for (size_t i = 0; i < row.size(); ++i) {
    SCOPED_TRACE(row[i]->buttonNum);
    EXPECT_EQ(cornersShown(*row[i]), cases[i].second);
    EXPECT_TRUE(row[i]->titleLabel()->isHidden()) << "the code shows only in the label";
    EXPECT_EQ(row[i]->label->frame(), (CGRect{0, 0, 90, 40}));
    EXPECT_EQ(row[i]->label->padding(), (UIEdgeInsets{5, 5, 5, 5}));
    EXPECT_EQ(row[i]->label->font(), appFont(AppFontKind::medium, 13));
    EXPECT_EQ(row[i]->label->textColor(), enableTextColor());
  }
  // A later size change gets a mask over the new bounds at the next pass.
  auto left = row[1];
  // The width is changed through the segment's own constraint, since the next layout pass works
  // from constraints. The size assertion below makes sure such a constraint was found before the
  // mask is judged.
  for (const auto& constraint : left->constraints())
    if (constraint->firstAttribute() == NSLayoutAttribute::width) constraint->setConstant(150);
  host.layout();
  ASSERT_EQ(left->bounds().size.width, 150);
  EXPECT_EQ(cornersShown(*left), (std::array<bool, 4>{false, true, false, true}));
  auto mask = std::dynamic_pointer_cast<CAShapeLayer>(left->layer()->mask());
  // The box must reach the full 150 points; a mask kept from the first pass would still end at 90.
  EXPECT_EQ(mask->path()->boundingBoxOfPath(), (CGRect{0, 0, 150, 40}));

  left->buttonNum = 2;
  left->setNeedsLayout();
  host.layout();
  EXPECT_EQ(cornersShown(*left), (std::array<bool, 4>{true, true, true, true})) << "a middle segment is square";
}

TEST(VerificationCodeSegmentTest, TheOtherSegmentsKeepTheirTitles) {
  HostedHarness host;
  auto second = fromInterfaceFile<buttonVerifyCode2>("buttonVerifyCode2", R"(title="1A2B-3C4D")");
  auto third = fromInterfaceFile<buttonVerifyCode3>("buttonVerifyCode3", R"(title="1A2B-3C4D")");
  ASSERT_TRUE(second && third);
  host.screen->host(second, {20, 100, 120, 40});
  host.screen->host(third, {150, 100, 120, 40});
  host.layout();
  // The third segment is cast to the second's class, which it derives from, so one loop can check
  // the look they share.
  for (const auto& segment : {second, std::static_pointer_cast<buttonVerifyCode2>(third)}) {
    EXPECT_FALSE(segment->titleLabel()->isHidden());
    EXPECT_EQ(segment->titleLabel()->font(), appFont(AppFontKind::medium, 13));
    EXPECT_EQ(segment->titleColor(UIControlStateNormal), enableTextColor());
    EXPECT_EQ(segment->contentEdgeInsets(), (UIEdgeInsets{5, 5, 5, 5}));
  }
  EXPECT_EQ(cornersShown(*second), (std::array<bool, 4>{true, true, true, true}));
  // This class rounds its right corners without being given a number, with the same result as
  // number 3 above.
  EXPECT_EQ(cornersShown(*third), (std::array<bool, 4>{true, false, true, false}));
}

TEST(CancelPillTest, APillThatKeepsItsBorderColourWhenDisabled) {
  HostedHarness host;
  auto cancel = fromInterfaceFile<CancelButton>("CancelButton");
  ASSERT_TRUE(cancel);
  cancel->label->setText("Refuse");
  host.screen->host(cancel, {20, 100, 140, 44});
  host.layout();
  // Half the height of 44 gives 22, which makes both ends full half circles.
  EXPECT_EQ(cancel->layer()->cornerRadius(), 22);
  EXPECT_EQ(cancel->layer()->borderWidth(), 1);
  EXPECT_EQ(cancel->layer()->borderColor(), enableTextColor().cgColor());
  EXPECT_EQ(cancel->label->frame(), (CGRect{0, 0, 140, 44})) << "its label fills it";
  EXPECT_EQ(cancel->label->font(), appFont(AppFontKind::medium, 12));
  auto gradient = std::dynamic_pointer_cast<CAGradientLayer>(cancel->layer());
  EXPECT_EQ(gradient->colors(), backgroundFadeColors());

  cancel->setEnabled(false);
  host.layout();
  // The gradient object fetched while the button was enabled is read again here, so the colours
  // must change on that same layer.
  EXPECT_EQ(gradient->colors(), backgroundFlatColors());
  EXPECT_EQ(cancel->label->textColor(), disableTextColor());
  EXPECT_EQ(cancel->label->setTextColor(), disableTextColor());
  EXPECT_EQ(cancel->layer()->borderColor(), enableTextColor().cgColor()) << "the last enabled border";
  EXPECT_EQ(cancel->titleColor(UIControlStateNormal), enableTextColor());
}

TEST(VerificationCodeViewTest, TakesTheCodeColour) {
  HostedHarness host;
  // The file gives red, so the code colour found below can only have been set by the strip.
  auto strip = fromInterfaceFile<VerificationCodeView>("VerificationCodeView", R"(backgroundColor="#FF0000")");
  ASSERT_TRUE(strip);
  host.screen->host(strip);
  host.layout();
  EXPECT_EQ(strip->backgroundColor(), vcCodeBgColor());
}

}  // namespace
