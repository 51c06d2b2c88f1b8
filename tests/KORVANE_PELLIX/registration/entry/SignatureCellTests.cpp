/*
 * Exercises a signature row inside a hosted table by drawing on its pad with simulated touches. A
 * stroke hides the hint, shows the clear button and is reported to the delegate; the clear button
 * undoes the visible state and the ink but reports nothing.
 */
#include "KORVANE_PELLIX/registration/entry/SignatureCell.h"

#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/widgets/SignatureView.h"
#include "KORVANE_PELLIX/ui/widgets/WunDrawSignatureView.h"
#include "tests/KORVANE_PELLIX/ui/styled/StyledTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Notes the order of the calls and, with a "+", whether the pad already held ink at that moment.
// That tells a first stroke from a later one.
class StrokeRecorder : public SignatureCellDelegate {
 public:
  void didStart(WunDrawSignatureView& pad) override { events.push_back(pad.hasSignature() ? "start+" : "start"); }
  void didFinish(WunDrawSignatureView& pad) override { events.push_back(pad.hasSignature() ? "finish+" : "finish"); }
  std::vector<std::string> events;
};

/// One signature row in a table on a shown screen, as the registration screens hold it.
struct SignatureRow {
  HostedHarness hosted;
  std::shared_ptr<CellTable> rows = CellTable::make("SignatureCell", "SignatureCell", 1);
  std::shared_ptr<SignatureCell> cell;

  SignatureRow() {
    // The table is hosted and laid out before its row is requested. The cell can still be null, so
    // tests assert on it before drawing.
    hosted.screen->host(rows->table, {0, 80, 390, 400});
    hosted.layout();
    cell = rows->cell<SignatureCell>(0);
  }
  UITestDriver& driver() { return hosted.harness.driver(); }
  /// A stroke across the pad, from its left third to its right third.
  void stroke(CGFloat y = 60) {
    auto pad = cell->signaturePad.lock();
    const CGFloat width = pad->bounds().size.width;
    driver().touchDown(pad->convertPointTo({width / 3, y}, nullptr));
    // On a pad 300 wide this runs from x 100 to 200 in steps of 10. The moves lie 5 points below
    // the start, so the line has some height. Points are converted to window coordinates, which
    // the driver's touches use.
    for (CGFloat x = width / 3; x <= 2 * width / 3; x += 10)
      driver().touchMove(pad->convertPointTo({x, y + 5}, nullptr));
    driver().touchUp(pad->convertPointTo({2 * width / 3, y}, nullptr));
    driver().runUntilIdle();
  }
  bool hintShown() { return !cell->lbl_notifi.lock()->isHidden(); }
  bool clearShown() { return !cell->btn_clear.lock()->isHidden(); }
};

TEST(SignatureCellTest, EachStrokeIsToldOnceAndClearingEmptiesThePadWithoutTellingTheDelegate) {
  SignatureRow row;
  ASSERT_TRUE(row.cell);
  auto pad = row.cell->signaturePad.lock();
  ASSERT_TRUE(pad);
  EXPECT_EQ(pad->signatureBackgroundColor().cgColor().alpha, 0) << "the pad lets its row show through";
  EXPECT_EQ(row.cell->lbl_Date.lock()->padding().bottom, 2);
  EXPECT_EQ(row.cell->lbl_Owner.lock()->padding().top, 2);
  EXPECT_TRUE(row.hintShown());
  EXPECT_FALSE(row.clearShown());

  auto recorder = std::make_shared<StrokeRecorder>();
  // The delegate is attached after the initial state was checked, so its record holds the strokes
  // alone.
  row.cell->delegate = recorder;
  // The screen's own reaction to clearing rides on the same button.
  auto screenCleared = std::make_shared<int>(0);
  row.cell->btn_clear.lock()->addAction([screenCleared](UIControl&) { ++*screenCleared; }, UIControlEventTouchUpInside);

  row.stroke(50);
  EXPECT_FALSE(row.hintShown());
  EXPECT_TRUE(row.clearShown());
  row.stroke(100);
  // The second start carries a plus because the first stroke's ink is still there: strokes add up
  // until the pad is cleared.
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish+", "start+", "finish+"}))
      << "a start and a finish for every stroke, the ink there when it ends";
  EXPECT_TRUE(pad->signatureImage(1));

  ASSERT_TRUE(row.driver().tap(row.cell->btn_clear.lock()));
  row.driver().runUntilIdle();
  EXPECT_TRUE(row.hintShown());
  EXPECT_FALSE(row.clearShown());
  EXPECT_FALSE(pad->hasSignature());
  EXPECT_FALSE(pad->signatureImage(1)) << "no image until the next stroke";
  EXPECT_EQ(recorder->events.size(), 4u) << "clearing tells the delegate nothing";
  // An action added from outside runs next to the cell's own handler, so a screen can react to
  // clearing even though the delegate is silent.
  EXPECT_EQ(*screenCleared, 1);
}

// The delegate is optional. Switching the hint and the button must not depend on having one to
// call.
TEST(SignatureCellTest, WithoutADelegateTheRowStillSwitchesItsStates) {
  SignatureRow row;
  ASSERT_TRUE(row.cell);
  row.stroke();
  EXPECT_FALSE(row.hintShown());
  EXPECT_TRUE(row.clearShown());
  EXPECT_TRUE(row.cell->signaturePad.lock()->hasSignature());
  row.driver().tap(row.cell->btn_clear.lock());
  EXPECT_TRUE(row.hintShown());
  EXPECT_FALSE(row.clearShown());
}

}  // namespace
