/*
 * Tests the two PIN screens, creation and confirmation, by tapping their key pads. Digits fill six
 * boxes from the left; the sixth one on the creation opens the confirmation, which is handed the
 * PIN and the activation token to compare and carry on. The tests enter through openCreation,
 * which skips the log-in and the code, and read a pad through boxes or its drawn dots. The step
 * after the sixth digit is queued on the main queue, so the queue has to turn before the
 * confirmation can be looked for.
 */
#include "KORVANE_PELLIX/activation/ActivateConfirmPin.h"
#include "KORVANE_PELLIX/activation/ActivateCreatePin.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/ui/infrastructure/CircleTextField.h"
#include "KORVANE_PELLIX/ui/styled/SwitchRows.h"
#include "platform/uikit/UILabel.h"
#include "tests/KORVANE_PELLIX/activation/ActivationTestSupport.h"
#include "tests/KORVANE_PELLIX/support/PinDots.h"

#include <vector>

namespace {

/// The digits the six boxes hold, "" for an empty one.
std::vector<std::string> boxes(const ActivationPinPad& pad) {
  // The result has six entries in box order even if a box is gone: that one reads "<missing>",
  // which no expected value matches, so the failure shows which box it was.
  std::vector<std::string> out;
  for (const auto& box : {pad.txt_1, pad.txt_2, pad.txt_3, pad.txt_4, pad.txt_5, pad.txt_6}) {
    auto shown = box.lock();
    out.push_back(shown ? shown->text() : "<missing>");
  }
  return out;
}

const std::vector<std::string> kEmpty(6, "");

class ActivationPinTest : public ActivationTest {
 protected:
  /// The PIN creation as the activation client presents it after an accepted code, over a screen.
  std::shared_ptr<ActivateCreatePin> openCreation() {
    auto creation = UIViewController::make<ActivateCreatePin>();
    // Set before the screen is presented; the confirmation takes its token from here, which the
    // first test checks.
    creation->activationToken = "token-of-the-test";
    animateTransitionFromRight(*start);
    presentOverFullScreen(*start, creation);
    // Lets the presentation finish, so that the taps that follow find this screen's keys.
    driver().runUntilIdle();
    return creation;
  }
};

TEST_F(ActivationPinTest, ADigitGoesIntoTheFirstEmptyBoxAndDeleteEmptiesTheLastFilled) {
  auto creation = openCreation();
  EXPECT_EQ(creation->lbl_form.lock()->text(), localizedText("prompt.pin.new.create"));
  EXPECT_TRUE(SecurityToken::shared()->isSecurityWillShow);
  EXPECT_FALSE(creation->txt_1.lock()->isEnabled()) << "the boxes take no typing";
  // 1, 2, 3 and a delete leave 1 and 2. Then 4, 5, 6 and 7 go into the third to sixth boxes, which
  // makes the PIN 124567.
  tapPin("123");
  tapKey("btn_del");
  EXPECT_EQ(boxes(*creation), (std::vector<std::string>{"1", "2", "", "", "", ""}));
  tapPin("4567");
  // The sixth digit opened the confirmation; the creation keeps its digits.
  EXPECT_EQ(boxes(*creation), (std::vector<std::string>{"1", "2", "4", "5", "6", "7"}));
  auto confirm = top<ActivateConfirmPin>();
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->createPin, "124567");
  EXPECT_EQ(confirm->activationToken, "token-of-the-test");
  EXPECT_EQ(confirm->lbl_form.lock()->text(), localizedText("prompt.pin.new.confirm"));

  // The confirmation opens with empty boxes, so all eight deletes, two more than there are boxes,
  // meet an empty pad.
  for (int i = 0; i < 8; ++i) tapKey("btn_del");
  EXPECT_EQ(boxes(*confirm), kEmpty) << "deleting with nothing left does nothing";
}

TEST_F(ActivationPinTest, EachBoxShowsFilledOnceItsDigitIsInAndEmptyOnceDeleted) {
  auto creation = openCreation();
  harness.advance(0.3);
  // One character for each box, "o" for an empty one and "*" for a filled one.
  EXPECT_EQ(shownPinDots(*creation), "oooooo");
  // A person's taps come a few tenths of a second apart.
  const std::pair<std::string, const char*> taps[] = {{"1", "*ooooo"},       {"2", "**oooo"}, {"3", "***ooo"},
                                                      {"btn_del", "**oooo"}, {"4", "***ooo"}, {"5", "****oo"}};
  for (const auto& [key, dots] : taps) {
    key == "btn_del" ? tapKey(key) : (void)tapPin(key);
    harness.advance(0.3);
    EXPECT_EQ(shownPinDots(*creation), dots) << "after " << key;
  }
}

TEST_F(ActivationPinTest, ASeventhTapInTheSameTurnChangesNothing) {
  auto creation = openCreation();
  tapPin("12345");
  // Two taps before the main queue turns: the sixth queues the next step, the seventh finds six
  // full boxes.
  auto six = std::dynamic_pointer_cast<UIControl>(driver().findIdentifier("btn_6"));
  auto seven = std::dynamic_pointer_cast<UIControl>(driver().findIdentifier("btn_7"));
  // Both actions are sent straight to the buttons, which were looked up beforehand, so the queued
  // step cannot run between them. The queue is drained further down, after the boxes have been
  // checked.
  six->sendActions(UIControlEventTouchUpInside);
  seven->sendActions(UIControlEventTouchUpInside);
  EXPECT_EQ(boxes(*creation), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
  driver().runUntilIdle();
  auto confirm = top<ActivateConfirmPin>();
  ASSERT_TRUE(confirm);
  // The seventh digit neither replaced the last one nor was added to the PIN handed on.
  EXPECT_EQ(confirm->createPin, "123456");
}

TEST_F(ActivationPinTest, AMismatchEmptiesOnlyTheSecondEntryAndBackShowsAnEmptyCreation) {
  auto creation = openCreation();
  tapPin("123456");
  auto confirm = top<ActivateConfirmPin>();
  ASSERT_TRUE(confirm);
  // Differs from 123456 in the last digit alone.
  tapPin("123457");
  EXPECT_EQ(top<ActivateConfirmPin>(), confirm) << "a mismatch stays";
  EXPECT_EQ(boxes(*confirm), kEmpty);
  EXPECT_EQ(confirm->lbl_res.lock()->text(), localizedText("result.pin.not.match"));
  // The first entry stays with the confirmation, so the owner can try the second one again without
  // going back.
  EXPECT_EQ(confirm->createPin, "123456");
  // Leaves the second entry half done, so going back is tested with digits in the boxes.
  tapPin("12");
  ASSERT_TRUE(driver().tap(confirm->leftBarItem.lock()->view()));
  // The same controller comes back, but emptied, although it had kept its digits while the
  // confirmation was opening.
  EXPECT_EQ(top<ActivateCreatePin>(), creation);
  EXPECT_EQ(boxes(*creation), kEmpty) << "the owner starts the PIN again";
}

}  // namespace
