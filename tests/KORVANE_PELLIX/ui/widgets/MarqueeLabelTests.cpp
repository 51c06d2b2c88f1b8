/*
 * Runs a scrolling one-line label in a simulated app with a simulated clock and checks what it
 * puts on its layers. Apart from a curve-solving test and a pixel test, the tests build a
 * MarqueeFixture, whose host() configures a label, adds it to the window, lets layout settle and
 * zeroes the cycle counter. They then advance the clock and read the "position" animation of the
 * sublabel's layer, the gradient mask with its own animation, and the replicator's instance count.
 * Expected times come from the delay plus the movement's duration, so a label has to be configured
 * before it is hosted.
 */
#include "KORVANE_PELLIX/ui/widgets/MarqueeLabel.h"

#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/quartzcore/CAReplicatorLayer.h"
#include "platform/render/LayerRenderer.h"
#include "platform/uikit/TextMeasurer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using Type = MarqueeLabel::MarqueeType;
using Speed = MarqueeLabel::SpeedLimit;

// These serve as mask colours, where the alpha is what counts: the text shows under black and is
// hidden under clear.
const CGColor clear{0, 0, 0, 0};
const CGColor black{0, 0, 0, 1};

/// Counts the cycles it starts.
class CountingLabel : public MarqueeLabel {
 public:
  using MarqueeLabel::MarqueeLabel;
  // Because host() sets the counter back to 0, a test reads 0 while the first cycle runs and 1
  // once that cycle has repeated.
  void scrollCycleWillBegin() override { ++cycles; }
  int cycles = 0;
};

/// A screen hosting scrolling labels in its window; every character of a text is 10 points wide.
struct MarqueeFixture {
  // Declared before the screen, so the app exists when the screen is made and is torn down after
  // it.
  AppHarness harness{AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false}};
  std::shared_ptr<UIViewController> screen = UIViewController::make<UIViewController>();

  MarqueeFixture() {
    // Installed before a label exists, so expected widths follow from the character count alone:
    // 30 characters measure 300 points, 3 measure 30.
    TextMeasurer::setCurrent(std::make_shared<FixedTextMeasurer>([](const TextMeasurer::Request& r) {
      return CGSize{10.0 * double(r.text->string().size()), 20};
    }));
    harness.show(screen);
  }

  /// A label 100 × 20 at (10, 100) of the screen, laid out and shown.
  template <class T = CountingLabel>
  std::shared_ptr<T> host(const std::string& text,
                          const std::type_identity_t<std::function<void(T&)>>& configure = {}) {
    // The type_identity_t in the signature keeps T from being deduced from configure. A plain
    // lambda therefore converts to the std::function, and T stays CountingLabel unless the caller
    // names another class.
    auto label = UIView::make<T>(CGRect{10, 100, 100, 20});
    label->setText(text);
    // Runs while the label is still outside the window, so the first cycle already uses these
    // settings and the tests need not allow for a restart.
    if (configure) configure(*label);
    screen->view()->addSubview(label);
    harness.driver().runUntilIdle();
    // Joining the window and the first layout pass each start a cycle, at the same instant:
    // cycles are counted from here.
    if constexpr (std::is_base_of_v<CountingLabel, T>) label->cycles = 0;
    return label;
  }

  // Null when the sublabel has no "position" animation, so the tests also use the result as the
  // answer to "is a cycle running?".
  static std::shared_ptr<CAKeyframeAnimation> position(const MarqueeLabel& label) {
    return std::dynamic_pointer_cast<CAKeyframeAnimation>(label.sublabel()->layer()->animation("position"));
  }
  // Null when the label has no mask, which is how a label without fading edges looks.
  static std::shared_ptr<CAGradientLayer> mask(const MarqueeLabel& label) {
    return std::dynamic_pointer_cast<CAGradientLayer>(label.layer()->mask());
  }
  // Dereferences the cast unchecked: the label's own layer has to be a replicator. One instance is
  // the text alone, two are the text and its following copy.
  static int instances(const MarqueeLabel& label) {
    return std::dynamic_pointer_cast<CAReplicatorLayer>(label.layer())->instanceCount();
  }
  /// Where the text is shown now.
  static CGFloat shownX(const MarqueeLabel& label) { return label.sublabel()->layer()->presentation()->position().x; }
};

