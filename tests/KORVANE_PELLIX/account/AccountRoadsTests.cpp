/*
 * Plays three account screen journeys as text scripts with one step per line: changing the
 * password, resetting a forgotten one and filtering the history. A test opens its starting screen,
 * passes the script to `play` and expects an empty error list back, so a step that fails is
 * printed by the assertion. Labels and messages go through `localizedText`, which keeps the
 * scripts free of any one language. The reset runs as two scripts because the code it types is
 * issued while the first one plays.
 */
#include "KORVANE_PELLIX/account/ChangePassword.h"
#include "KORVANE_PELLIX/account/OwnerHistoryController.h"
#include "KORVANE_PELLIX/account/VexaResetPasswordController.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "platform/render/ScriptPlayer.h"
#include "platform/uikit/UIButton.h"
#include "tests/KORVANE_PELLIX/account/HistoryTestSupport.h"

namespace {

// Each account screen's road as a script plays it, a screenshot per step: where the screens are
// looked at (KP_ACCOUNT_SHOTS names a folder that keeps them).
class AccountRoadTest : public HistoryTest {
 protected:
  ScriptPlayer::Result play(const std::string& name, const std::string& script) {
    return harness.playRoad(script, harness.roadFolder("KP_ACCOUNT_SHOTS", name));
  }
};

TEST_F(AccountRoadTest, ThePasswordChangeRoad) {
  open(UIViewController::make<ChangePassword>());
  // `tapid` is needed just for the first field, since `return` moves the typing on to the next
  // one. The third `return` closes the keyboard before continue is tapped.
  auto result = play("change",
                     "shot\ntapid txt_old\ntype Owner-Passw0rd\nreturn\ntype Fresh-Passw0rd\nreturn\n"
                     "type Fresh-Passw0rd\nreturn\ntapid btn_continue\nexpect " +
                         localizedText("user.password.change.success") + "\n");
  EXPECT_EQ(result.errors, std::vector<std::string>{});
}

TEST_F(AccountRoadTest, ThePasswordResetRoad) {
  auto login = UIViewController::make<userLoginViewController>();
  open(login);
  login->btn_forgotPassword.lock()->setHidden(false);  // as the demo's `unhide` shows it
  auto opened = play("forgot", "shot\ntap " + localizedText("nav.password.reset") + "\nexpect " +
                                   localizedText("button.title.resend") + " disabled\n");
  EXPECT_EQ(opened.errors, std::vector<std::string>{});
  ASSERT_TRUE(waitUntil([&] { return presentedBy<VexaResetPasswordController>(*login) != nullptr; }));
  // The newest message to the owner holds the code. Its dash is dropped before typing, so 123-456
  // would be typed as 123456.
  std::string code = harness.service().outbox(seed.username).back().code;
  std::erase(code, '-');
  auto result = play("reset", "tapid txt_otp\ntype " + code +
                                  "\ntapid txt_newPass\ntype Reset-Passw0rd\ntapid txt_confirmPass\n"
                                  "type Reset-Passw0rd\nreturn\ntapid btn_continue\nexpect " +
                                  localizedText("result.password.change.successfully") + "\n");
  EXPECT_EQ(result.errors, std::vector<std::string>{});
}

TEST_F(AccountRoadTest, TheHistoryAndFilterRoad) {
  const std::string now = utcString(Date(), "yyyyMMddHHmmss");
  addRecord("LOGIN", now, "KORVANE_PELLIX");
  addRecord("CHANGE_PASSWORD", now, "KORVANE_PELLIX");
  addRecord("CHANGE_EMAIL", now, "Relying party portal with a long name");
  openHistory();
  // The first tap goes to a point, 365 across and 22 down, so moving the control there breaks the
  // steps after it. With no `expect` in the script, the test proves that the steps can be carried
  // out, not which records remain.
  auto result =
      play("history", "shot\ntapat 365 22\ntapid btnAction\ntap " + localizedText("filter.button.action.owner.login") +
                          "\ntapid actionDone\ntapid btnFromDate\nshot\ntapid fromDateDone\ntapid btnFinish\nwait 1\n");
  EXPECT_EQ(result.errors, std::vector<std::string>{});
}

}  // namespace
