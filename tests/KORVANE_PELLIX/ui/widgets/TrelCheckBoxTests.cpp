/*
 * Checks a check box from its parts up to its groups: the paths and animations its helpers build,
 * then single boxes tapped in a hosted screen, then the selection rules of a group. Each box gets
 * a recorder and an event counter at the same index, which tells taps, finished animations and
 * value changes apart. State changes at the tap, while layers and stop reports follow the
 * animation, so tests advance the driver's clock before checking those. The group cases are a
 * table, run with a new fixture per row.
 */
#include "KORVANE_PELLIX/ui/widgets/TrelCheckBox.h"

#include "KORVANE_PELLIX/ui/widgets/TrelAnimationManager.h"
#include "KORVANE_PELLIX/ui/widgets/TrelCheckBoxGroup.h"
#include "KORVANE_PELLIX/ui/widgets/TrelPathManager.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/uikit/UIScreen.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Style = TrelCheckBox::AnimationType;

// Collects the end points of moves and straight lines, which is enough for the marks. Curves are
// skipped without notice, so callers check the number of points before comparing them.
std::vector<CGPoint> points(const UIBezierPath& path) {
  std::vector<CGPoint> out;
  for (auto& e : path.cgPath().elements())
    if (e.type == CGPathElementType::moveToPoint || e.type == CGPathElementType::addLineToPoint)
      out.push_back(e.points[0]);
  return out;
}

// The default tolerance suits expected values written with two decimals.
void expectNear(CGPoint a, CGPoint b, double tolerance = 0.01) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
}

TEST(TrelPathManagerTest, OutlinesAndMarksFollowTheSideTheLineWidthAndTheShape) {
  TrelPathManager square;
  square.size = 30;
  square.lineWidth = 2;
  square.cornerRadius = 3;
  square.boxType = TrelCheckBox::BoxType::square;
  // The outline is drawn half a line width inside the side, 2 / 2 = 1, so it runs from 1 to 29 and
  // the stroke stays within the 30 points.
  CGRect box = square.boxPath()->bounds();
  EXPECT_NEAR(box.minX(), 1, 1e-6);
  EXPECT_NEAR(box.minY(), 1, 1e-6);
  EXPECT_NEAR(box.maxX(), 29, 1e-6);
  EXPECT_NEAR(box.maxY(), 29, 1e-6);

  // A copy with just the shape changed, so the differences below come from the shape alone.
  TrelPathManager circle = square;
  circle.boxType = TrelCheckBox::BoxType::circle;
  CGRect round = circle.boxPath()->bounds();
  EXPECT_NEAR(round.midX(), 15, 0.01);
  EXPECT_NEAR(round.midY(), 15, 0.01);
  // The radius leaves room for the stroke too: (30 - 2) / 2 = 14.
  EXPECT_NEAR(round.width() / 2, 14, 0.01);
  // The stroke starts at the upper right, 45 degrees above the horizontal.
  expectNear(circle.boxPath()->cgPath().elements().front().points[0],
             {15 + 14 / std::sqrt(2.0), 15 - 14 / std::sqrt(2.0)});

  // The square's mark is the circle's grown by 1.5 and moved by a quarter of the side.
  auto circleMark = points(*circle.checkMarkPath()), squareMark = points(*square.checkMarkPath());
  ASSERT_EQ(squareMark.size(), 3u);
  // 7.5 is a quarter of 30. The centre stays where it is, 15 × 1.5 - 7.5 = 15, so the mark grows
  // around the middle of the box.
  for (size_t i = 0; i < 3; ++i) expectNear(squareMark[i], {circleMark[i].x * 1.5 - 7.5, circleMark[i].y * 1.5 - 7.5});

  // With a side of 100 the expected coordinates read as percentages of the side.
  TrelPathManager hundred;
  hundred.size = 100;
  struct Mark {
    const char* name;
    std::vector<CGPoint> got, expected;
  };
  // The marks share points: the flat one has the first and last of the check and then a far tip,
  // the long one has the first two and the same tip. All have three points, and a path animation
  // needs matching points at both ends to be well defined.
  const Mark marks[] = {
      {"check", points(*hundred.checkMarkPath()), {{31.67, 50}, {48.50, 63.33}, {71.67, 36.67}}},
      {"flat", points(*hundred.flatCheckMarkPath()), {{31.67, 50}, {71.67, 36.67}, {86.56, 16.87}}},
      {"long", points(*hundred.longCheckMarkPath()), {{31.67, 50}, {48.50, 63.33}, {86.56, 16.87}}},
  };
  for (auto& m : marks) {
    SCOPED_TRACE(m.name);
    ASSERT_EQ(m.got.size(), m.expected.size());
    for (size_t i = 0; i < m.got.size(); ++i) expectNear(m.got[i], m.expected[i]);
  }
}

