/*
 * Drives the screens that change a credential's SCAL level and multisign count and its passphrase,
 * against a test service that journals requests and can be told to refuse them. A test seeds a
 * credential, opens the screen from the detail, taps and types like an owner, then compares what
 * was sent, which screen is on top and what the service now holds. Delayed steps are brought about
 * by moving the harness clock, and a refusal has to be set up before the action that sends the
 * request. The last group plays written scripts through whole flows, including the passphrase
 * reset and the certificate details.
 */
#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/applock/TouchConfirm.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/credentials/screens/CertDetailViewController.h"
#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"
#include "KORVANE_PELLIX/credentials/screens/ChangePassphrase.h"
#include "KORVANE_PELLIX/credentials/screens/ChangeSCAL.h"
#include "KORVANE_PELLIX/credentials/screens/ResetPassPhraseStep2.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/styled/CheckButtons.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/StackViews.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/localauthentication/LAContext.h"
#include "platform/render/ScriptPlayer.h"
#include "service/Database.h"
#include "tests/KORVANE_PELLIX/applock/SignOffTestSupport.h"
#include "tests/KORVANE_PELLIX/credentials/ManagementTestSupport.h"

#include <algorithm>

namespace {

using standin::CredentialSeed;
using standin::FaultAction;
using standin::FaultRule;

// MARK: The multisign change

class ScalTest : public ManagementTest {
 protected:
  // Stores both the key and the screen in the fixture, because answerTheChallenge() reads `change`
  // and the closing checks need `id`. The result can be null when the detail does not lead to the
  // screen, so callers assert it before use.
  std::shared_ptr<ChangeSCAL> open(int64_t level, int64_t count) {
    CredentialSeed spec;
    spec.scal = level;
    spec.multisign = count;
    id = credential(spec);
    change = openFromDetail<ChangeSCAL>(id, "label.certificate.manage.change.scal");
    return change;
  }
  /// The PIN sign-off, tapped and typed.
  void signOffWithPin(ChangeSCAL& change) {
    // An ASSERT in this void helper returns from the helper alone. The failure is recorded, but
    // the calling test carries on with its next line.
    tap(change.btn_pincode.lock());
    auto pin = top<SecurityNoneAPI>();
    ASSERT_TRUE(pin) << harness.driver().dumpControllers();
    EXPECT_EQ(pin->typeSercurity, "change_scal");
    enterDigits(harness, seed.pin);
    // Returns once the request is in the journal, which may be before its reply has been handled.
    // answerTheChallenge() takes over from there.
    ASSERT_TRUE(waitUntil([&] { return sent("/credentials/change/request") > 0; }));
  }
  /// The request answered and the response sent a second later on the clock.
  void answerTheChallenge() {
    // The null test covers a screen that did not open. The helper counts every response since the
    // start of the test, so its zero check holds just for the first challenge of a test.
    ASSERT_TRUE(waitUntil([&] { return change && change->response_result.has_value(); }));
    EXPECT_EQ(sent("/credentials/change/response"), 0u) << "not before a second";
    harness.advance(1.0);
    ASSERT_TRUE(waitUntil([&] { return sent("/credentials/change/response") > 0; }));
  }
  int64_t id = 0;
  // A strong reference, so that response_result and authSign can still be read after another
  // screen has taken over.
  std::shared_ptr<ChangeSCAL> change;
};

TEST_F(ScalTest, ThePinSignOffChangesTheCountAndTheOutcomeReloadsTheDetail) {
  // Without biometrics the PIN is the sign-off offered.
  LocalAuthenticationStandIn::State noBiometrics;
  noBiometrics.biometryAvailable = false;
  LocalAuthenticationStandIn::shared()->setState(noBiometrics);
  open(2, 1000);
  ASSERT_TRUE(change);
  EXPECT_TRUE(chosen(change->btn_scal_2));
  EXPECT_FALSE(chosen(change->btn_scal_1));
  EXPECT_TRUE(chosen(change->btn_sign_1000));
  // The count 1000 is grouped for display. The grouping must not reach the service: the client
  // turns "1,000" into "1000" before sending.
  EXPECT_EQ(change->btn_sign_1000.lock()->label->text(), "1,000");
  auto arranged = change->stackMain.lock()->arrangedSubviews();
  // The button is looked for among the arranged rows instead of through its hidden flag. The count
  // is 0 whether the button was made and left out of the stack or does not exist.
  EXPECT_EQ(std::count(arranged.begin(), arranged.end(), change->btn_sign_5.lock()), 0)
      << "no extra row for a standard count";
  // The level rows do not react.
  harness.driver().tap(change->btn_scal_1.lock());
  EXPECT_TRUE(chosen(change->btn_scal_2));
  tap(change->btn_sign_10.lock());
  EXPECT_TRUE(chosen(change->btn_sign_10));
  EXPECT_FALSE(chosen(change->btn_sign_1000));

  signOffWithPin(*change);
  // Both values travel as text, and the untouched level goes along with the new count: level 2
  // stays "2" while 1000 has become "10".
  EXPECT_EQ(last("/credentials/change/request")->parsedBody["change"], (JSON{{"SCAL", "2"}, {"multisign", "10"}}));
  answerTheChallenge();
  // The response names the challenge by the identifier from the first reply with one blank in
  // front. The "?" makes a missing identifier a plain mismatch instead of an exception.
  const JSON response = last("/credentials/change/response")->parsedBody;
  EXPECT_EQ(response["requestID"], " " + change->response_result.value_or("?"));
  ASSERT_TRUE(advancingUntil([&] { return top<ResultController>() != nullptr; }))
      << harness.driver().dumpControllers() << last("/credentials/change/response")->reply;
  auto outcome = top<ResultController>();
  EXPECT_EQ(outcome->resultStatus, "confirmBtnConfirmSCAL");
  EXPECT_EQ(outcome->scal_type, 2);
  EXPECT_TRUE(harness.driver().findText(localizedText("result.scal.change.success")));
  // The service keeps numbers although the request carried text, so "10" is compared here as 10.
  EXPECT_EQ(usage(id), (JSON{{"SCAL", 2}, {"multisign", 10}}));

  // Taken before the clock moves on, since the outcome closes by itself and the detail then loads
  // again. Both conditions are needed below: the detail can be on top before its new count has
  // arrived. The exact total afterwards rules out a double reload.
  const size_t infos = sent("/credentials/info");
  ASSERT_TRUE(advancingUntil([&] { return top<CertificateInfo>() != nullptr && detailShown->str_multisign == "10"; }));
  EXPECT_EQ(sent("/credentials/info"), infos + 1);
}

TEST_F(ScalTest, AnOddCountGetsARowOfItsOwnThatStays) {
  open(1, 5);
  ASSERT_TRUE(change);
  // The standard rows do not include 5, so the count gets the additional button. With 1000, in the
  // test before, that button was not in the stack.
  auto extra = change->btn_sign_5.lock();
  EXPECT_FALSE(extra->isHidden());
  EXPECT_EQ(extra->label->text(), "5");
  EXPECT_TRUE(chosen(change->btn_sign_5));
  tap(change->btn_sign_10.lock());
  EXPECT_FALSE(chosen(change->btn_sign_5));
  EXPECT_FALSE(extra->isHidden()) << "once shown it stays";
  tap(extra);
  EXPECT_EQ(change->chosenCount(), "5");
  // Unlimited is expressed as the count "0". Picking a count leaves the level alone, which is why
  // it still reads "1".
  tap(change->btn_checked_unlimited.lock());
  EXPECT_EQ(change->chosenCount(), "0");
  EXPECT_EQ(change->chosenLevel(), "1");
}

TEST_F(ScalTest, TheBiometricSignOffSendsTheRequest) {
  open(1, 10);
  ASSERT_TRUE(change);
  // The biometric answer has to be queued before the tap that asks for it. The default answer
  // counts as a match here, as the request that follows shows.
  LocalAuthenticationStandIn::shared()->enqueue({});
  tap(change->btn_touchID.lock());
  ASSERT_TRUE(waitUntil([&] { return sent("/credentials/change/request") > 0; })) << harness.driver().dumpControllers();
  EXPECT_EQ(last("/credentials/change/request")->parsedBody["change"], (JSON{{"SCAL", "1"}, {"multisign", "10"}}));
}

TEST_F(ScalTest, ARefusedRequestRenewsAndSendsOnceAndARefusalThatStaysEndsOnTheLogin) {
  open(1, 1);
  ASSERT_TRUE(change);
  // Limited to one use, so the first request is refused and its repeat goes through: two requests,
  // one renewal.
  fault("/credentials/change/request", FaultAction::reply(3208, "Expired"), 1);
  // Calling the confirm handler directly passes over the PIN and biometric screens, leaving the
  // request and its retry as the subject.
  change->clicked_confirm(*change->btn_confirm.lock());
  ASSERT_TRUE(waitUntil([&] { return sent("/credentials/change/request") == 2; }));
  EXPECT_EQ(renewals(), 1u);

  // A service that keeps refusing: one renewal, then the login screen with the key.
  always("/credentials/change/request", FaultAction::reply(3209, "Expired"));
  // The renewal was spent on the first refusal, so this one leads straight to the login. The total
  // of 3 is the refused request, its repeat and this last one.
  change->changeScalRequest();
  ASSERT_TRUE(waitUntil([&] { return top<userLoginViewController>() != nullptr; }))
      << harness.driver().dumpControllers();
  EXPECT_EQ(top<userLoginViewController>()->loginFrom, "change_scal_request");
  EXPECT_EQ(renewals(), 1u) << "no second renewal";
  EXPECT_EQ(sent("/credentials/change/request"), 3u);
}

TEST_F(ScalTest, ARefusedResponseUnderThePinLockResumesWithTheSameProof) {
  // Has to be set before the refusal arrives, because the gate reads the lock type to choose its
  // way: with "PIN" it asks for the digits before anything is sent again.
  UserDefaults::standard().set(std::string("PIN"), "checkLocked");
  open(1, 1);
  ASSERT_TRUE(change);
  fault("/credentials/change/response", FaultAction::reply(3208, "Expired"), 1);
  change->clicked_confirm(*change->btn_confirm.lock());
  answerTheChallenge();
  ASSERT_TRUE(waitUntil([&] { return top<PinSercurity>() != nullptr; })) << harness.driver().dumpControllers();
  EXPECT_EQ(top<PinSercurity>()->typeSercurity, "change_scal_response");
  // A copy of the journal entry, made before the PIN is typed. Afterwards last() gives the second
  // response, and there would be nothing to compare it with.
  const auto first = *last("/credentials/change/response");
  const std::string signature = change->authSign;
  enterDigits(harness, seed.pin);
  ASSERT_TRUE(waitUntil([&] { return sent("/credentials/change/response") == 2; }));
  // The hash covers the whole body, so a fresh signature or a new one-time code on the second
  // attempt would change it.
  EXPECT_EQ(last("/credentials/change/response")->bodySHA256, first.bodySHA256)
      << "the same identifier, signature and code";
  EXPECT_EQ(change->authSign, signature);
  ASSERT_TRUE(advancingUntil([&] { return top<ResultController>() != nullptr; })) << harness.driver().dumpControllers();
  EXPECT_EQ(usage(id)["multisign"], 1);
}

TEST_F(ScalTest, AChallengeThatCannotBeSignedStillAnswersWithTheEarlierProof) {
  open(1, 1);
  ASSERT_TRUE(change);
  // Just authData is replaced and the rest of the reply stays good. The screen therefore still
  // gets its identifier and goes on to the answering step, with a challenge it cannot decode.
  harness.service().addFault(FaultRule{"/credentials/change/request",
                                       std::nullopt,
                                       {},
                                       1,
                                       FaultAction::setField("authData", JSON{{"hashAlgorithmOID", "1.2.3.4"},
                                                                              {"signAlgo", "1.2.840.113549.1.1.1"},
                                                                              {"challenge", "not base64"}}),
                                       ""});
  // Read before confirming, so the comparison at the end shows that the refused response left the
  // stored code alone.
  const auto storedCode = UserDefaults::standard().string("otpEncrypted");
  change->clicked_confirm(*change->btn_confirm.lock());
  answerTheChallenge();
  EXPECT_EQ(change->authSign, "") << "nothing signed yet, nothing to send but the empty proof";
  ASSERT_TRUE(waitUntil([&] { return toastText(change).has_value(); }));
  EXPECT_EQ(toastText(change), "The signature does not verify");
  EXPECT_EQ(UserDefaults::standard().string("otpEncrypted"), storedCode) << "the refusal carries no new code";
  EXPECT_EQ(usage(id)["multisign"], 1);
}

TEST_F(ScalTest, WithoutAKnownLevelNothingIsSent) {
  CredentialSeed spec;
  // The screen is built by hand because opening it from the detail would hand over a level. The
  // count is given, which leaves the level as the one missing input. The local `change` shadows
  // the fixture's member, which stays null in this test.
  id = credential(spec);
  auto change = UIViewController::make<ChangeSCAL>();
  change->credentialID = id;
  change->multiSign_default = "10";
  change->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  screen->present(change, /*animated=*/false);
  harness.driver().runUntilIdle();
  change->clicked_confirm(*change->btn_confirm.lock());
  // A full second passes first, so that a request or response put off by a timer would have been
  // sent before the zero is checked.
  harness.advance(1);
  harness.driver().runUntilIdle();
  EXPECT_EQ(sent("/credentials/change/request"), 0u);
  // The early exit must not leave the spinner over the screen, or the owner could no longer reach
  // the buttons.
  EXPECT_FALSE(change->view()->viewWithTag(kSpinnerOverlayTag));
  EXPECT_EQ(logLinesWith("[ERROR] KORVANE_PELLIX/ChangeSCAL-changeScalRequest() the current SCAL level is not known"),
            1u);
}

// MARK: The passphrase change

class PassphraseChangeTest : public ManagementTest {
 protected:
  // The default seed's passphrase is "Passphrase-1". The tests below depend on it whenever they
  // expect a change to be accepted.
  std::shared_ptr<ChangePassphrase> open() {
    id = credential();
    return openFromDetail<ChangePassphrase>(id, "label.certificate.manage.passphrase.change");
  }
  void fill(ChangePassphrase& change, const std::string& current, const std::string& next, const std::string& again) {
    // The braced list holds strong references to the fields for the length of the loop. Each field
    // is emptied before typing because the same screen is filled several times, and new text would
    // otherwise be added to the old.
    for (auto& [field, text] :
         {std::pair{change.text_oldPassphrase.lock(), current}, std::pair{change.text_newPassphrase.lock(), next},
          std::pair{change.text_confirmPassPhrase.lock(), again}}) {
      tap(field);
      field->setText("");
      ASSERT_TRUE(harness.driver().type(text));
    }
    harness.driver().runUntilIdle();
  }
  /// Continue, and the check 0.2 s later.
  void proceed(ChangePassphrase& change) {
    tap(change.btn_continue.lock());
    harness.advance(0.2);
    harness.driver().runUntilIdle();
  }
  // A label without text reads as empty, so a cleared result and one that was not set compare
  // alike.
  std::string result(ChangePassphrase& change) { return change.lbl_result.lock()->text().value_or(""); }
  int64_t id = 0;
};

TEST_F(PassphraseChangeTest, TheFieldsEnableAndCheckAsTheOwnerTypes) {
  auto change = open();
  ASSERT_TRUE(change);
  // Both spell the same word, in 9 bytes here and 8 below, so a byte comparison would call them
  // different. The hyphen also ends the hex escape, which would otherwise take in a following
  // digit as part of its value.
  const std::string decomposed = "Cafe\xCC\x81-12";  // e + combining acute
  const std::string precomposed = "Caf\xC3\xA9-12";
  struct Case {
    const char* name;
    std::string current, next, again;
    bool enabled;
    const char* message;  // after continue; nullptr: sent
  };
  // Length decides whether the button is enabled: "Pass1" has five characters and fails, while six
  // blanks pass because nothing is trimmed. In the row where the new text equals the current one
  // and the confirmation differs, the mismatch is reported, so that check comes before the one for
  // sameness.
  const Case cases[] = {
      {"five characters", "Pass1", "Pass2", "Pass2", false, nullptr},
      {"six blanks count", "      ", "Pass-22", "Pass-22", true, nullptr},
      {"a confirmation that differs", "Passphrase-1", "Pass-223", "Pass-224", true, "result.passphrase.not.match"},
      {"a trailing blank differs", "Passphrase-1", "Pass-223", "Pass-223 ", true, "result.passphrase.not.match"},
      {"the mismatch first", "Passphrase-1", "Passphrase-1", "Passphrase-2", true, "result.passphrase.not.match"},
      {"unchanged", "Passphrase-1", "Passphrase-1", "Passphrase-1", true, "result.passphrase.not.different"},
      {"canonically equal forms", precomposed, decomposed, precomposed, true, "result.passphrase.not.different"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fill(*change, c.current, c.next, c.again);
    EXPECT_EQ(change->btn_continue.lock()->isEnabled(), c.enabled);
    // Rows that are disabled or have no message stop before continue is tapped. The rest end in a
    // message, so the final count of changes sent is zero.
    if (!c.enabled || !c.message) continue;
    proceed(*change);
    EXPECT_EQ(result(*change), localizedText(c.message));
  }
  EXPECT_EQ(sent("/credentials/changePassphrase"), 0u);
}

TEST_F(PassphraseChangeTest, ANewPassphraseWithQuotesAndSlashesIsTheOneTheNextChangeNeeds) {
  auto change = open();
  ASSERT_TRUE(change);
  // Nine characters, with a quote and a backslash that JSON has to escape and a slash that some
  // writers escape as well. A slip in encoding would store a different passphrase, and the second
  // change would then be refused.
  const std::string tricky = R"(a"b\c/d-1)";
  fill(*change, "Passphrase-1", tricky, tricky);
  proceed(*change);
  ASSERT_TRUE(waitUntil([&] { return sent("/credentials/changePassphrase") == 1; }));
  ASSERT_TRUE(advancingUntil([&] { return top<ResultController>() != nullptr; })) << harness.driver().dumpControllers();
  EXPECT_EQ(top<ResultController>()->resultStatus, "changePassPhrase");
  EXPECT_TRUE(harness.driver().findText(localizedText("result.passphrase.change.success")));
  const size_t infos = sent("/credentials/info");
  ASSERT_TRUE(advancingUntil([&] { return sent("/credentials/info") > infos && top<CertificateInfo>() != nullptr; }));

  // The next change knows only the new one.
  auto next = UIViewController::make<ChangePassphrase>();
  // The key is set before the screen is presented over the reloaded detail, the first screen
  // having closed with its outcome.
  next->credentialID = id;
  next->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  detailShown->present(next, /*animated=*/false);
  harness.driver().runUntilIdle();
  fill(*next, tricky, "Passphrase-3", "Passphrase-3");
  proceed(*next);
  ASSERT_TRUE(waitUntil([&] { return sent("/credentials/changePassphrase") == 2; }));
  EXPECT_EQ(JSON::parse(last("/credentials/changePassphrase")->reply)["error"], 0);
  EXPECT_TRUE(standin::credentialPassphraseIs(harness.service(), id, "Passphrase-3"));
}

TEST_F(PassphraseChangeTest, TheRefusalsShowTheirTextGateOrEnd) {
  auto change = open();
  ASSERT_TRUE(change);
  // A wrong current passphrase: the service counts the tries left.
  fill(*change, "Wrong-passphrase", "Passphrase-2", "Passphrase-2");
  proceed(*change);
  ASSERT_TRUE(waitUntil([&] { return !result(*change).empty(); }));
  // The text is put together from the service's own message and two localized pieces around the
  // number of tries left, 4 after the first wrong one.
  EXPECT_EQ(result(*change), "The passphrase is not correct. " + localizedText("result.remaing.counter") + " 4 " +
                                 localizedText("result.time.to.attemp"));
  // Beginning to edit clears it.
  tap(change->text_newPassphrase.lock());
  EXPECT_EQ(result(*change), "");

  // 3000 goes to the gate, which renews and sends the change again.
  fill(*change, "Passphrase-1", "Passphrase-2", "Passphrase-2");
  // The third request is the repeat after the renewal: the wrong passphrase was the first and this
  // refusal the second.
  fault("/credentials/changePassphrase", FaultAction::reply(3000, "Refused"));
  proceed(*change);
  ASSERT_TRUE(waitUntil([&] { return sent("/credentials/changePassphrase") == 3; }));
  EXPECT_EQ(renewals(), 1u);
  EXPECT_TRUE(standin::credentialPassphraseIs(harness.service(), id, "Passphrase-2"));
}

TEST_F(PassphraseChangeTest, AnEndedActivationResetsTheDevice) {
  auto change = open();
  ASSERT_TRUE(change);
  fill(*change, "Passphrase-1", "Passphrase-2", "Passphrase-2");
  fault("/credentials/changePassphrase", FaultAction::reply(3211, "The device was deactivated"));
  proceed(*change);
  // This code is not answered with a renewal and a repeat; the owner ends on the start screen. The
  // message has a wait of its own because it may show later than the screen.
  ASSERT_TRUE(advancingUntil([&] { return top<NewMainController>() != nullptr; }))
      << harness.driver().dumpControllers();
  EXPECT_TRUE(advancingUntil([&] { return harness.driver().findText("The device was deactivated") != nullptr; }))
      << harness.driver().dumpControllers();
}

}  // namespace

