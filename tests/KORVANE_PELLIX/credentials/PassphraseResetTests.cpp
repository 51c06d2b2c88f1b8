#include "KORVANE_PELLIX/credentials/screens/ResetPassPhraseStep2.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "service/CodeLedger.h"
#include "tests/KORVANE_PELLIX/credentials/ManagementTestSupport.h"

namespace {

using standin::FaultAction;

// Keeps the credential's id across the test, so that a check at the service concerns the
// credential whose screen was opened.
class ResetTest : public ManagementTest {
 protected:
  // Creates a credential only when the test has not set one, then waits for responseID, which
  // arrives with the reply to the code request and goes back with the confirmation. The result is
  // null if the screen did not open, so callers assert it first.
  std::shared_ptr<ResetPassPhraseStep2> open() {
    if (id == 0) id = credential();
    auto reset = openFromDetail<ResetPassPhraseStep2>(id, "label.certificate.manage.passphrase.forgot");
    waitUntil([&] { return reset && reset->responseID.has_value(); });
    return reset;
  }
  /// The code the service sent to the owner, as they read it.
  std::string codeSent() {
    // Takes the last message sent to this user, or an empty string when there is none.
    auto outbox = harness.service().outbox(seed.username);
    return outbox.empty() ? std::string() : outbox.back().code;
  }
  // Goes through the fields in screen order: code, new passphrase, repetition. The last one keeps
  // the focus afterwards, which the test of the Continue button relies on. A failed assertion in
  // here ends this helper, not the calling test.
  void fill(ResetPassPhraseStep2& reset, const std::string& code, const std::string& next, const std::string& again) {
    for (auto& [field, text] :
         {std::pair{reset.txt_email_otp.lock(), code}, std::pair{reset.txt_newPassphrase.lock(), next},
          std::pair{reset.txt_confirmPassphrase.lock(), again}}) {
      tap(field);
      // Text from an earlier call is removed first. The new text then goes through the driver as
      // typing, so the field's own filtering and grouping take part.
      field->setText("");
      if (!text.empty()) {
        ASSERT_TRUE(harness.driver().type(text));
      }
    }
    harness.driver().runUntilIdle();
  }
  std::string result(ResetPassPhraseStep2& reset) { return reset.lbl_result.lock()->text().value_or(""); }
  // Zero means that no credential has been created yet.
  int64_t id = 0;
};

TEST_F(ResetTest, TheCodeFromTheOutboxResetsThePassphrase) {
  auto reset = open();
  ASSERT_TRUE(reset);
  EXPECT_EQ(sent("/credentials/resetPassphrase"), 1u);
  // One second into the countdown, resending must still be closed.
  harness.advance(1);
  harness.driver().runUntilIdle();
  EXPECT_FALSE(reset->btn_resend.lock()->isEnabled()) << "the countdown runs";
  const std::string code = codeSent();
  ASSERT_EQ(code.size(), 7u) << "XXX-XXX";
  // Joins characters 0 to 2 and 4 onwards, leaving out the dash at index 3: "123-456" is typed as
  // "123456" and the field has to put the dash back.
  fill(*reset, code.substr(0, 3) + code.substr(4), "New-passphrase", "New-passphrase");
  EXPECT_EQ(reset->txt_email_otp.lock()->text(), code) << "regrouped as typed";
  ASSERT_TRUE(reset->btn_continue.lock()->isEnabled());
  tap(reset->btn_continue.lock());
  ASSERT_TRUE(waitUntil([&] { return sent("/credentials/resetPassphrase") == 2; }));
  ASSERT_TRUE(advancingUntil([&] { return top<ResultController>() != nullptr; })) << harness.driver().dumpControllers();
  EXPECT_EQ(top<ResultController>()->resultStatus, "resetPasspharse");
  EXPECT_TRUE(harness.driver().findText(localizedText("result.passphrase.change.success")));
  EXPECT_TRUE(standin::credentialPassphraseIs(harness.service(), id, "New-passphrase"));
  // Counted before time moves on, so that the information request seen next belongs to the return
  // from the result screen to the detail.
  const size_t infos = sent("/credentials/info");
  ASSERT_TRUE(advancingUntil([&] { return sent("/credentials/info") > infos && top<CertificateInfo>() != nullptr; }));
}

TEST_F(ResetTest, ReopenedDuringTheCountdownItAsksForNoCodeAndStillConfirms) {
  auto first = open();
  ASSERT_TRUE(first);
  // Copied now, to be compared with what the second screen holds.
  const std::string requested = *first->responseID;
  // Back to the detail, and the same row again a while later.
  tapBackOn(*first);
  harness.driver().runUntilIdle();
  // Twenty seconds are still within the countdown, so the reopened screen must go on with the
  // earlier request and not start another.
  harness.advance(20);
  harness.driver().runUntilIdle();
  ASSERT_TRUE(harness.driver().tapText(localizedText("label.certificate.manage.passphrase.forgot")));
  harness.driver().runUntilIdle();
  auto again = top<ResetPassPhraseStep2>();
  ASSERT_TRUE(again);
  // It is a new controller, so the request's id and the running countdown have to outlast the
  // first one.
  ASSERT_NE(again, first);
  harness.driver().runUntilIdle();
  EXPECT_EQ(sent("/credentials/resetPassphrase"), 1u) << "no second code";
  EXPECT_FALSE(again->btn_resend.lock()->isEnabled());
  EXPECT_EQ(again->responseID, requested);
  fill(*again, codeSent(), "New-passphrase", "New-passphrase");
  tap(again->btn_continue.lock());
  ASSERT_TRUE(waitUntil([&] { return sent("/credentials/resetPassphrase") == 2; }));
  // The confirmation names the request made by the first screen; that is what ties it to the code
  // already sent.
  EXPECT_EQ(last("/credentials/resetPassphrase")->parsedBody["requestID"], requested);
  EXPECT_TRUE(standin::credentialPassphraseIs(harness.service(), id, "New-passphrase"));
}

TEST_F(ResetTest, TheCodeFieldTakesDigitsOnlyTypedOrPasted) {
  auto reset = open();
  ASSERT_TRUE(reset);
  auto code = reset->txt_email_otp.lock();
  tap(code);
  // Typing is filtered character by character: 1, 2 and 3 get in, the letter does not, and the
  // dash follows the third digit at once.
  ASSERT_TRUE(harness.driver().type("12a3"));
  EXPECT_EQ(code->text(), "123-") << "the letter refused, the group closed";
  code->setText("");
  // A paste is taken or refused as a whole. This line accepts either a false result or an
  // unchanged field; the next one settles that nothing was inserted.
  EXPECT_FALSE(harness.driver().paste("12a456") && code->text() == "12a456");
  EXPECT_EQ(code->text(), "");
  ASSERT_TRUE(harness.driver().paste("123456"));
  harness.driver().runUntilIdle();
  EXPECT_EQ(code->text(), "123-456");
}

TEST_F(ResetTest, ContinueFollowsTheCodeAndBothPassphrases) {
  auto reset = open();
  ASSERT_TRUE(reset);
  struct Case {
    const char* name;
    std::string code, next, again;
    // The two checks differ in strictness. While typing, passphrases of six characters enable the
    // button and those of five do not; leaving the field enables it for five as well.
    bool whileTyping;
    bool afterEditing;  // once the last field is left
  };
  const Case cases[] = {
      {"all complete", "123456", "Pass-1", "Pass-1", true, true},
      {"five characters: the end of editing enables", "123456", "Pass1", "Pass1", false, true},
      {"a short code", "12345", "Pass-1", "Pass-1", false, false},
      {"one passphrase missing", "123456", "Pass-1", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same screen serves all rows, which works because fill empties each field before typing.
    fill(*reset, c.code, c.next, c.again);
    auto button = reset->btn_continue.lock();
    // The enabled state as the last edit left it, before the field is left.
    reset->enableButtonWithTextField(*reset->txt_confirmPassphrase.lock());
    EXPECT_EQ(button->isEnabled(), c.whileTyping);
    // Return ends the editing of the last field, and with it the second, looser check runs.
    ASSERT_TRUE(harness.driver().pressReturn());
    harness.driver().runUntilIdle();
    EXPECT_EQ(button->isEnabled(), c.afterEditing);
  }
}

TEST_F(ResetTest, DifferentPassphrasesSendNothing) {
  auto reset = open();
  ASSERT_TRUE(reset);
  fill(*reset, codeSent(), "Passphrase-A", "Passphrase-B");
  // The handler is called directly, so its own comparison of the two passphrases is tested
  // whatever state the button is in.
  reset->clicked_continue(*reset->btn_continue.lock());
  harness.driver().runUntilIdle();
  EXPECT_EQ(result(*reset), localizedText("result.passphrase.not.match"));
  // The one request is the code request made on opening.
  EXPECT_EQ(sent("/credentials/resetPassphrase"), 1u);
  // Going back into a passphrase field takes the message away.
  tap(reset->txt_newPassphrase.lock());
  EXPECT_EQ(result(*reset), "");
}

TEST_F(ResetTest, AWrongCodeShowsTheTriesLeftWhenTheServiceCountsThem) {
  auto reset = open();
  ASSERT_TRUE(reset);
  struct Case {
    JSON extra;
    std::optional<std::string> toast;
  };
  // A toast needs a counter above zero. With 2 left the service's text is followed by the number
  // between two localized phrases; with 0, or without the counter, there is no toast.
  const Case cases[] = {
      {JSON{{"remainingCounter", 2}},
       "Wrong code. " + localizedText("result.remaing.counter") + " 2 " + localizedText("result.time.to.attemp")},
      {JSON{{"remainingCounter", 0}}, std::nullopt},
      {JSON::object(), std::nullopt},
  };
  // Filled once for all rows: a refused confirmation leaves the fields usable for the next.
  fill(*reset, codeSent(), "New-passphrase", "New-passphrase");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra.dump());
    fault("/credentials/resetPassphrase", FaultAction::reply(1004, "Wrong code", c.extra));
    const size_t before = sent("/credentials/resetPassphrase");
    reset->clicked_continue(*reset->btn_continue.lock());
    // A counted request does not mean that its reply was handled, so the wait also covers the
    // removal of the spinner.
    ASSERT_TRUE(waitUntil([&] {
      return sent("/credentials/resetPassphrase") > before && !reset->view()->viewWithTag(kSpinnerOverlayTag);
    }));
    // Waited for only where a toast is expected; the other rows would wait in vain.
    if (c.toast) waitUntil([&] { return toastText(reset).has_value(); });
    EXPECT_EQ(toastText(reset), c.toast);
    // Lets a toast run out, so that the next row does not read the old one.
    harness.advance(5);
    harness.driver().runUntilIdle();
  }
}

TEST_F(ResetTest, RefusedSessionsGoThroughTheirGates) {
  // Created before the fault is set; open() then uses this credential.
  id = credential();
  // The request under "NOLOCK": one renewal, one request again.
  fault("/credentials/resetPassphrase", FaultAction::reply(3208, "Expired"), 1);
  auto reset = open();
  ASSERT_TRUE(reset);
  EXPECT_EQ(renewals(), 1u);
  // The refused request for a code and its repetition after the renewal. The confirmation below
  // adds two more in the same way, which makes four.
  EXPECT_EQ(sent("/credentials/resetPassphrase"), 2u);
  // 3000 on the confirm opens the step-2 gate, which renews and confirms again.
  fill(*reset, codeSent(), "New-passphrase", "New-passphrase");
  fault("/credentials/resetPassphrase", FaultAction::reply(3000, "Refused"));
  reset->clicked_continue(*reset->btn_continue.lock());
  ASSERT_TRUE(waitUntil([&] { return sent("/credentials/resetPassphrase") == 4; }));
  EXPECT_EQ(renewals(), 2u);
  EXPECT_TRUE(standin::credentialPassphraseIs(harness.service(), id, "New-passphrase"));
}

}  // namespace