TEST(TrelAnimationManagerTest, AnimationsKeepTheirEndAndTheReverseScaleStopsShortOfZero) {
  TrelAnimationManager manager(0.5);
  auto stroke = manager.strokeAnimationReverse(true);
  EXPECT_EQ(stroke->keyPath(), "strokeEnd");
  EXPECT_EQ(stroke->fromValue(), CAValue(1.0));
  EXPECT_EQ(stroke->toValue(), CAValue(0.0));
  // Together with the forwards fill mode this keeps the end value on screen after the animation is
  // over, until the animation or its layer is removed.
  EXPECT_FALSE(stroke->isRemovedOnCompletion());
  EXPECT_EQ(stroke->fillMode(), CAMediaTimingFillMode::forwards);
  EXPECT_EQ(manager.opacityAnimationReverse(false)->toValue(), CAValue(1.0));

  // Reads the horizontal scale. std::get throws if the value holds another type, which fails the
  // test.
  auto scaleOf = [](const CAValue& v) { return std::get<CATransform3D>(v).m11; };
  // One bounce gives three values: start, overshoot and rest. The overshoot is 1 + 0.18 = 1.18, at
  // the middle of evenly spaced key times.
  auto grow = manager.fillAnimationWithBounces(1, 0.18, false);
  ASSERT_EQ(grow->values().size(), 3u);
  EXPECT_EQ(scaleOf(grow->values()[0]), 0);
  EXPECT_DOUBLE_EQ(scaleOf(grow->values()[1]), 1.18);
  EXPECT_EQ(scaleOf(grow->values()[2]), 1);
  EXPECT_EQ(grow->keyTimes(), (std::vector<float>{0, 0.5f, 1}));
  auto shrink = manager.fillAnimationWithBounces(1, 0.18, true);
  EXPECT_EQ(scaleOf(shrink->values().front()), 1);
  // Shrinking ends just above zero, whereas growing starts at exactly zero.
  EXPECT_DOUBLE_EQ(scaleOf(shrink->values().back()), 0.0001);

  // Without a starting path the from value stays empty, and Core Animation then starts from the
  // value currently shown. Unlike the stroke, this animation is removed when it completes.
  auto morph = manager.morphAnimationFrom(nullptr, UIBezierPath::rect({0, 0, 1, 1}));
  EXPECT_FALSE(hasValue(morph->fromValue()));
  EXPECT_TRUE(hasValue(morph->toValue()));
  EXPECT_TRUE(morph->isRemovedOnCompletion());
}

// Counts taps apart from animation ends, because a change made through a group must animate
// without counting as a tap.
class CheckBoxRecorder : public TrelCheckBoxDelegate {
 public:
  void didTap(TrelCheckBox&) override { ++taps; }
  void animationDidStopFor(TrelCheckBox&) override { ++stops; }
  int taps = 0;
  int stops = 0;
};

/// Boxes in a screen, each with a recorder for its delegate calls and value-changed events.
struct BoxFixture {
  HostedHarness hosted;
  // Both lists grow by one entry per addBox call, so index i means the i-th box made in the test,
  // including boxes made later for one case.
  std::vector<std::shared_ptr<CheckBoxRecorder>> recorders;
  std::vector<std::shared_ptr<int>> events;

