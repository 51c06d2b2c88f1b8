/*
 * Checks the scrolling label presets and the fixed-width ICCID caption in a hosted screen. One
 * table of expected settings feeds three tests, covering padding, what a layout pass restores, and
 * whether repeated passes leave a running scroll alone; the remaining tests look at single labels.
 * Text is measured by a fixed rule, so sizes, scroll distances and durations can be worked out by
 * hand. The harness is made first, then the measurer is set, then the labels are built and laid
 * out, since the presets apply most of their settings during layout.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/styled/ICCIDLabels.h"
#include "platform/foundation/StandardStreams.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Speed = MarqueeLabel::SpeedLimit;

/// Every character is 10 points wide and every line 20 high.
void measureTenPerCharacter() {
  // Sets the shared measurer, so it also applies to labels made afterwards. "abc" comes out 30 by
  // 20, whatever its font.
  TextMeasurer::setCurrent(std::make_shared<FixedTextMeasurer>([](const TextMeasurer::Request& r) {
    return CGSize{10.0 * double(r.text->string().size()), 20};
  }));
}

// The scroll runs on the inner sublabel's layer, not on the label's own. A null result means the
// text is standing still.
std::shared_ptr<CAAnimation> position(const MarqueeLabel& label) {
  return label.sublabel()->layer()->animation("position");
}

const std::string longText(40, 'w');  // 400 points

// What one registered class is expected to have. The padding and the bounds rule are checked
// before any layout, the rest after it.
struct PresetCase {
  const char* name;
  UIEdgeInsets padding;
  // True when new bounds also set the preferred layout width to the width less the side padding,
  // as in 100 - 10 - 10 = 80. False when that width stays 0.
  bool boundsRule;
  // What every layout pass leaves.
  Speed speed;
  CGFloat fadeLength, leadingBuffer, trailingBuffer;
  int tag;
  AppFontKind font;
  CGFloat fontSize;  // 0: the layout pass leaves the font alone
  // True when a layout pass switches tap-to-scroll and holding off again; false when it leaves
  // them as the host set them.
  bool restoresHoldAndTap;
};

// The table is built on the first call and kept, so the references the tests loop over stay valid.
const std::vector<PresetCase>& presets() {
  using F = AppFontKind;
  static const std::vector<PresetCase> cases = {
      {"UILabel_Animated_Insetting", {8, 10, 8, 10}, true, Speed::rate(60), 10, 30, 150, 301, F::regular, 14, false},
      {"UILabel_Animated_Table_Row", {8, 10, 8, 10}, true, Speed::rate(35), 0, 0, 0, 0, F::medium, 14, true},
      {"UILabel_Animated_SubjectDN", {8, 10, 8, 10}, true, Speed::rate(35), 0, 10, 80, 0, F::medium, 17, true},
      {"UILabel_Animated_User_Home_View", {8, 10, 8, 10}, true, Speed::rate(35), 0, 0, 50, 0, F::medium, 30, true},
      {"UILabel_Animated_Nav_Bar", {8, 10, 8, 10}, true, Speed::rate(35), 0, 0, 100, 0, F::medium, 16, true},
      {"UILabelSubDNOrderList", {0, 10, 3, 10}, false, Speed::rate(35), 0, 0, 0, 0, F::regular, 12, true},
      {"UILabelTypeDesOrderList", {8, 10, 8, 10}, true, Speed::rate(35), 0, 0, 0, 0, F::medium, 14, true},
      {"UILabelCenterInbox", {8, 10, 8, 10}, false, Speed::rate(35), 0, 0, 0, 0, F::medium, 14, true},
      {"UILabel_Animated_Button_Switch", {8, 10, 8, 10}, true, Speed::rate(60), 10, 10, 150, 301, F::medium, 14, false},
      {"UILabel_Animated_DropDownButton", {8, 10, 8, 10}, true, Speed::rate(60), 10, 10, 80, 306, F::medium, 14, false},
      {"UILabel_Dropdown_NoneBold_Button",
       {8, 10, 8, 10},
       true,
       Speed::rate(60),
       10,
       8,
       80,
       306,
       F::regular,
       14,
       false},
      {"PlaceLabelAnimate", {8, 10, 8, 10}, true, Speed::rate(60), 10, 10, 150, 301, F::regular, 0, false},
      {"UILabel_ICCID_Result", {8, 10, 8, 10}, true, Speed::rate(35), 0, 0, 0, 0, F::medium, 14, true},
  };
  return cases;
}

TEST(AnimatedLabelsTest, PresetsHaveTheirPaddingWhicheverWayTheyAreMade) {
  HostedHarness h;
  measureTenPerCharacter();
  for (auto& c : presets()) {
    SCOPED_TRACE(c.name);
    // Made once by class name in code and once from an interface file, because the two routes go
    // through different initialisers and both have to end with the same padding.
    auto inCode = makeRegistered<PaddedMarqueeLabel>(c.name);
    auto fromFile = fromInterfaceFile<PaddedMarqueeLabel>(c.name, R"(text="abc")");
    ASSERT_TRUE(inCode && fromFile);
    inCode->setText("abc");
    for (auto& label : {inCode, fromFile}) {
      EXPECT_EQ(label->padding, c.padding);
      // "abc" measures 30 by 20, so insets of {8, 10, 8, 10} give 50 by 36, and the {0, 10, 3, 10}
      // of `UILabelSubDNOrderList` give 50 by 23.
      EXPECT_EQ(label->intrinsicContentSize(),
                (CGSize{30 + c.padding.left + c.padding.right, 20 + c.padding.top + c.padding.bottom}));
      label->setBounds({0, 0, 100, 40});
      EXPECT_EQ(label->preferredMaxLayoutWidth(), c.boundsRule ? 100 - c.padding.left - c.padding.right : 0);
    }
    EXPECT_EQ(fromFile->sublabel()->text(), "abc") << "the file's text reaches the sublabel";
  }
  // The two designated initialisers give the padding too.
  auto byRate = UIView::make<UILabel_ICCID_Result>(CGRect{0, 0, 100, 20}, Speed::rate(20), 5);
  auto byDuration = UIView::make<UILabel_ICCID_Result>(CGRect{0, 0, 100, 20}, Speed::duration(3), 5);
  EXPECT_EQ(byRate->padding, (UIEdgeInsets{8, 10, 8, 10}));
  EXPECT_EQ(byDuration->padding, (UIEdgeInsets{8, 10, 8, 10}));
  // No layout has run yet, so the caller's rate of 20 stands; a pass would replace it with the
  // preset's 35.
  EXPECT_EQ(byRate->speed(), Speed::rate(20)) << "until the first layout pass";
}

TEST(AnimatedLabelsTest, EveryLayoutPassRestoresThePresetsSettings) {
  for (auto& c : presets()) {
    SCOPED_TRACE(c.name);
    HostedHarness h;
    measureTenPerCharacter();
    auto label = makeRegistered<PaddedMarqueeLabel>(c.name);
    ASSERT_TRUE(label);
    label->setText(longText);
    // The text needs 400 points and the label has 200, so it scrolls as soon as nothing holds it.
    h.screen->host(label, {20, 100, 200, 40});
    h.layout();
    // A host changes what the preset fixes; the next pass puts it back.
    label->setSpeed(Speed::duration(1));
    label->setTapToScroll(true);
    label->setHoldScrolling(true);
    label->setAnimationDelay(4);
    // Marks the label itself, so the next layout reaches it and the preset gets its chance to undo
    // the changes above.
    label->setNeedsLayout();
    h.layout();
    EXPECT_EQ(label->speed(), c.speed);
    // The host set both flags to true, so presets that restore them now read false and the others
    // still read true.
    EXPECT_EQ(label->tapToScroll(), !c.restoresHoldAndTap);
    EXPECT_EQ(label->holdScrolling(), !c.restoresHoldAndTap);
    EXPECT_EQ(label->animationDelay(), 0);
    EXPECT_EQ(label->fadeLength(), c.fadeLength);
    EXPECT_EQ(label->leadingBuffer(), c.leadingBuffer);
    EXPECT_EQ(label->trailingBuffer(), c.trailingBuffer);
    EXPECT_EQ(label->tag(), c.tag);
    if (c.fontSize > 0) {
      EXPECT_EQ(label->font(), appFont(c.font, c.fontSize));
      EXPECT_EQ(label->sublabel()->font(), appFont(c.font, c.fontSize));
    }
    EXPECT_EQ(label->type(), MarqueeLabel::MarqueeType::continuous);
    EXPECT_EQ(label->numberOfLines(), 1);
    EXPECT_FALSE(label->translatesAutoresizingMaskIntoConstraints());
    // Follows from the two flags: where the pass cleared them the text moves, and where they
    // stayed true the label is held, with no animation on its sublabel.
    EXPECT_EQ(bool(position(*label)), c.restoresHoldAndTap) << "a long text scrolls unless held";
  }
}

TEST(AnimatedLabelsTest, RepeatedLayoutPassesRestartNoRunningScroll) {
  for (auto& c : presets()) {
    SCOPED_TRACE(c.name);
    HostedHarness h;
    measureTenPerCharacter();
    StandardStreams::Capture errors(StandardStreams::Stream::error);
    auto label = makeRegistered<PaddedMarqueeLabel>(c.name);
    ASSERT_TRUE(label);
    label->setText(longText);
    h.screen->host(label, {20, 100, 200, 40});
    h.layout();
    // The animation object itself is kept, since a restarted scroll would put a different one
    // under the same key, even with equal settings.
    auto running = position(*label);
    ASSERT_TRUE(running);
    // The five passes move the clock by 0.25 in total. At 60 points per second, the fastest preset
    // rate, 400 points take over six seconds, so the scroll cannot have ended by itself.
    for (int pass = 0; pass < 5; ++pass) {
      h.screen->view()->setNeedsLayout();
      h.layout();
      h.harness.advance(0.05);
    }
    EXPECT_EQ(position(*label), running);
    label->setText(longText);
    EXPECT_EQ(position(*label), running) << "the same text";
    EXPECT_EQ(errors.stop().find("layout feedback loop"), std::string::npos);
  }
}

TEST(AnimatedLabelsTest, TheNavigationTitleStandsCentredOrScrollsAtItsRateWithItsGap) {
  HostedHarness h;
  measureTenPerCharacter();
  auto title = UIView::make<UILabel_Animated_Nav_Bar>();
  // Seven characters make 70 points, well inside the 300-point bar, so the title has no reason to
  // scroll and its sublabel fills the whole frame.
  title->setText("Details");
  h.screen->host(title, {40, 0, 300, 44});
  h.layout();
  EXPECT_FALSE(position(*title));
  EXPECT_EQ(title->sublabel()->textAlignment(), NSTextAlignment::center);
  EXPECT_EQ(title->sublabel()->frame(), (CGRect{0, 0, 300, 44}));
  EXPECT_EQ(title->backgroundColor(), navBarColor());
  EXPECT_EQ(title->textColor(), enableTextColor()) << "the bar colour is nearly white";

  // The same label is reused, so this also covers the change from a standing title to a scrolling
  // one.
  title->setText(longText);
  h.layout();
  auto scroll = std::dynamic_pointer_cast<CAKeyframeAnimation>(position(*title));
  ASSERT_TRUE(scroll);
  EXPECT_EQ(title->awayOffset(), -(400 + 100)) << "a gap of 100 points before the copy";
  // One round covers the text and the gap, 400 + 100 points, which at 35 per second takes about
  // 14.29 seconds. A pause at home would make it longer.
  EXPECT_DOUBLE_EQ(scroll->duration(), 500.0 / 35) << "35 points per second, no pause at home";
}

TEST(AnimatedLabelsTest, TheSwitchTitleTakesItsOwnersColour) {
  HostedHarness h;
  auto title = UIView::make<UILabel_Animated_Button_Switch>();
  title->setText("Use biometrics");
  h.screen->host(title);
  h.layout();
  EXPECT_EQ(title->textColor(), enableTextColor());
  // Setting the field is followed by a requested layout pass before the colour is read, on the
  // label and on its sublabel.
  title->txtColor = UIColor::red();
  title->setNeedsLayout();
  h.layout();
  EXPECT_EQ(title->textColor(), UIColor::red());
  EXPECT_EQ(title->sublabel()->textColor(), UIColor::red());
  EXPECT_EQ(title->textAlignment(), NSTextAlignment::left);
  EXPECT_EQ(title->layer()->shadowOpacity(), 0);
}

TEST(AnimatedLabelsTest, TheICCIDCaptionKeepsOneWidthForAnyText) {
  HostedHarness h;
  measureTenPerCharacter();
  auto caption = fromInterfaceFile<UILabel_ICCID>("UILabel_ICCID", R"(text="ICCID")");
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->font(), appFont(AppFontKind::medium, 14));
  EXPECT_EQ(caption->textAlignment(), NSTextAlignment::center);
  h.screen->view()->addSubview(caption);
  // Only the leading and top edges are pinned, so the width has to come from the caption itself.
  NSLayoutConstraint::activate({caption->leadingAnchor().constraintEqualTo(h.screen->view()->leadingAnchor(), 20),
                                caption->topAnchor().constraintEqualTo(h.screen->view()->topAnchor(), 100)});
  h.layout();
  EXPECT_EQ(caption->frame().size.width, 70 + 8) << "\" ICCID \" and the side insets";
  // Taken after the first layout as the baseline; a caption that added a width constraint with
  // each new text would end above it.
  size_t constraints = caption->constraints().size();
  // A longer, an empty and a shorter text. The first has 24 characters and would measure 240
  // points, yet the width must stay at 78.
  for (const char* text : {"8984 0000 0000 0000 0001", "", "I"}) {
    caption->setText(std::string(text));
    caption->setNeedsLayout();
    h.layout();
    EXPECT_EQ(caption->frame().size.width, 78) << text;
  }
  EXPECT_EQ(caption->constraints().size(), constraints) << "one width constraint, kept";
}

}  // namespace