namespace {

// MARK: The roads as the owner takes them, a screenshot per step (KP_CREDENTIAL_SHOTS names a
// folder that keeps them).

class ManagementRoadTest : public ManagementTest {
 protected:
  // Hands back the script's errors instead of asserting. Callers compare them with an empty list,
  // so a failing step is printed with its text.
  ScriptPlayer::Result play(const std::string& name, const std::string& script) {
    return harness.playRoad(script, harness.roadFolder("KP_CREDENTIAL_SHOTS", name));
  }
  static std::string text(const char* key) { return localizedText(key); }
  int64_t id = 0;
};

TEST_F(ManagementRoadTest, TheMultisignChange) {
  standin::CredentialSeed spec;
  spec.scal = 2;
  spec.multisign = 5;
  id = credential(spec);
  detailShown = detail(id);
  LocalAuthenticationStandIn::shared()->enqueue({});
  // The count 5 is not a standard one, and the script picks 10 while a row reading 10,000 is on
  // the same screen. The final count of 10 shows that the right row was tapped. The biometric
  // answer queued above serves the touch button.
  auto result = play("scal", "tap " + text("label.certificate.manage.change.scal") +
                                 "\nexpect 10,000\ntap 10\nshot\ntapid btn_touchID\nexpect " +
                                 text("result.scal.change.success") + "\n");
  EXPECT_EQ(result.errors, std::vector<std::string>{});
  EXPECT_EQ(usage(id)["multisign"], 10);
}

TEST_F(ManagementRoadTest, ThePassphraseChangeAndReset) {
  id = credential();
  detailShown = detail(id);
  // The confirmation first ends in 3 and is refused as a mismatch. One backspace and a 2 make it
  // equal to the new passphrase. The closing wait gives the outcome time to close by itself.
  auto result = play("change", "tap " + text("label.certificate.manage.passphrase.change") +
                                   "\ntapid text_oldPassphrase\ntype Passphrase-1\ntapid text_newPassphrase\ntype "
                                   "Passphrase-2\ntapid text_confirmPassPhrase\ntype Passphrase-3\nreturn\ntap " +
                                   text("button.title.continue") + "\nexpect " + text("result.passphrase.not.match") +
                                   "\ntapid text_confirmPassPhrase\nbackspace\ntype 2\nreturn\ntap " +
                                   text("button.title.continue") + "\nexpect " +
                                   text("result.passphrase.change.success") + "\nwait 3.5\n");
  EXPECT_EQ(result.errors, std::vector<std::string>{});
  EXPECT_TRUE(standin::credentialPassphraseIs(harness.service(), id, "Passphrase-2"));
  // Back on the detail, reloaded.
  ASSERT_TRUE(advancingUntil(
      [&] { return top<CertificateInfo>() != nullptr && !harness.window()->viewWithTag(kSpinnerOverlayTag); }));

  // Resend is disabled straight after opening, and the code is in the outbox when this part ends.
  // The script stops here because the next one needs that code.
  result = play("reset", "tap " + text("label.certificate.manage.passphrase.forgot") + "\nexpect " +
                             text("button.title.resend") + " disabled\nwait 0.5\n");
  EXPECT_EQ(result.errors, std::vector<std::string>{});
  auto outbox = harness.service().outbox(seed.username);
  // Checked first because back() on an empty outbox would be undefined.
  ASSERT_FALSE(outbox.empty());
  std::string digits;
  // Keeps the digits alone, so a code written with blanks or dashes between them can still be
  // typed into the field.
  for (char c : outbox.back().code)
    if (c >= '0' && c <= '9') digits += c;
  result = play("reset-code", "tapid txt_email_otp\ntype " + digits +
                                  "\ntapid txt_newPassphrase\ntype Passphrase-9\ntapid txt_confirmPassphrase\ntype "
                                  "Passphrase-9\nreturn\ntap " +
                                  text("button.title.continue") + "\nexpect " +
                                  text("result.passphrase.change.success") + "\n");
  EXPECT_EQ(result.errors, std::vector<std::string>{});
  // The reset did not ask for the current passphrase, which was "Passphrase-2" until now.
  EXPECT_TRUE(standin::credentialPassphraseIs(harness.service(), id, "Passphrase-9"));
}

TEST_F(ManagementRoadTest, TheCertificateDetails) {
  standin::CredentialSeed spec;
  spec.subject = {{"CN", "Nguyen Van An"}, {"OU", "Signing"}, {"O", "Stand-in"}, {"C", "VN"}};
  spec.email = "an.nguyen@example.vn";
  id = credential(spec);
  detailShown = detail(id);
  auto result = play("details", "tap " + text("label.certificate.more.details") + "\nexpect " +
                                    text("label.certificate.subject.name") + "\n");
  EXPECT_EQ(result.errors, std::vector<std::string>{});
  auto shown = top<CertDetailViewController>();
  ASSERT_TRUE(shown);
  // Further down, as the owner scrolls.
  for (CGFloat offset : {600.0, 1200.0, 1800.0}) {
    // Moves the content directly, without a gesture. The offset is cast to an integer for the name
    // below, since std::to_string on a floating value would give "600.000000".
    shown->scrollView.lock()->setContentOffset({0, offset});
    result = play("details-" + std::to_string(static_cast<int>(offset)), "shot\n");
    EXPECT_EQ(result.errors, std::vector<std::string>{});
  }
}

}  // namespace