  std::shared_ptr<TrelCheckBox> addBox(CGRect frame, const std::function<void(TrelCheckBox&)>& configure = {}) {
    auto box = UIView::make<TrelCheckBox>(frame);
    auto recorder = std::make_shared<CheckBoxRecorder>();
    auto count = std::make_shared<int>(0);
    box->delegate = recorder;
    // The action holds its own reference to the counter, so the count stays valid for as long as
    // either side needs it.
    box->addAction([count](UIControl&) { ++*count; }, UIControlEventValueChanged);
    recorders.push_back(recorder);
    events.push_back(count);
    // Before the box enters the view and is laid out, so styles, shape and duration are set when
    // the first layers are checked.
    if (configure) configure(*box);
    hosted.screen->view()->addSubview(box);
    hosted.layout();
    return box;
  }
  UITestDriver& driver() { return hosted.harness.driver(); }
  /// The box's layers from the bottom up, by role.
  static std::vector<std::string> layers(const TrelCheckBox& box) {
    std::vector<std::string> out;
    // Layers are recognised by identity. A layer the box no longer has is null and matches
    // nothing, and an unexpected one becomes "other", so a leftover makes the comparison fail.
    for (auto& l : box.layer()->sublayers())
      out.push_back(l == box.offBoxLayer()      ? "off"
                    : l == box.onBoxLayer()     ? "on"
                    : l == box.checkMarkLayer() ? "check"
                                                : "other");
    return out;
  }
};

TEST(TrelCheckBoxTest, ATapTurnsTheBoxOnAndAnotherOffWithOneObservedEndEach) {
  BoxFixture f;
  auto box = f.addBox({100, 100, 30, 30});
  auto& seen = *f.recorders[0];
  EXPECT_EQ(BoxFixture::layers(*box), std::vector<std::string>{"off"});

  ASSERT_TRUE(f.driver().tap(box));
  // The state, the tap and the event are there before any time passes; the stop is reported after
  // the 0.5 s of the default duration.
  EXPECT_TRUE(box->on());
  EXPECT_EQ(BoxFixture::layers(*box), (std::vector<std::string>{"off", "on", "check"}));
  EXPECT_EQ(seen.taps, 1);
  EXPECT_EQ(*f.events[0], 1);
  EXPECT_TRUE(box->checkMarkLayer()->shouldRasterize());
  EXPECT_EQ(box->checkMarkLayer()->rasterizationScale(), 2 * UIScreen::main().scale());
  EXPECT_EQ(box->checkMarkLayer()->lineCap(), CGLineCap::round);
  f.driver().advance(0.5);
  EXPECT_EQ(seen.stops, 1);

  ASSERT_TRUE(f.driver().tap(box));
  EXPECT_FALSE(box->on());
  // The model is already off, but the mark and the filled box must stay in place for their
  // disappearance to be seen.
  EXPECT_EQ(BoxFixture::layers(*box), (std::vector<std::string>{"off", "on", "check"})) << "until the end";
  f.driver().advance(0.5);
  EXPECT_EQ(seen.stops, 2);
  EXPECT_EQ(BoxFixture::layers(*box), std::vector<std::string>{"off"});
  EXPECT_EQ(*f.events[0], 2);

  // A tap during the animation cuts it short: the cut one reports too, and the box ends as
  // the second tap left it.
  ASSERT_TRUE(f.driver().tap(box));
  // Well short of 0.5 s, so the next tap meets a running animation. The two earlier stops, the cut
  // one and the last one add up to 4.
  f.driver().advance(0.1);
  ASSERT_TRUE(f.driver().tap(box));
  f.driver().advance(0.5);
  EXPECT_FALSE(box->on());
  EXPECT_EQ(seen.stops, 4);
  EXPECT_EQ(BoxFixture::layers(*box), std::vector<std::string>{"off"});
}

