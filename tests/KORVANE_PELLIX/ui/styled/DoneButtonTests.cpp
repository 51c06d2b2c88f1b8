/*
 * Checks the size and icon of a titled button, then the animated success and failure marks drawn
 * on image views. Text measurement is replaced by fixed sizes so that widths can be calculated
 * exactly, and error output is captured to detect layout conflicts. The mark tests read sublayers
 * and their animations by index, because marks are added on top of those already there, and they
 * advance the harness clock to get past delays.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/ui/styled/DoneButton.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/StandardStreams.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A width constraint without a second item is a fixed width held by the view itself. Widths
// relative to other views are left out, so the count shows whether a new title adds a constraint
// or updates the existing one.
size_t widthConstraints(const UIView& view) {
  size_t count = 0;
  for (const auto& constraint : view.constraints())
    if (constraint->firstAttribute() == NSLayoutAttribute::width && !constraint->secondItem()) ++count;
  return count;
}

TEST(DoneButtonTest, ATitleShowsInTheLabelAndTheWidthFollowsItsText) {
  HostedHarness host;
  measureEveryTextAs({40, 16});
  // The capture starts before the button exists, so a conflict reported in any of the layout
  // passes below is found in the text searched at the end.
  StandardStreams::Capture errors(StandardStreams::Stream::error);
  auto done = UIView::make<DoneButton>();
  host.screen->host(done, {20, 100, 0, 44}, /*sized=*/false);
  NSLayoutConstraint::activate({done->heightAnchor().constraintEqualToConstant(44)});
  host.layout();
  EXPECT_EQ(widthConstraints(*done), 0u) << "no text, no width";

  done->setTitle("Done", UIControlStateNormal);
  host.layout();
  host.layout();
  EXPECT_EQ(done->label->text(), "Done");
  EXPECT_TRUE(done->titleLabel()->isHidden());
  // The icon is as wide as it is high: 44 - 2 × 10.
  EXPECT_EQ(done->imageLeft->frame(), (CGRect{20, 10, 24, 24}));
  // The text takes 40 and the icon 24; with 40 and 16 of spacing that makes 120. The label starts
  // 10 points after the icon: 20 + 24 + 10 = 54.
  EXPECT_EQ(done->frame().size.width, 40 + 40 + 16 + 24);
  EXPECT_EQ(done->label->frame().minX(), 54);
  EXPECT_EQ(done->label->textColor(), enableTextColor());

  // The wider text must give 90 + 40 + 16 + 24 = 170. If the old width of 120 stayed active beside
  // the new one, the two would contradict each other and a conflict would be written.
  measureEveryTextAs({90, 16});
  done->setTitle("Xong rồi", UIControlStateNormal);
  host.layout();
  host.layout();
  EXPECT_EQ(widthConstraints(*done), 1u) << "one width, updated";
  EXPECT_EQ(done->frame().size.width, 90 + 40 + 16 + 24);
  const std::string written = errors.stop();
  EXPECT_EQ(written.find("Unable to simultaneously satisfy"), std::string::npos) << written;
}

TEST(DoneButtonTest, TheIconIsTheArrowOnlyWhenItIsNoBackButton) {
  HostedHarness host;
  auto back = UIView::make<DoneButton>();
  auto own = UIView::make<DoneButton>();
  own->isBackButton = false;
  auto icon = editionImage("back");
  // An icon is set on the back button beforehand, so that the test can see whether layout replaces
  // it.
  back->imageLeft->setImage(icon);
  host.screen->host(back, {20, 100, 120, 44});
  host.screen->host(own, {20, 200, 120, 44});
  host.layout();
  EXPECT_EQ(back->imageLeft->image(), icon) << "left as it was set";
  EXPECT_EQ(own->imageLeft->image(), editionImage("hideArrow"));
  EXPECT_EQ(own->imageLeft->tintColor(), enableTextColor());
}

// Gives -1 when the layer or its animation is missing, which matches none of the start times
// expected below, so the comparison fails without an out-of-range access.
double beginOfMark(const UIImageView& view, size_t index) {
  const auto& layers = view.layer()->sublayers();
  if (index >= layers.size()) return -1;
  auto animation = layers[index]->animation("animation");
  return animation ? animation->beginTime() : -1;
}

TEST(ResultMarkTest, MarksStartLaterOnAnInvisibleViewAndAccumulate) {
  HostedHarness host;
  auto shown = UIView::make<UIImageView>(CGRect{0, 0, 100, 60});
  auto hidden = UIView::make<UIImageView>(CGRect{0, 0, 100, 60});
  hidden->setAlpha(0);
  shown->setImage(editionImage("result-success"));
  host.screen->view()->addSubview(shown);
  host.screen->view()->addSubview(hidden);

  // The start times are compared exactly with this value, so the media clock must not move between
  // here and the two calls; it is advanced through the harness.
  const double now = CACurrentMediaTime();
  showSuccessMark(*shown);
  showSuccessMark(*hidden);
  EXPECT_EQ(shown->image(), nullptr);
  EXPECT_EQ(shown->backgroundColor(), enableTextColor());
  ASSERT_EQ(shown->layer()->sublayers().size(), 1u);
  EXPECT_DOUBLE_EQ(beginOfMark(*shown, 0), now);
  EXPECT_DOUBLE_EQ(beginOfMark(*hidden, 0), now + 0.25);
  auto check = std::dynamic_pointer_cast<CAShapeLayer>(shown->layer()->sublayers()[0]);
  ASSERT_TRUE(check && check->path());
  // The model value stays 0 and the animation alone makes the stroke visible, so a mark that lost
  // its animation would not be seen.
  EXPECT_EQ(check->strokeEnd(), 0) << "drawn by its animation";
  EXPECT_EQ(check->path()->boundingBoxOfPath(), (CGRect{20, 30, 60, 40})) << "scaled by the width only";
  EXPECT_EQ(check->lineWidth(), 4);
  EXPECT_EQ(check->strokeColor(), mainBackgroundColor().cgColor());

  showFailureMark(*shown);
  showFailureMark(*hidden);
  host.harness.advance(0.05);
  EXPECT_EQ(shown->layer()->sublayers().size(), 1u) << "the cross waits 0.1 s";
  // Together with the 0.05 s above, 0.11 s have now passed, just over the delay. Index 0 is still
  // the check; the strokes of the cross are 1 and 2.
  host.harness.advance(0.06);
  ASSERT_EQ(shown->layer()->sublayers().size(), 3u) << "two strokes over the earlier check";
  const double crossTime = beginOfMark(*shown, 1);
  EXPECT_DOUBLE_EQ(beginOfMark(*shown, 2), crossTime) << "both strokes together";
  EXPECT_GE(crossTime, now + 0.1);
  // The cross starts 0.1 s later on the invisible view, a shorter delay than the 0.25 s of the
  // check.
  EXPECT_DOUBLE_EQ(beginOfMark(*hidden, 1), crossTime + 0.1);

  host.harness.advance(1);
  // The presentation layer is read because the drawn state is what counts: a stroke that vanished
  // once its animation ended would not show 1 here.
  auto drawn = shown->layer()->sublayers()[1]->presentationNow();
  ASSERT_TRUE(drawn);
  EXPECT_EQ(std::dynamic_pointer_cast<CAShapeLayer>(drawn)->strokeEnd(), 1) << "left drawn at its end";
}

}  // namespace
