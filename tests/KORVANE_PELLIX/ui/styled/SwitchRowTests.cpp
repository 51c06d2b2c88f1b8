/*
 * Checks rows that carry a switch: how a touch on the row reaches the switch, when the change is
 * reported and how the row looks. A touch up flips isOn at once, but the value-changed action
 * fires when the spring ends, so the tests advance the harness clock before reading the recorded
 * list. SwitchRowScreen bundles a laid-out row with its recorder; the last test builds the same
 * setup by hand for a row whose switch sits inside a nested control.
 */
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/styled/SwitchRows.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

namespace {

/// The value changes `toggle` reports, with `isOn` as each came.
std::shared_ptr<std::vector<bool>> recordChanges(CustomSwitch& toggle) {
  // The caller and the action share the list, so it lives as long as either needs it. Since isOn
  // is read when the report arrives, an entry tells the state at that moment and not at the touch.
  auto changes = std::make_shared<std::vector<bool>>();
  toggle.addAction([changes](UIControl& sender) { changes->push_back(dynamic_cast<CustomSwitch&>(sender).isOn); },
                   UIControlEventValueChanged);
  return changes;
}

/// A point of the row left of its switch, in window coordinates.
CGPoint onTheLabel(UIView& row) { return row.convertPointTo({40, row.bounds().midY()}, nullptr); }

// The order of the members matters: they are built as declared, so the harness comes first, then
// the row, then the recorder that reaches into the row. Recording starts before the first layout,
// so a report during setup would show up too.
struct SwitchRowScreen {
  HostedHarness host;
  std::shared_ptr<UIButton_Switch> row = UIView::make<UIButton_Switch>();
  std::shared_ptr<std::vector<bool>> changes = recordChanges(*row->uiCustomSwitch);
  SwitchRowScreen() {
    row->label->setText("Confirm with the matching code");
    host.screen->host(row, {0, 100, 320, 44});
    host.layout();
  }
  // Without the advance the clock stands still, and the next touch arrives while this one's spring
  // is still running.
  void touch(bool advance = true) {
    auto& driver = host.harness.driver();
    driver.touchDown(onTheLabel(*row));
    driver.touchUp(onTheLabel(*row));
    if (advance) host.harness.advance(1);
  }
};

TEST(SwitchRowTest, ATouchUpTurnsAnOnRowOffAndTheSpringsEndReportsIt) {
  SwitchRowScreen s;
  ASSERT_TRUE(s.row->uiCustomSwitch->isOn);
  auto& driver = s.host.harness.driver();
  driver.touchDown(onTheLabel(*s.row));
  EXPECT_EQ(s.row->backgroundColor(), s.row->highlightBackgroundColor);
  driver.touchUp(onTheLabel(*s.row));
  EXPECT_FALSE(s.row->uiCustomSwitch->isOn);
  EXPECT_TRUE(s.row->uiCustomSwitch->isAnimating);
  EXPECT_TRUE(s.changes->empty()) << "reported when the spring ends";
  s.host.harness.advance(1);
  EXPECT_EQ(*s.changes, std::vector<bool>{false});
  EXPECT_FALSE(s.row->uiCustomSwitch->isAnimating);
  EXPECT_EQ(s.row->backgroundColor(), s.row->highlightBackgroundColor) << "the row keeps the highlight";

  // A touch on the switch itself toggles it once too.
  const CGRect toggle = s.row->uiCustomSwitch->convertRectTo(s.row->uiCustomSwitch->bounds(), nullptr);
  // If the row and the switch both reacted, the state would flip twice and the list would not end
  // in a single added true.
  driver.tap(CGPoint{toggle.midX(), toggle.midY()});
  s.host.harness.advance(1);
  EXPECT_EQ(*s.changes, (std::vector<bool>{false, true}));
}

TEST(SwitchRowTest, TwoQuickTouchesEndInTheFirstStateWithOneReportEach) {
  SwitchRowScreen s;
  s.touch(/*advance=*/false);
  s.touch(/*advance=*/false);
  s.host.harness.advance(1);
  EXPECT_TRUE(s.row->uiCustomSwitch->isOn);
  // On, off, on: the interrupted spring still gets its report. The first entry's value is left
  // unchecked, as it may be read after the second touch.
  ASSERT_EQ(s.changes->size(), 2u);
  EXPECT_TRUE(s.changes->back()) << "the last report tells the state it ended in";
}

TEST(SwitchRowTest, LayoutPassesAndStateChangesReportNothing) {
  SwitchRowScreen s;
  for (int pass = 0; pass < 10; ++pass) {
    // A pass visits only marked views, so all of them are marked again each round; otherwise the
    // later rounds would do nothing.
    markAll(*s.host.screen->view());
    s.host.layout();
  }
  EXPECT_TRUE(s.changes->empty()) << "only a person's touch reports a change";

  struct Look {
    bool enabled;
    UIColor on, off, thumbOn, label;
    std::vector<CGColor> band;
  };
  // The disabled look comes first, so the second entry also proves that the enabled colours
  // return.
  const Look looks[] = {
      {false, disableTextColor(), disableTextColor(), disableTextColor(), disableTextColor(), disabledBandColors()},
      {true, enableTextColor(), highlightColor(), enableTextColor(), enableTextColor(), enabledBandColors()},
  };
  for (const auto& look : looks) {
    // This field of the row governs its colours only. The end of this test shows that a touch
    // still toggles the switch while it is false.
    s.row->isEnabled = look.enabled;
    s.row->setNeedsLayout();
    s.host.layout();
    auto& toggle = *s.row->uiCustomSwitch;
    EXPECT_EQ(toggle.onTintColor(), look.on);
    EXPECT_EQ(toggle.offTintColor(), look.off);
    EXPECT_EQ(toggle.thumbTintOnColor(), look.thumbOn);
    EXPECT_EQ(toggle.thumbTintOffColor(), UIColor::white());
    EXPECT_EQ(s.row->label->txtColor, look.label);
    EXPECT_EQ(std::dynamic_pointer_cast<CAGradientLayer>(s.row->layer())->colors(), look.band);
  }
  EXPECT_TRUE(s.changes->empty());
  EXPECT_EQ(std::dynamic_pointer_cast<CAGradientLayer>(s.row->layer())->locations(),
            (std::vector<float>{0, 0.35f, 0.5f, 0.65f, 1}));

  // A disabled row still toggles.
  s.row->isEnabled = false;
  s.host.layout();
  s.touch();
  EXPECT_EQ(*s.changes, std::vector<bool>{false});
}

TEST(SwitchRowTest, WithoutHighlightATouchLeavesTheBackground) {
  SwitchRowScreen s;
  s.row->isHighlightWhenTouch = false;
  // The background set here must survive the touch, while the switch toggles and reports as usual.
  s.row->setBackgroundColor(UIColor::white());
  s.touch();
  EXPECT_EQ(s.row->backgroundColor(), UIColor::white());
  EXPECT_EQ(*s.changes, std::vector<bool>{false});
}

TEST(SwitchRowTest, ThePartsSitInTheRow) {
  SwitchRowScreen s;
  // The switch ends 10 points before the right edge, 320 - 10 - 40 = 270, and is centred at (44 -
  // 10) / 2 = 17. The label stops where the switch begins.
  EXPECT_EQ(s.row->uiCustomSwitch->frame(), (CGRect{270, 17, 40, 10}));
  EXPECT_EQ(s.row->label->frame(), (CGRect{0, 0, 270, 44}));
  EXPECT_EQ(s.row->separator->frame(), (CGRect{0, 43, 320, 1}));
  EXPECT_EQ(s.row->separator->backgroundColor(), enableTextColor());
  EXPECT_TRUE(s.row->uiCustomSwitch->isEnabled());
}

TEST(SwitchControlRowTest, TheRowTogglesTheSwitchOfItsControl) {
  HostedHarness host;
  auto row = fromInterfaceFile<UISwitchControl>("UISwitchControl");
  ASSERT_TRUE(row);
  row->label->setText("Log in with biometrics");
  host.screen->host(row, {0, 100, 320, 44});
  host.layout();
  auto& toggle = *row->switchControl->uiCustomSwitch;
  auto changes = recordChanges(toggle);
  EXPECT_FALSE(toggle.isEnabled()) << "only the control reacts";
  EXPECT_EQ(row->switchControl->frame().maxX(), 320) << "the control's own inset places the switch";
  // The control reaches the row's edge at 320 and keeps the switch 10 points inside, the same
  // right end as in the plain row, 270 + 40.
  EXPECT_EQ(toggle.convertRectTo(toggle.bounds(), row.get()).maxX(), 310);
  // A report from any of these passes would precede the touch's own and break the single-entry
  // list expected at the end.
  for (int pass = 0; pass < 5; ++pass) {
    markAll(*host.screen->view());
    host.layout();
  }
  host.harness.driver().touchDown(onTheLabel(*row));
  EXPECT_EQ(row->backgroundColor(), row->highlightBackgroundColor);
  host.harness.driver().touchUp(onTheLabel(*row));
  host.harness.advance(1);
  EXPECT_EQ(*changes, std::vector<bool>{false});
}

}  // namespace