TEST(TrelCheckBoxTest, EveryStyleEachWayReportsOnceAndLeavesOnlyTheOutlineWhenOff) {
  const std::pair<const char*, Style> styles[] = {
      {"stroke", Style::stroke},
      {"growBox", Style::growBox},
      {"growCheck", Style::growCheck},
      {"morphFromLine", Style::morphFromLine},
      {"continuousStroke", Style::continuousStroke},
      {"fade", Style::fade},
      {"continuousFlatStroke", Style::continuousFlatStroke},
      {"out of range: fade", Style(9)},
  };
  // Eight styles in two shapes, each with its own fixture, so the counters start from zero in all
  // sixteen runs.
  for (auto [name, style] : styles) {
    for (auto type : {TrelCheckBox::BoxType::circle, TrelCheckBox::BoxType::square}) {
      SCOPED_TRACE(std::string(name) + (type == TrelCheckBox::BoxType::square ? " square" : " circle"));
      BoxFixture f;
      auto box = f.addBox({100, 100, 30, 30}, [&](TrelCheckBox& b) {
        // The same style both ways, so one on and one off tap cover both directions.
        b.onAnimationType = b.offAnimationType = style;
        b.setBoxType(type);
      });
      f.driver().tap(box);
      f.driver().advance(0.25);
      EXPECT_EQ(f.recorders[0]->stops, 0) << "not before the sequence ends";
      // 0.55 s in total, just past the 0.5 s duration. A style that runs several animations must
      // still report a single stop.
      f.driver().advance(0.3);
      EXPECT_EQ(f.recorders[0]->stops, 1);
      f.driver().tap(box);
      f.driver().advance(0.55);
      EXPECT_EQ(f.recorders[0]->stops, 2);
      EXPECT_EQ(BoxFixture::layers(*box), std::vector<std::string>{"off"});
    }
  }
}

TEST(TrelCheckBoxTest, TheContinuousTurnOffEndsTheRoundCapsWhenTheMarkIsGone) {
  BoxFixture f;
  auto box = f.addBox({100, 100, 30, 30}, [](TrelCheckBox& b) {
    b.onAnimationType = b.offAnimationType = Style::continuousStroke;
    // 0.6 s makes the stages round numbers: a sixth is 0.1 s and a third is 0.2 s.
    b.setAnimationDuration(0.6);
  });
  f.driver().tap(box);
  f.driver().advance(0.6);
  f.driver().tap(box);
  // Kept here because the box lets go of this layer at the end, and its line cap is read in
  // between.
  auto check = box->checkMarkLayer();
  f.driver().advance(0.29);  // the mark's morph (0.1 s) and stroke-back (0.2 s) end at 0.3 s
  EXPECT_EQ(check->lineCap(), CGLineCap::round);
  // 0.29 and 0.31 s lie on either side of the mark's end at 0.3 s. The cap has to change there
  // because a round cap can still paint a dot on a stroke of no length.
  f.driver().advance(0.02);
  EXPECT_EQ(check->lineCap(), CGLineCap::butt);
  EXPECT_EQ(f.recorders[0]->stops, 1) << "the box's stroke-back ends last";
  f.driver().advance(0.3);
  EXPECT_EQ(f.recorders[0]->stops, 2);
  EXPECT_FALSE(box->checkMarkLayer());
}