std::string longText() { return std::string(30, 'w'); }  // 300 points in a 100-point label

TEST(MarqueeLabelTest, ShowsFittingTextStillAndScrollsWhatDoesNotFit) {
  struct Case {
    const char* name;
    std::string text;
    std::function<void(CountingLabel&)> configure;
    bool scrolls;
  };
  // The limit is exact: ten characters make 100 points and fit, while one point of leading buffer
  // makes 101 and scrolls. With rate 0 or duration 0 even 300 points of text stay still.
  const Case cases[] = {
      {"empty text", "", {}, false},
      {"a text exactly as wide as the label", std::string(10, 'w'), {}, false},
      {"one point of leading buffer more", std::string(10, 'w'), [](auto& l) { l.setLeadingBuffer(1); }, true},
      {"labelized", longText(), [](auto& l) { l.setLabelize(true); }, false},
      {"rate 0", longText(), [](auto& l) { l.setSpeed(Speed::rate(0)); }, false},
      {"duration 0", longText(), [](auto& l) { l.setSpeed(Speed::duration(0)); }, false},
      {"a long text", longText(), {}, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, so neither the clock nor an earlier label carries over.
    MarqueeFixture f;
    auto label = f.host(c.text, [&](CountingLabel& l) {
      // Alignment and fade are set in each case, so a still label has to show the alignment and
      // drop the mask although a fade length is given.
      l.setTextAlignment(NSTextAlignment::center);
      l.setFadeLength(10);
      if (c.configure) c.configure(l);
    });
    EXPECT_EQ(label->needsScrolling(), c.scrolls);
    EXPECT_EQ(bool(MarqueeFixture::position(*label)), c.scrolls);
    if (!c.scrolls) {
      EXPECT_EQ(MarqueeFixture::instances(*label), 1);
      EXPECT_FALSE(label->layer()->mask()) << "no fading edges";
      EXPECT_EQ(label->sublabel()->textAlignment(), NSTextAlignment::center) << "the label's own alignment";
      // The buffer is 0 in the cases that stay still, so the sublabel covers the whole label: (0,
      // 0, 100, 20).
      EXPECT_EQ(label->sublabel()->frame(), (CGRect{label->leadingBuffer(), 0, 100 - label->leadingBuffer(), 20}));
      EXPECT_EQ(label->awayOffset(), 0);
      continue;
    }
    // The default continuous type: the copy follows at the text's width plus the largest gap.
    EXPECT_EQ(MarqueeFixture::instances(*label), 2);
    CGFloat textWidth = 10.0 * double(c.text.size());
    EXPECT_EQ(label->homeLabelFrame(), (CGRect{label->leadingBuffer(), 0, textWidth, 20}));
    // The gap is the fade length, 10, as the leading buffer is at most 1 here. The 100-point text
    // travels -110 and the 300-point text -310.
    EXPECT_EQ(label->awayOffset(), -(textWidth + 10));
    // The copy's offset is the travel with its sign turned, so after -310 the copy at +310 stands
    // exactly at home and the repeat shows no jump.
    auto copy = std::dynamic_pointer_cast<CAReplicatorLayer>(label->layer())->instanceTransform();
    EXPECT_EQ(copy.m41, textWidth + 10);
    // The model frame stays at home during a cycle; the animation moves what is presented, not the
    // frame.
    EXPECT_EQ(label->sublabel()->frame(), label->homeLabelFrame());
  }
}

TEST(MarqueeLabelTest, TheHomeFrameAndTravelFollowTheType) {
  struct Case {
    Type type;
    // homeX is the sublabel's left edge at rest, and away is the signed distance from there to the
    // far end: negative moves the text left, positive moves it right.
    CGFloat homeX, away;
    NSTextAlignment alignment;
    int instances;
  };
  // 300 points of text, leading buffer 5, trailing buffer 15, in 100 points.
  const Case cases[] = {
      {Type::left, 5, 100 - 320, NSTextAlignment::left, 1},
      {Type::leftRight, 5, 100 - 320, NSTextAlignment::left, 1},
      {Type::right, 100 - 305, 320 - 100, NSTextAlignment::right, 1},
      {Type::rightLeft, 100 - 305, 320 - 100, NSTextAlignment::right, 1},
      {Type::continuous, 5, -315, NSTextAlignment::natural, 2},  // the sublabel's own, untouched
      {Type::continuousReverse, 100 - 305, 315, NSTextAlignment::natural, 2},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    MarqueeFixture f;
    auto label = f.host(longText(), [&](CountingLabel& l) {
      l.setTextAlignment(NSTextAlignment::center);
      l.setType(c.type);
      l.setLeadingBuffer(5);
      l.setTrailingBuffer(15);
    });
    // The types that start at the right put the text's end 5 points inside the right edge: 100 -
    // (300 + 5) = -205.
    EXPECT_EQ(label->homeLabelFrame(), (CGRect{c.homeX, 0, 300, 20}));
    // The types without a copy travel what the label cannot show: 5 + 300 + 15 = 320, less 100,
    // gives 220. The continuous ones travel the text plus the larger buffer, 300 + 15 = 315, as no
    // fade length is set.
    EXPECT_EQ(label->awayOffset(), c.away);
    // The label itself was set to centre, so these values show that the type decides the
    // sublabel's alignment while it scrolls.
    EXPECT_EQ(label->sublabel()->textAlignment(), c.alignment);
    EXPECT_EQ(MarqueeFixture::instances(*label), c.instances);
  }
}

TEST(MarqueeLabelTest, ALeftRightCycleMovesAndFadesOnItsKeyTimes) {
  MarqueeFixture f;
  auto label = f.host(longText(), [](CountingLabel& l) {
    l.setType(Type::leftRight);
    l.setSpeed(Speed::duration(4));
    l.setAnimationDelay(1);
    l.setFadeLength(10);
  });
  auto position = MarqueeFixture::position(*label);
  ASSERT_TRUE(position);
  // There and back, with a wait before each movement: 1 + 4 + 1 + 4 = 10 seconds.
  EXPECT_EQ(position->duration(), 10) << "the cycle's transaction gives it its interval";
  // The ends of those four parts, at 1, 5, 6 and 10 seconds, divided by 10.
  EXPECT_EQ(position->keyTimes(), (std::vector<float>{0, 0.1f, 0.5f, 0.6f, 1}));
  const CGFloat away = 100 - 300;
  // Equal neighbouring values are the waits: home is held from 0 to 0.1 and the far end from 0.5
  // to 0.6.
  EXPECT_EQ(position->values(),
            (std::vector<CAValue>{CGPoint{0, 0}, CGPoint{0, 0}, CGPoint{away, 0}, CGPoint{away, 0}, CGPoint{0, 0}}));
  // One curve for each stretch between two keys, so five keys need four.
  EXPECT_EQ(position->timingFunctions().size(), 4u);
  EXPECT_EQ(std::any_cast<bool>(position->value(MLAnimationCompletion)), true);

  auto mask = MarqueeFixture::mask(*label);
  ASSERT_TRUE(mask);
  // The fade length over the width, 10 / 100 = 0.1, measured in from both edges.
  EXPECT_EQ(mask->locations(), (std::vector<float>{0, 0.1f, 0.9f, 1}));
  auto fade = std::dynamic_pointer_cast<CAKeyframeAnimation>(mask->animation("gradient"));
  ASSERT_TRUE(fade);
  // Each change of the edges takes 0.2 seconds, 0.02 of the cycle. It follows the start of a
  // movement (1.0 to 1.2 seconds) and precedes its end (4.8 to 5.0), and the way back does the
  // same.
  EXPECT_EQ(fade->keyTimes(), (std::vector<float>{0, 0.1f, 0.12f, 0.48f, 0.5f, 0.6f, 0.62f, 0.98f, 1}));
  using Colors = std::vector<CGColor>;
  // The four colours belong to the four mask locations: the first is the left edge, the last is
  // the right edge. At home the right edge fades, on the way both do, and at the far end the left
  // one does.
  const CAValue rightFaded = Colors{black, black, black, clear}, bothFaded = Colors{clear, black, black, clear},
                leftFaded = Colors{clear, black, black, black};
  EXPECT_EQ(fade->values(), (std::vector<CAValue>{rightFaded, rightFaded, bothFaded, bothFaded, leftFaded, leftFaded,
                                                  bothFaded, bothFaded, rightFaded}));
  EXPECT_FALSE(mask->animation("setupFade")) << "the cycle fixed the set-up colours";

  // One second of delay and two of the four seconds of movement.
  f.harness.advance(3);  // halfway through the first movement
  EXPECT_NEAR(MarqueeFixture::shownX(*label), away / 2, 1e-6);
  // Now at 5.5 seconds, inside the wait between 5 and 6.
  f.harness.advance(2.5);
  EXPECT_NEAR(MarqueeFixture::shownX(*label), away, 1e-6) << "waiting at the far end";
}

TEST(MarqueeLabelTest, AContinuousCopyClearsTheLeadingEdgeOnceTheTextHasMovedItsWidth) {
  MarqueeFixture f;
  auto label = f.host(longText(), [](CountingLabel& l) {
    l.setSpeed(Speed::duration(4));
    l.setAnimationDelay(1);
    l.setFadeLength(10);
  });
  // With the linear curve the moment is the fraction of the travel the text's width makes.
  const double p = 300.0 / 310.0;
  // The travel is 300 of text plus the fade length of 10 as the gap, so p is about 0.968.
  auto fade = std::dynamic_pointer_cast<CAKeyframeAnimation>(MarqueeFixture::mask(*label)->animation("gradient"));
  ASSERT_TRUE(fade);
  // Asserted, not expected, because the lines below index keys 3 and 4.
  ASSERT_EQ(fade->keyTimes().size(), 5u);
  // Newton's steps stop within 1 / (100 × (d + D)) of the progress.
  EXPECT_NEAR(fade->keyTimes()[3], (1 + 4 * p) / 5, 4 * 0.002 / 5);
  EXPECT_EQ(fade->values()[4], (CAValue{std::vector<CGColor>{black, black, black, clear}}));

  f.harness.advance(1 + 4 * p);
  EXPECT_NEAR(MarqueeFixture::shownX(*label), -300, 1e-6) << "the copy now stands where the text began";
  // Brings the clock to 5.001 seconds, just into the second cycle, whose delay holds the text at
  // home.
  f.harness.advance(4 * (1 - p) + 0.001);
  EXPECT_EQ(label->cycles, 1) << "the cycle repeats at its end";
  EXPECT_NEAR(MarqueeFixture::shownX(*label), 0, 1e-6);
}

TEST(MarqueeLabelTest, TheMomentOfACurveComesFromNewtonSteps) {
  // The ease-in-out curve covers half its travel at half its time.
  auto points = bezierControlPoints(CAMediaTimingFunction(CAMediaTimingFunctionName::easeInEaseOut));
  EXPECT_NEAR(MarqueeLabel::timeFraction(points, 0.5, 1e-9), 0.5, 1e-9);
  // Ease-in: the curve parameter whose progress is 0.5 solves the y polynomial.
  auto easeIn = bezierControlPoints(CAMediaTimingFunction(CAMediaTimingFunctionName::easeIn));
  CGFloat t = MarqueeLabel::timeFraction(easeIn, 0.5, 1e-9);
  // Ease-in has the control heights 0, 0, 1 and 1, which makes y(t) = 3t² - 2t³. The result is the
  // parameter t itself, so it is put back into that polynomial.
  EXPECT_NEAR(3 * t * t - 2 * t * t * t, 0.5, 1e-9);
  // A flat curve stops at once: its slope is 0.
  std::array<CGPoint, 4> flat{CGPoint{0, 0.5}, CGPoint{0, 0.5}, CGPoint{1, 0.5}, CGPoint{1, 0.5}};
  // With no slope there is no step to take, so the value the search began with comes back: the
  // requested progress, 0.3.
  EXPECT_EQ(MarqueeLabel::timeFraction(flat, 0.3, 1e-12), 0.3);
}

TEST(MarqueeLabelTest, CyclesRepeatUntilTheLabelIsHeldTappedAwayOrInTheBackground) {
  struct Case {
    const char* name;
    std::function<void(MarqueeFixture&, CountingLabel&)> stop;
    // Leaving the window or the foreground takes the animation off immediately. Tap-to-scroll and
    // holding let the running cycle finish and prevent the next one.
    bool removedAtOnce;
  };
  const Case cases[] = {
      {"tap to scroll", [](auto&, auto& l) { l.setTapToScroll(true); }, false},
      {"held", [](auto&, auto& l) { l.setHoldScrolling(true); }, false},
      {"out of the window", [](auto&, auto& l) { l.removeFromSuperview(); }, true},
      {"in the background", [](auto& f, auto&) { f.harness.driver().enterBackground(); }, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    MarqueeFixture f;
    auto label = f.host(longText(), [](CountingLabel& l) { l.setSpeed(Speed::duration(4)); });
    // Half a second into the second cycle, so each case stops a label that is in motion on the
    // clock.
    f.harness.advance(5.5);  // interval 1 + 4
    EXPECT_EQ(label->cycles, 1) << "a cycle repeats after its interval";
    c.stop(f, *label);
    EXPECT_EQ(bool(MarqueeFixture::position(*label)), !c.removedAtOnce);
    // Four intervals long, enough for a repeat that was not prevented to show up in the count.
    f.harness.advance(20);
    EXPECT_EQ(label->cycles, 1);
    EXPECT_FALSE(MarqueeFixture::position(*label));
  }
}

TEST(MarqueeLabelTest, BecomingActiveRestartsAndATapStartsOneCycle) {
  MarqueeFixture f;
  auto label = f.host(longText(), [](CountingLabel& l) { l.setSpeed(Speed::duration(4)); });
  f.harness.driver().enterBackground();
  EXPECT_FALSE(MarqueeFixture::position(*label));
  // Coming back starts a cycle anew from home; it is the first one counted after host().
  f.harness.driver().enterForeground();
  EXPECT_TRUE(MarqueeFixture::position(*label));
  EXPECT_EQ(label->cycles, 1);

  label->setTapToScroll(true);
  EXPECT_EQ(label->gestureRecognizers().size(), 1u);
  // Longer than the five-second interval, so the cycle begun on return has run out and
  // tap-to-scroll has kept it from repeating.
  f.harness.advance(5.5);
  ASSERT_FALSE(MarqueeFixture::position(*label));
  ASSERT_TRUE(f.harness.driver().tap(label));
  EXPECT_TRUE(MarqueeFixture::position(*label));
  EXPECT_EQ(label->cycles, 2);
  f.harness.advance(5.5);
  EXPECT_EQ(label->cycles, 2) << "one cycle per tap";
  label->setTapToScroll(false);
  EXPECT_TRUE(label->gestureRecognizers().empty());
  EXPECT_FALSE(label->isUserInteractionEnabled());
}

TEST(MarqueeLabelTest, HeldLabelsRestAtHomeUntilLetGo) {
  MarqueeFixture f;
  auto label = f.host(longText(), [](CountingLabel& l) { l.setHoldScrolling(true); });
  // The hold was set before hosting, so unlike a label held in mid-cycle this one has no animation
  // to finish.
  EXPECT_FALSE(MarqueeFixture::position(*label));
  EXPECT_EQ(label->cycles, 0);
  label->setHoldScrolling(false);
  EXPECT_EQ(label->cycles, 1);
  EXPECT_TRUE(MarqueeFixture::position(*label));
}

TEST(MarqueeLabelTest, ControllerNotificationsReachOnlyTheControllersOwnLabels) {
  MarqueeFixture f;
  auto label = f.host(longText());
  auto other = UIViewController::make<UIViewController>();
  // The label compares the given controller with the one it is shown in, so one that does not host
  // it changes nothing.
  MarqueeLabel::labelizeLabels(other);
  EXPECT_FALSE(label->labelize());
  NotificationCenter::defaultCenter().post(MLShouldLabelize, nullptr, {});
  EXPECT_FALSE(label->labelize()) << "no controller";

  MarqueeLabel::labelizeLabels(f.screen);
  EXPECT_TRUE(label->labelize());
  EXPECT_FALSE(MarqueeFixture::position(*label));
  EXPECT_EQ(MarqueeFixture::instances(*label), 1);

  MarqueeLabel::animateLabels(other);
  EXPECT_TRUE(label->labelize());
  MarqueeLabel::animateLabels(f.screen);
  EXPECT_FALSE(label->labelize());
  EXPECT_TRUE(MarqueeFixture::position(*label));

  // Compared by pointer: the same object means the cycle was left alone, another one means it was
  // started again.
  auto running = MarqueeFixture::position(*label);
  MarqueeLabel::restartLabels(other);
  EXPECT_EQ(MarqueeFixture::position(*label), running);
  MarqueeLabel::restartLabels(f.screen);
  EXPECT_NE(MarqueeFixture::position(*label), running) << "a new cycle";
}

TEST(MarqueeLabelTest, EqualAssignmentsAndLayoutPassesRestartNothing) {
  MarqueeFixture f;
  auto label = f.host(longText(), [](CountingLabel& l) { l.setFadeLength(10); });
  auto running = MarqueeFixture::position(*label);
  int cycles = label->cycles;
  // These assignments repeat what the label already has: the values given in host() or the
  // defaults, among them a duration of 7 seconds.
  label->setText(longText());
  label->setType(Type::continuous);
  label->setSpeed(Speed::duration(7));
  label->setFadeLength(10);
  label->setLeadingBuffer(0);
  label->setLabelize(false);
  label->setHoldScrolling(false);
  f.screen->view()->setNeedsLayout();
  f.harness.driver().runUntilIdle();
  // Well inside the interval of 1 + 7 seconds, so an ordinary repeat cannot be mistaken for a
  // restart.
  f.harness.advance(0.5);
  EXPECT_EQ(MarqueeFixture::position(*label), running);
  EXPECT_EQ(label->cycles, cycles);

  label->setAnimationDelay(3);  // only the next relayout reads it
  EXPECT_EQ(MarqueeFixture::position(*label), running);
  // Its 26 characters make 260 points, still wider than the label, so the new text scrolls and
  // gets a new animation.
  label->setText("a new and much longer text");
  EXPECT_NE(MarqueeFixture::position(*label), running);
}

TEST(MarqueeLabelTest, AZeroWidthLabelOrATimelessSequenceGivesNoInfiniteOrNaNValue) {
  MarqueeFixture f;
  // With a width of 0, the fade length divided by the width has no finite value, yet the mask
  // still has to be made with finite locations.
  auto narrow = UIView::make<MarqueeLabel>(CGRect{0, 0, 0, 20});
  f.screen->view()->addSubview(narrow);
  narrow->setText(longText());
  narrow->setFadeLength(10);
  f.harness.driver().runUntilIdle();
  ASSERT_TRUE(MarqueeFixture::mask(*narrow));
  for (float l : MarqueeFixture::mask(*narrow)->locations()) EXPECT_TRUE(std::isfinite(l));
  narrow->setFrame({0, 0, 100, 20});
  f.harness.driver().runUntilIdle();
  ASSERT_TRUE(MarqueeFixture::mask(*narrow));
  EXPECT_EQ(MarqueeFixture::mask(*narrow)->locations(), (std::vector<float>{0, 0.1f, 0.9f, 1}))
      << "made again once the bounds change";

  auto timeless = f.host(longText(), [](CountingLabel& l) {
    l.setScrollSequence(
        std::vector<MarqueeStep>{ScrollStep{0, UIViewAnimationCurve::linear, ScrollPosition::home(), {}},
                                 ScrollStep{0, UIViewAnimationCurve::linear, ScrollPosition::away(), {}}});
  });
  // Both steps take 0 seconds, so the total that key times would be divided by is 0. The label
  // rests at home instead.
  EXPECT_FALSE(MarqueeFixture::position(*timeless)) << "no cycle";
  EXPECT_EQ(timeless->sublabel()->frame(), timeless->homeLabelFrame());
}

TEST(MarqueeLabelTest, ACustomSequenceReplacesTheDefaultAndPartialStepsStopHalfway) {
  MarqueeFixture f;
  auto label = f.host(longText(), [](CountingLabel& l) {
    l.setType(Type::left);
    l.setFadeLength(10);
    l.setScrollSequence(std::vector<MarqueeStep>{
        FadeStep{0.1, UIViewAnimationCurve::linear, EdgeFade::both()},  // first: plays no part
        ScrollStep{0, UIViewAnimationCurve::linear, ScrollPosition::home(), EdgeFade::trailingEdge()},
        ScrollStep{2, UIViewAnimationCurve::linear, ScrollPosition::partial(0.5), EdgeFade::both()},
        FadeStep{0.5, UIViewAnimationCurve::linear, EdgeFade::leadingEdge()},
        FadeStep{0.5, UIViewAnimationCurve::linear, EdgeFade::leadingEdge()},  // after a fade: no part
        ScrollStep{2, UIViewAnimationCurve::linear, ScrollPosition::away(), EdgeFade::leadingEdge()},
        FadeStep{-0.5, UIViewAnimationCurve::linear, EdgeFade::both()},  // last: no part
    });
  });
  auto position = MarqueeFixture::position(*label);
  ASSERT_TRUE(position);
  // The scroll steps end at 0, 2 and 4 seconds. The sequence brings its own times, so no animation
  // delay is added.
  EXPECT_EQ(position->keyTimes(), (std::vector<float>{0, 0.5f, 1}));
  auto fade = std::dynamic_pointer_cast<CAKeyframeAnimation>(MarqueeFixture::mask(*label)->animation("gradient"));
  ASSERT_TRUE(fade);
  // Of the four fade steps the one after the partial scroll counts. It lies 0.5 seconds after that
  // step's end: (2 + 0.5) / 4 = 0.625.
  EXPECT_EQ(fade->keyTimes(), (std::vector<float>{0, 0.5f, 0.625f, 1}));
  f.harness.advance(2);
  EXPECT_NEAR(MarqueeFixture::shownX(*label), -100, 1e-6) << "half of the 200-point travel";
  // At 5 seconds the four-second sequence is over.
  f.harness.advance(3);
  EXPECT_NEAR(MarqueeFixture::shownX(*label), -200, 1e-6) << "a left label waits at the far end";
  EXPECT_EQ(label->cycles, 0) << "and does not repeat by itself";
}

TEST(MarqueeLabelTest, PausingFreezesTheTextAndResumingGoesOnFromThere) {
  MarqueeFixture f;
  auto label = f.host(longText(), [](CountingLabel& l) {
    l.setType(Type::left);
    l.setSpeed(Speed::duration(4));
  });
  // The clock has not moved yet, so the text is still in its delay at home and the call is
  // ignored.
  label->pauseScrolling();
  EXPECT_FALSE(label->isScrollPaused()) << "at home nothing pauses";
  // At 2 seconds the text has moved for 1 of 4 seconds: a quarter of -200 is -50.
  f.harness.advance(2);  // delay 1, then a quarter of the travel
  label->pauseScrolling();
  ASSERT_TRUE(label->isScrollPaused());
  CGFloat frozen = MarqueeFixture::shownX(*label);
  EXPECT_NEAR(frozen, -50, 1e-6);
  f.harness.advance(10);
  EXPECT_NEAR(MarqueeFixture::shownX(*label), frozen, 1e-6);
  label->resumeScrolling();
  // One more second adds another -50. The ten paused seconds do not count, or the text would
  // already be at the far end.
  f.harness.advance(1);
  EXPECT_NEAR(MarqueeFixture::shownX(*label), -100, 1e-4);
}

TEST(MarqueeLabelTest, BehavesAndMeasuresAsAOneLineLabel) {
  MarqueeFixture f;
  auto label = f.host("abc", [](CountingLabel& l) { l.setLeadingBuffer(7); });
  label->setNumberOfLines(3);
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumScaleFactor(0.5);
  // The three setters above are accepted and have no effect: the text stays on one line at full
  // size, since what does not fit scrolls.
  EXPECT_EQ(label->numberOfLines(), 1);
  EXPECT_FALSE(label->adjustsFontSizeToFitWidth());
  EXPECT_EQ(label->minimumScaleFactor(), 0);
  // Three characters and the leading buffer: 30 + 7 = 37. The smaller size offered on the next
  // line does not shrink it.
  EXPECT_EQ(label->intrinsicContentSize(), (CGSize{37, 20}));
  EXPECT_EQ(label->sizeThatFits({10, 10}), (CGSize{37, 20}));
  label->setTextColor(UIColor::red());
  EXPECT_EQ(label->sublabel()->textColor(), UIColor::red());
  EXPECT_EQ(label->sublabel()->tag(), 700);
  // With the anchor in the corner, the layer's position equals the frame's origin, so the position
  // values in these tests read as the text's left edge.
  EXPECT_EQ(label->sublabel()->layer()->anchorPoint(), (CGPoint{0, 0}));
  EXPECT_EQ(UITestDriver::textOf(*label), "abc") << "a person reads the label's text";

  auto capped = UIView::make<MarqueeLabel>(CGRect{0, 0, 30, 20}, Speed::rate(30), 20);
  // The requested 20 is cut to 30 / 2 = 15, so the fades of the two edges meet at most in the
  // middle.
  EXPECT_EQ(capped->fadeLength(), 15) << "at most half the width";
  EXPECT_EQ(capped->speed(), Speed::rate(30));
}

TEST(MarqueeLabelTest, AReleasedLabelGoesAndStopsListening) {
  MarqueeFixture f;
  std::weak_ptr<CountingLabel> weak;
  {
    auto label = f.host(longText(), [](CountingLabel& l) { l.setFadeLength(10); });
    weak = label;
    // The superview lets go here and the local pointer at the end of the block, so a label that
    // survives is being kept by something else.
    label->removeFromSuperview();
  }
  EXPECT_TRUE(weak.expired()) << "its animations do not keep it";
  // These send what a living label listens to. There is nothing to assert: the calls have to pass
  // without reaching the destroyed label.
  MarqueeLabel::labelizeLabels(f.screen);
  f.harness.driver().enterBackground();
  f.harness.driver().enterForeground();
}

/// The darkest channel of the window's pixels in columns [x0, x1) of the row band [y0, y1).
int darkest(const CGImage& image, int x0, int x1, int y0, int y1) {
  // Starts at the brightest value, so a band without columns or rows counts as white.
  int value = 255;
  for (int x = x0; x < x1; ++x)
    for (int y = y0; y < y1; ++y) {
      uint32_t p = image.pixel(x, y);
      value = std::min({value, int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)});
    }
  return value;
}

TEST(MarqueeLabelTest, APersonSeesTheCutOffEdgeFadedAndTheCopyFollowing) {
  AppHarness harness(AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false});
  auto screen = UIViewController::make<UIViewController>();
  harness.show(screen);
  screen->view()->setBackgroundColor(UIColor::white());
  auto label = UIView::make<MarqueeLabel>(CGRect{10, 100, 100, 20});
  label->setText(std::string(40, 'W'));
  label->setFadeLength(10);
  label->setSpeed(Speed::duration(4));
  screen->view()->addSubview(label);
  harness.driver().runUntilIdle();

  auto resting = LayerRenderer::snapshot(*harness.window());
  ASSERT_TRUE(resting);
  EXPECT_LT(darkest(*resting, 12, 18, 100, 120), 80) << "the text stands at its left edge";
  // The band is the label's last three points. At its inner side the 10-point fade leaves 0.3 of
  // the ink, so black on white is no darker than 255 × 0.7, about 178.
  EXPECT_GT(darkest(*resting, 107, 110, 100, 120), 170) << "the cut-off right edge fades out";

  // At the end of the movement the copy stands where the text began.
  harness.advance(1 + 4 - 0.001);
  // One millisecond before the cycle ends. Later the original would be back at home, and ink at
  // the left edge would no longer show that the copy had arrived.
  auto moved = LayerRenderer::snapshot(*harness.window());
  ASSERT_TRUE(moved);
  EXPECT_LT(darkest(*moved, 12, 18, 100, 120), 80);
}

}  // namespace