TEST(TrelCheckBoxTest, GrowBoxScalesThroughTheOvershootAndNoDurationSkipsTheAnimation) {
  BoxFixture f;
  auto box = f.addBox({100, 100, 30, 30}, [](TrelCheckBox& b) { b.onAnimationType = Style::growBox; });
  f.driver().tap(box);
  // Asks for the presentation layer on each call, since it shows the values of one moment only.
  auto scale = [&] { return box->onBoxLayer()->presentationNow()->transform().m11; };
  EXPECT_NEAR(scale(), 0, 1e-9);
  f.driver().advance(0.25);
  // Half of the 0.5 s is the middle key time, where the scale is 1 + 0.18.
  EXPECT_NEAR(scale(), 1.18, 1e-6);
  f.driver().advance(0.25);
  EXPECT_NEAR(scale(), 1, 1e-9);

  // With a duration of zero, the layers appear and go within the tap itself.
  auto quick = f.addBox({200, 100, 30, 30}, [](TrelCheckBox& b) { b.setAnimationDuration(0); });
  f.driver().tap(quick);
  EXPECT_EQ(BoxFixture::layers(*quick), (std::vector<std::string>{"off", "on", "check"}));
  EXPECT_TRUE(quick->checkMarkLayer()->animationKeys().empty());
  f.driver().tap(quick);
  EXPECT_EQ(BoxFixture::layers(*quick), std::vector<std::string>{"off"}) << "removed at once";
  f.driver().advance(1);
  // No animation ran, so no stop is reported, while both taps still send their value-changed
  // event.
  EXPECT_EQ(f.recorders[1]->stops, 0);
  EXPECT_EQ(*f.events[1], 2);
}

TEST(TrelCheckBoxTest, ASmallBoxTakesTouchesInTheMinimumSquareAroundItsCentre) {
  struct Case {
    const char* name;
    CGSize size;
    CGPoint offset;  // from the box's top left
    bool accepted;
  };
  // Touches count in the bounds and also in a square around the centre. For the 20-point box, 20
  // left of the centre is accepted and 23 is not. In the 60 × 30 box, (2, 2) is 28 from the centre
  // but inside the bounds; (30, -5) is outside them but in the square; (2, -5) is in neither.
  const Case cases[] = {
      {"20 × 20, 10 left of its edge", {20, 20}, {-10, 10}, true},
      {"20 × 20, 13 left of its edge", {20, 20}, {-13, 10}, false},
      {"60 × 30, inside", {60, 30}, {2, 2}, true},
      {"60 × 30, above the centre", {60, 30}, {30, -5}, true},
      {"60 × 30, above a corner", {60, 30}, {2, -5}, false},
      {"60 × 30, beside it", {60, 30}, {62, 15}, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    BoxFixture f;
    auto box = f.addBox({100, 100, c.size.width, c.size.height});
    // Taps a point in the window, not the box, because some of the points lie outside its frame.
    f.driver().tap(CGPoint{100 + c.offset.x, 100 + c.offset.y});
    EXPECT_EQ(box->on(), c.accepted);
  }
}

TEST(TrelCheckBoxTest, TheDrawingIsSizedByTheHeightAlsoWhenConstraintsSizeTheBox) {
  BoxFixture f;
  auto framed = f.addBox({100, 100, 40, 30});
  // The height decides: 40 × 30 gives a side of 30, and the outline is 30 - 2 = 28 wide.
  EXPECT_EQ(framed->pathManager().size, 30);
  EXPECT_NEAR(framed->offBoxLayer()->path()->boundingBoxOfPath().width(), 28, 0.01);

  // Made with a side of 20 and then laid out at 60 × 50, so the drawing has to be sized again at
  // layout: 50 - 2 = 48.
  auto laidOut = UIView::make<TrelCheckBox>(CGRect{0, 0, 20, 20});
  f.hosted.screen->host(laidOut, {20, 200, 60, 50});
  f.hosted.layout();
  EXPECT_EQ(laidOut->pathManager().size, 50);
  EXPECT_NEAR(laidOut->offBoxLayer()->path()->boundingBoxOfPath().height(), 48, 0.01);
}

// ---- Groups ----

struct GroupFixture : BoxFixture {
  std::vector<std::shared_ptr<TrelCheckBox>> boxes;
  std::shared_ptr<TrelCheckBoxGroup> group;
  explicit GroupFixture(int count = 3) {
    // Boxes stand at x = 40, 100 and 160 with 30 points between them. They are added in order, so
    // boxes, recorders and events share their indices.
    for (int i = 0; i < count; ++i) boxes.push_back(addBox({40.0 + 60 * i, 100, 30, 30}));
    group = TrelCheckBoxGroup::make(boxes);
  }
  std::vector<bool> states() const {
    std::vector<bool> out;
    for (auto& b : boxes) out.push_back(b->on());
    return out;
  }
  // Covers every box made so far, so a box added by a case gives a further entry here but none in
  // states().
  std::vector<int> stops() const {
    std::vector<int> out;
    for (auto& r : recorders) out.push_back(r->stops);
    return out;
  }
  int allEvents() const {
    int n = 0;
    for (auto& e : events) n += *e;
    return n;
  }
};

TEST(TrelCheckBoxGroupTest, SelectionRulesAsATable) {
  struct Case {
    const char* name;
    std::function<void(GroupFixture&)> run;
  };
  const Case cases[] = {
      {"the rule on an empty group, then a box joins off",
       [](GroupFixture& f) {
         auto empty = TrelCheckBoxGroup::make();
         // With no member there is nothing to select, and the rule does not turn on the box that
         // joins afterwards.
         empty->setMustHaveSelection(true);
         EXPECT_FALSE(empty->selectedCheckBox());
         auto box = f.addBox({40, 200, 30, 30});
         empty->addCheckBoxToGroup(box);
         EXPECT_FALSE(box->on());
         EXPECT_FALSE(empty->selectedCheckBox());
       }},
      {"the rule selects the first member",
       [](GroupFixture& f) {
         f.group->setMustHaveSelection(true);
         EXPECT_EQ(f.states(), (std::vector<bool>{true, false, false}));
         EXPECT_EQ(f.group->selectedCheckBox(), f.boxes[0]);
       }},
      {"adding a box that is on turns it off without animation",
       [](GroupFixture& f) {
         auto box = f.addBox({40, 200, 30, 30});
         // Turned on with animation and added while that still runs, so joining has to end the
         // animation as well as the state.
         box->setOn(true, true);
         f.group->addCheckBoxToGroup(box);
         EXPECT_FALSE(box->on());
         EXPECT_FALSE(box->checkMarkLayer()) << "gone at once";
         EXPECT_FALSE(box->onBoxLayer());
         EXPECT_EQ(box->group, f.group);
       }},
      {"a box added twice stays once and keeps its state",
       [](GroupFixture& f) {
         f.group->setSelectedCheckBox(f.boxes[1]);
         // Joining turns a new box off, so this shows that a box already in the group is not
         // treated as new.
         f.group->addCheckBoxToGroup(f.boxes[1]);
         EXPECT_EQ(f.group->checkBoxes.count(), 3u);
         EXPECT_TRUE(f.boxes[1]->on());
       }},
      {"choosing a member animates only the members that change, and sends no event",
       [](GroupFixture& f) {
         f.group->setSelectedCheckBox(f.boxes[1]);
         f.driver().advance(1);
         // Stops count finished animations, so a zero means the member was left alone.
         EXPECT_EQ(f.stops(), (std::vector<int>{0, 1, 0}));
         f.group->setSelectedCheckBox(f.boxes[1]);
         f.driver().advance(1);
         EXPECT_EQ(f.stops(), (std::vector<int>{0, 1, 0})) << "the only selected member again: nothing";
         f.group->setSelectedCheckBox(f.boxes[2]);
         f.driver().advance(1);
         EXPECT_EQ(f.states(), (std::vector<bool>{false, false, true}));
         // Box 1 goes off, its second animation, and box 2 comes on, its first.
         EXPECT_EQ(f.stops(), (std::vector<int>{0, 2, 1}));
         EXPECT_EQ(f.allEvents(), 0);
         EXPECT_EQ(f.recorders[2]->taps, 0);
       }},
      {"choosing none without the rule turns every member off, with it chooses the first",
       [](GroupFixture& f) {
         f.group->setSelectedCheckBox(f.boxes[2]);
         f.group->setSelectedCheckBox(nullptr);
         f.driver().advance(1);
         EXPECT_EQ(f.states(), (std::vector<bool>{false, false, false}));
         // No time passes between on and off, so the first animation is cut short; the cut one and
         // the second each report.
         EXPECT_EQ(f.stops(), (std::vector<int>{0, 0, 2}));
         f.group->setMustHaveSelection(true);
         f.group->setSelectedCheckBox(f.boxes[2]);
         f.group->setSelectedCheckBox(nullptr);
         EXPECT_EQ(f.states(), (std::vector<bool>{true, false, false}));
       }},
      {"choosing a box that is no member turns every member off",
       [](GroupFixture& f) {
         f.group->setSelectedCheckBox(f.boxes[0]);
         auto stranger = f.addBox({40, 200, 30, 30});
         // The choice clears the members but does not turn on the outsider. The rule is not set
         // here, so the group may end with no selection.
         f.group->setSelectedCheckBox(stranger);
         EXPECT_EQ(f.states(), (std::vector<bool>{false, false, false}));
         EXPECT_FALSE(stranger->on());
       }},
      {"with the rule a tap on the selected member does nothing; on another turns it on too",
       [](GroupFixture& f) {
         f.group->setMustHaveSelection(true);
         // The tap reaches the box, but the group refuses to let its only selected member go off,
         // so neither a tap nor an event is reported.
         ASSERT_TRUE(f.driver().tap(f.boxes[0]));
         EXPECT_TRUE(f.boxes[0]->on());
         EXPECT_EQ(f.recorders[0]->taps, 0);
         EXPECT_EQ(f.allEvents(), 0);
         ASSERT_TRUE(f.driver().tap(f.boxes[1]));
         // A tap does not clear the other members, as setSelectedCheckBox does.
         EXPECT_EQ(f.states(), (std::vector<bool>{true, true, false}));
         auto selected = f.group->selectedCheckBox();
         // With two members on, either may be returned, so callers cannot rely on which one it is.
         EXPECT_TRUE(selected == f.boxes[0] || selected == f.boxes[1]);
         EXPECT_EQ(*f.events[1], 1);
       }},
      {"a removed member keeps its state and no longer asks the group",
       [](GroupFixture& f) {
         f.group->setMustHaveSelection(true);
         f.group->removeCheckBoxFromGroup(f.boxes[0]);
         EXPECT_TRUE(f.boxes[0]->on());
         EXPECT_FALSE(f.boxes[0]->group);
         ASSERT_TRUE(f.driver().tap(f.boxes[0]));
         // Outside the group nothing keeps the box on, so the tap turns it off.
         EXPECT_FALSE(f.boxes[0]->on());
       }},
      {"a box joining another group leaves the first",
       [](GroupFixture& f) {
         auto other = TrelCheckBoxGroup::make();
         other->addCheckBoxToGroup(f.boxes[2]);
         EXPECT_FALSE(f.group->contains(f.boxes[2]));
         EXPECT_EQ(f.boxes[2]->group, other);
       }},
      {"a released member leaves the table, and members keep their group alive",
       [](GroupFixture& f) {
         std::weak_ptr<TrelCheckBoxGroup> weakGroup = f.group;
         f.boxes[1]->removeFromSuperview();
         // Gives up the fixture's reference after the view's. The group's count falls to 2, so
         // membership alone does not keep a box alive.
         f.boxes.erase(f.boxes.begin() + 1);
         EXPECT_EQ(f.group->checkBoxes.count(), 2u);
         f.group.reset();
         // The fixture's own reference is gone, so the two remaining boxes are what holds the
         // group.
         EXPECT_FALSE(weakGroup.expired());
         // After the erase, index 1 is the box that was third.
         f.boxes[0]->group->setSelectedCheckBox(f.boxes[1]);
         EXPECT_TRUE(f.boxes[1]->on());
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    GroupFixture f;
    // A failed assertion inside a case returns from its function only, so the rows after it still
    // run.
    c.run(f);
  }
}

}  // namespace
