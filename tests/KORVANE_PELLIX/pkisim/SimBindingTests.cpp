#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/applock/SetupAuthenticator.h"
#include "KORVANE_PELLIX/applock/TouchConfirm.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/pkisim/EnterPhoneNumber.h"
#include "KORVANE_PELLIX/pkisim/SimActivationCode.h"
#include "KORVANE_PELLIX/pkisim/SimCertList.h"
#include "KORVANE_PELLIX/pkisim/SimList.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPHandler.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/localauthentication/LAContext.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationBar.h"
#include "service/CodeLedger.h"
#include "tests/KORVANE_PELLIX/pkisim/SimTestSupport.h"

namespace {

using standin::FaultAction;

class SimBindingTest : public SimTest {
 protected:
  /// The number's SIM carries, beside two readable certificates, two that do not read.
  void SetUp() override {
    SimTest::SetUp();
    standin::makePkiSim(harness.service(), kMsisdn, standin::SimCertificates::withUnreadable);
  }

  /// The SIM list, its bind button and the number typed: the code screen, asked for a code.
  std::shared_ptr<SimActivationCode> reachCodeScreen(const std::string& typed = "0912345678") {
    // Opened once per test: a test that loops, or that opened the list itself, goes on with the
    // same screen.
    if (!list) list = open(UIViewController::make<SimList>());
    // The helpers that return a pointer use EXPECT, because googletest's ASSERT needs a void
    // function. They hand back null on failure and the caller asserts on it.
    EXPECT_TRUE(tapIdentifier("btn_add_sim"));
    entry = presentedBy<EnterPhoneNumber>(*list);
    if (!entry) return nullptr;
    typeInto("text_phone", typed);
    harness.driver().hideKeyboard();
    return continueToCode();
  }

  // Kept apart from the typing so that a test which went back to the number entry can press
  // continue again. It needs `entry` to be on screen with a valid number.
  std::shared_ptr<SimActivationCode> continueToCode() {
    EXPECT_TRUE(tapIdentifier("btn_continue")) << "continue is enabled";
    std::shared_ptr<SimActivationCode> code;
    EXPECT_TRUE(waitUntil([&] { return (code = presentedBy<SimActivationCode>(*entry)) != nullptr; }));
    // The code asked for (or the one asked for before restored) and the spinner gone.
    EXPECT_TRUE(waitUntil([&] { return code && !code->response_id.empty() && !spinnerOn(*code); }));
    // May be null after a timeout; the failure is already recorded by then.
    return code;
  }

  /// The code the stand-in sent, typed, and continue: the activation request's reply handled.
  void sendCode() {
    typeInto("txt_authorization_code", receivedDigits());
    harness.driver().hideKeyboard();
    // A fatal failure here ends this helper but not the test that called it, which runs on to its
    // own next check.
    ASSERT_TRUE(handled("SimActivationCode handleActivateRequestResponse",
                        [&] { ASSERT_TRUE(tapIdentifier("btn_continue")); }));
  }

  /// The whole road up to the certificate list in binding mode.
  std::shared_ptr<SimCertList> reachBinding() {
    if (!reachCodeScreen()) return nullptr;
    sendCode();
    std::shared_ptr<SimCertList> sims;
    // The certificate list is looked for over the SIM list, not over the code screen, because the
    // number entry and the code screen are gone by then.
    EXPECT_TRUE(waitUntil([&] { return (sims = presentedBy<SimCertList>(*list)) != nullptr; }))
        << harness.driver().dumpControllers();
    return sims;
  }

  // `over` must be the screen that presents the outcome, such as the certificate list after a
  // sign-off.
  std::shared_ptr<ResultController> waitForOutcome(UIViewController& over) {
    std::shared_ptr<ResultController> outcome;
    EXPECT_TRUE(waitUntil([&] { return (outcome = presentedBy<ResultController>(over)) != nullptr; }))
        << harness.driver().dumpControllers();
    return outcome;
  }

  static bool spinnerOn(UIViewController& on) { return on.view()->viewWithTag(kSpinnerOverlayTag) != nullptr; }

  std::shared_ptr<SimList> list;
  // Replaced on each run of reachCodeScreen, so a closure that outlives a round needs its own
  // copy.
  std::shared_ptr<EnterPhoneNumber> entry;
};

TEST_F(SimBindingTest, ABoundSimListsItsStoredCertificatesAndKeepsThePinOfItsRequest) {
  list = open(UIViewController::make<SimList>());
  // With nothing bound, the table gives way to the message label.
  EXPECT_TRUE(list->table_sim.lock()->isHidden());
  EXPECT_FALSE(list->labelErr->isHidden());
  EXPECT_EQ(list->labelErr->text(), localizedText("result.sim.no.bound"));

  auto code = reachCodeScreen();
  ASSERT_TRUE(code);
  EXPECT_EQ(harness.service().last(kInitializePath)->parsedBody.value("msisdn", ""), kMsisdn);
  EXPECT_EQ(shownToastText(*code), localizedText("result.otp.send"));
  harness.advance(1);
  EXPECT_FALSE(code->btn_resend.lock()->isEnabled()) << "the resend countdown runs";
  EXPECT_EQ(code->txt_authorization_code.lock()->separator, "-");

  sendCode();
  std::shared_ptr<SimCertList> sims;
  ASSERT_TRUE(waitUntil([&] { return (sims = presentedBy<SimCertList>(*list)) != nullptr; }));
  EXPECT_FALSE(entry->presentingViewController()) << "the phone number entry is gone";
  EXPECT_FALSE(code->presentingViewController()) << "the code screen is gone";
  EXPECT_EQ(sims->typeConfirm, "bind");
  const std::vector<std::string> replyRows = {"SIM 84912345678 signing", "SIM 84912345678 authentication", "", ""};
  EXPECT_EQ(sims->arrayName, replyRows) << "every certificate of the reply, unreadable ones without a name";
  EXPECT_FALSE(sims->btn_confirm.lock()->isHidden());
  EXPECT_TRUE(sims->btn_reload.lock()->isHidden());
  // Taken before the sign-off, to be compared later with the PIN stored on the device and the one
  // the service accepts.
  const std::string pin = sims->pkiSimPinString;
  EXPECT_EQ(pin.size(), 8u);

  ASSERT_TRUE(tapIdentifier("btn_confirm"));
  auto outcome = waitForOutcome(*sims);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->resultStatus, "activatePKISim");
  // Nothing taps the outcome away; moving the clock on is what closes it.
  harness.advance(3);
  ASSERT_TRUE(waitUntil([&] { return !sims->presentedViewController(); }));
  // The same screen now shows rows from the store, and they drop from four to two. The store
  // itself still holds all the reply's texts, as checked further down.
  const std::vector<std::string> storedRows = {"SIM 84912345678 signing", "SIM 84912345678 authentication"};
  EXPECT_EQ(sims->arrayName, storedRows) << "the stored list up to its text with a line break";
  EXPECT_EQ(sims->table_list_sim.lock()->numberOfRows(0), 2);

  const std::string iccid = standin::iccidForNumber(kMsisdn);
  EXPECT_EQ(sims->iccid, iccid);
  EXPECT_EQ(storedPin(), pin);
  EXPECT_TRUE(serviceTakes(iccid, pin)) << "the PIN of that request";
  EXPECT_EQ(DatabaseHelper::shared()->certificates(iccid), standin::findPkiSim(harness.service(), iccid)->certificates)
      << "exactly the reply's texts";
  EXPECT_EQ(standin::findPkiSim(harness.service(), iccid)->owner, seed.username);
}

TEST_F(SimBindingTest, TheNumberSentIsEightyFourAndTheLastNineDigitsTyped) {
  harness.service().setCodeRule(standin::kPkiSimCodeKind, standin::CodeRule{"XXX-XXX", 300, 5, 0});
  // The last nine digits typed are put after 84: 0912345678 gives 912345678 and so 84912345678,
  // while 123456789012345 gives 789012345 and so 84789012345. A number that already starts with 84
  // comes out unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"0912345678", "84912345678"}, {"84912345678", "84912345678"}, {"123456789012345", "84789012345"}};
  list = open(UIViewController::make<SimList>());
  for (const auto& [typed, msisdn] : cases) {
    SCOPED_TRACE(typed);
    // Without this, the second round would fall within the first one's countdown, and the code
    // screen would restore the earlier request instead of sending a new number.
    OTPHandler::shared()->clearCountdown(identifyTimer::activateSim, /*isExpiry=*/false, "");
    // Compared with the count afterwards, so that the number checked comes from this round's
    // request and not from an earlier one.
    const size_t before = sent(kInitializePath);
    auto code = reachCodeScreen(typed);
    ASSERT_TRUE(code);
    ASSERT_TRUE(waitUntil([&] { return sent(kInitializePath) > before; }));
    EXPECT_EQ(harness.service().last(kInitializePath)->parsedBody.value("msisdn", ""), msisdn);
    // The upper screen goes first and the number entry follows once it is gone. The closure copies
    // the pointer, so it keeps hold of this round's entry.
    code->dismiss(false, [shown = entry] { shown->dismiss(false); });
    ASSERT_TRUE(waitUntil([&] { return !list->presentedViewController(); }));
    harness.advance(4);  // the toast goes
  }

  ASSERT_TRUE(tapIdentifier("btn_add_sim"));
  entry = presentedBy<EnterPhoneNumber>(*list);
  ASSERT_TRUE(entry);
  auto button = entry->btn_continue.lock();
  typeInto("text_phone", "09123456");
  EXPECT_FALSE(button->isEnabled()) << "8 digits";
  ASSERT_TRUE(harness.driver().type("7"));
  EXPECT_TRUE(button->isEnabled()) << "9 digits";
  // A paste is taken or refused whole: of "1 2" not even the digits get in.
  for (const char* refused : {"+1", "1 2", "1a"}) harness.driver().paste(refused);
  EXPECT_EQ(entry->text_phone.lock()->text(), "091234567") << "a paste with a blank, a plus or a letter";
  // Typing, unlike pasting, is filtered character by character: 012345 gets through, taking the
  // nine digits to the limit of 15.
  ASSERT_TRUE(harness.driver().type("a+ 012345"));
  EXPECT_EQ(entry->text_phone.lock()->text(), "091234567012345") << "digits only, at most 15";
  ASSERT_TRUE(harness.driver().type("9"));
  harness.driver().paste("1");
  EXPECT_EQ(entry->text_phone.lock()->text(), "091234567012345");
  // 15 digits less 7 leaves 8, one short of the nine the button asks for.
  ASSERT_TRUE(harness.driver().backspace(7));
  EXPECT_FALSE(button->isEnabled()) << "back to 8 digits";
}

TEST_F(SimBindingTest, BackAndAgainWithinTheCountdownAsksForNoCodeAndTheFirstCodeStillBinds) {
  auto code = reachCodeScreen();
  ASSERT_TRUE(code);
  const std::string responseID = code->response_id;
  auto bar = code->nav_bar.lock();
  ASSERT_TRUE(bar);
  std::shared_ptr<UIButton> back;
  // The back button is found by its type, and the last button among the bar's subviews wins.
  for (const auto& view : bar->subviews())
    if (auto button = std::dynamic_pointer_cast<UIButton>(view)) back = button;
  ASSERT_TRUE(back && harness.driver().tap(back));
  ASSERT_TRUE(waitUntil([&] { return !entry->presentedViewController(); }));
  // Still inside the resend countdown, which is the condition for reusing the first request.
  harness.advance(10);

  auto again = continueToCode();
  ASSERT_TRUE(again);
  EXPECT_EQ(sent(kInitializePath), 1u) << "no new code";
  EXPECT_FALSE(again->btn_resend.lock()->isEnabled());
  // No second reply came, so the separator, leng and response_id have to come from what was kept
  // of the first request.
  auto field = again->txt_authorization_code.lock();
  EXPECT_EQ(field->separator, "-") << "the format back";
  EXPECT_EQ(field->leng, 7);
  EXPECT_EQ(again->response_id, responseID);

  sendCode();
  // The activation request names the code request it answers, so a restored screen with another id
  // could not bind with the first code.
  EXPECT_EQ(harness.service().last(kRequestPath)->parsedBody.value("requestID", ""), responseID);
  EXPECT_TRUE(waitUntil([&] { return presentedBy<SimCertList>(*list) != nullptr; }));
}

TEST_F(SimBindingTest, AWrongCodeShowsTheAttemptsLeftOnlyWhenTheServiceCountsSome) {
  auto code = reachCodeScreen();
  ASSERT_TRUE(code);
  // Only a number above zero yields the attempts text. With zero, no counter, or a counter sent as
  // text, no toast appears at all, not even the service's message.
  const std::pair<JSON, std::optional<std::string>> cases[] = {
      {JSON{{"remainingCounter", 2}}, remainingAttemptsText("Wrong code", 2)},
      {JSON{{"remainingCounter", 0}}, std::nullopt},
      {JSON::object(), std::nullopt},
      {JSON{{"remainingCounter", "2"}}, std::nullopt},
  };
  // Typed once for all four rounds, which works because a refused code stays in the field.
  typeInto("txt_authorization_code", receivedDigits());
  harness.driver().hideKeyboard();
  for (const auto& [members, toast] : cases) {
    SCOPED_TRACE(members.dump());
    fault(kRequestPath, FaultAction::reply(1004, "Wrong code", members));
    harness.advance(4);  // the toast before goes
    ASSERT_TRUE(handled("SimActivationCode handleActivateRequestResponse",
                        [&] { ASSERT_TRUE(tapIdentifier("btn_continue")); }));
    EXPECT_EQ(shownToastText(*code), toast);
    EXPECT_FALSE(code->txt_authorization_code.lock()->text().empty()) << "the code stays";
  }
  EXPECT_EQ(entry->presentedViewController(), code) << "the screen stays";
}

TEST_F(SimBindingTest, ARefusedBindingOpensTheHomeScreenAndStoresNothing) {
  auto sims = reachBinding();
  ASSERT_TRUE(sims);
  // This code leaves for the home screen, unlike the refusal with 3000, which shows a toast and
  // lets the owner sign off again.
  fault(kResponsePath, FaultAction::reply(3216, "The SIM cannot be bound"));
  ASSERT_TRUE(tapIdentifier("btn_confirm"));
  EXPECT_TRUE(waitUntil([&] { return presentedBy<HomeController>(*sims) != nullptr; }));
  EXPECT_FALSE(storedPin());
  EXPECT_TRUE(DatabaseHelper::shared()->listAllPkiInfo().empty());
  // The service must agree with the device: the SIM still has no owner there.
  EXPECT_TRUE(standin::findPkiSim(harness.service(), standin::iccidForNumber(kMsisdn))->owner.empty());
}

TEST_F(SimBindingTest, ABlankCodeMaterialKeepsTheStoredOne) {
  auto sims = reachBinding();
  ASSERT_TRUE(sims);
  // A value has to be there already, or keeping it could not be told from never writing one.
  const auto before = UserDefaults::standard().typedString("otpEncrypted");
  ASSERT_TRUE(before);
  // Whitespace alone counts as blank here: the field is present in the reply but must not
  // overwrite the stored value.
  fault(kResponsePath, FaultAction::setField("otpEncrypted", " \n"));
  ASSERT_TRUE(tapIdentifier("btn_confirm"));
  ASSERT_TRUE(waitForOutcome(*sims));
  EXPECT_EQ(UserDefaults::standard().typedString("otpEncrypted"), before);
  EXPECT_TRUE(storedPin()) << "the binding itself holds";
}

TEST_F(SimBindingTest, EverySignOffSendsTheActivationResponse) {
  enum class Way { pin, biometrics, face };
  for (Way way : {Way::pin, Way::biometrics, Way::face}) {
    SCOPED_TRACE(static_cast<int>(way));
    // The device flag and the enrolled biometrics together set up each way: face runs with the
    // flag off, PIN with it on and nothing enrolled, biometrics with both on.
    SetupAuthenticator::shared()->setDeviceFlag(SetupAuthenticator::requireAuth, way != Way::face);
    auto state = LocalAuthenticationStandIn::shared()->state();
    state.biometryEnrolled = way == Way::biometrics;
    LocalAuthenticationStandIn::shared()->setState(state);
    // Each round needs a code of its own, so the countdown left by the round before is cleared
    // first.
    OTPHandler::shared()->clearCountdown(identifyTimer::activateSim, /*isExpiry=*/false, "");
    harness.service().setCodeRule(standin::kPkiSimCodeKind, standin::CodeRule{"XXX-XXX", 300, 5, 0});
    auto sims = reachBinding();
    ASSERT_TRUE(sims);
    const size_t before = sent(kResponsePath);
    if (way == Way::pin) {
      ASSERT_FALSE(sims->btn_pin.lock()->isHidden());
      ASSERT_TRUE(tapIdentifier("btn_pin"));
      ASSERT_TRUE(waitUntil([&] { return presentedBy<SecurityNoneAPI>(*sims) != nullptr; }));
      // The key's identifier ends in the digit itself, so '5' taps btn_5. No confirming tap
      // follows: the last digit sets off the response.
      for (char digit : seed.pin) ASSERT_TRUE(tapIdentifier(std::string("btn_") + digit));
    } else if (way == Way::biometrics) {
      ASSERT_FALSE(sims->btn_touch.lock()->isHidden());
      // The answer is queued before the tap, because the tap is what asks for it.
      LocalAuthenticationStandIn::shared()->enqueue({});
      ASSERT_TRUE(tapIdentifier("btn_touch"));
    } else {
      // Enters at the step that follows a face match, so no camera or matching screen takes part.
      sims->confirmAfterFaceMatch();
    }
    ASSERT_TRUE(waitUntil([&] { return sent(kResponsePath) > before; }));
    auto outcome = waitForOutcome(*sims);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->resultStatus, "activatePKISim");
    harness.advance(3);
    ASSERT_TRUE(waitUntil([&] { return !sims->presentedViewController(); }));
    // Uncovers the SIM list, whose add button starts the next round.
    sims->dismiss(false);
    harness.driver().runUntilIdle();
  }
}

TEST_F(SimBindingTest, TheCodeScreenToastsEachRefusalAndRenewsARefusedSession) {
  harness.service().setCodeRule(standin::kPkiSimCodeKind, standin::CodeRule{"XXX-XXX", 300, 5, 0});
  auto code = reachCodeScreen();
  ASSERT_TRUE(code);
  harness.advance(61);  // the first code's countdown ends: resend asks again
  struct Case {
    const char* name;
    const char* path;
    FaultAction action;
    // Empty when the screen is expected to show no toast.
    std::optional<std::string> toast;
  };
  // A refusal shows the service's own message, and so does an HTTP 500 whose body carries an
  // errorDescription. A body that is not JSON shows nothing, but the spinner must still go.
  const Case cases[] = {
      {"session refused", kInitializePath, FaultAction::reply(3000, "Refused"), "Refused"},
      {"not a PKI SIM", kInitializePath, FaultAction::reply(3211, "Not a PKI SIM"), "Not a PKI SIM"},
      {"number barred", kInitializePath, FaultAction::reply(3213, "Barred"), "Barred"},
      {"unknown code", kInitializePath, FaultAction::reply(4242, "Something else"), "Something else"},
      {"error page", kInitializePath, FaultAction::httpStatus(500, R"({"error":9500,"errorDescription":"Internal"})"),
       "Internal"},
      {"not JSON", kInitializePath, FaultAction::raw(standin::RawBody::nonJSON), std::nullopt},
      {"request refused", kRequestPath, FaultAction::reply(3212, "SIM busy"), "SIM busy"},
      {"request not JSON", kRequestPath, FaultAction::raw(standin::RawBody::nonJSON), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harness.advance(4);  // the toast before goes
    fault(c.path, c.action);
    // The path decides which button sends the request and which handler has to finish before the
    // screen is checked.
    const bool initialize = std::string(c.path) == kInitializePath;
    if (!initialize) {
      // A refused code stays in the field, so typing without emptying it first would add to the
      // old digits.
      code->txt_authorization_code.lock()->setText("");
      typeInto("txt_authorization_code", receivedDigits());
      harness.driver().hideKeyboard();
    }
    const char* where = initialize ? "SimActivationCode handleActivateInitializeResponse"
                                   : "SimActivationCode handleActivateRequestResponse";
    ASSERT_TRUE(handled(where, [&] { ASSERT_TRUE(tapIdentifier(initialize ? "btn_resend" : "btn_continue")); }));
    EXPECT_EQ(shownToastText(*code), c.toast);
    EXPECT_FALSE(spinnerOn(*code));
    EXPECT_EQ(entry->presentedViewController(), code) << "the screen stays";
  }
  EXPECT_EQ(sent("/login"), 0u) << "only 3208-3210 renew";

  // A refused session renews and asks for the code again, the resend countdown starting then.
  harness.advance(4);
  const size_t asked = sent(kInitializePath);
  fault(kInitializePath, FaultAction::reply(3209, "Expired"));
  ASSERT_TRUE(tapIdentifier("btn_resend"));
  EXPECT_TRUE(waitUntil([&] { return shownToastText(*code) == localizedText("result.otp.send"); }));
  // Two more requests: the refused one, and the repeat after the login, which gets the normal
  // reply because the fault is spent.
  EXPECT_EQ(sent(kInitializePath), asked + 2);
  EXPECT_EQ(sent("/login"), 1u);

  // The activation request likewise, sent again with a PIN of its own, and then it binds.
  auto pins = std::make_shared<std::vector<std::string>>();
  standin::FaultRule refused;
  refused.path = kRequestPath;
  refused.action = FaultAction::reply(3210, "Expired");
  // The PIN is caught here on its way in, because the journal keeps just a masked value. Returning
  // true lets the fault apply.
  refused.when = [pins](const JSON& body, const standin::HeaderList&) {
    pins->push_back(body.value("pkiSimPin", ""));
    return true;
  };
  harness.service().addFault(std::move(refused));
  code->txt_authorization_code.lock()->setText("");
  typeInto("txt_authorization_code", receivedDigits());
  harness.driver().hideKeyboard();
  ASSERT_TRUE(tapIdentifier("btn_continue"));
  std::shared_ptr<SimCertList> sims;
  ASSERT_TRUE(waitUntil([&] { return (sims = presentedBy<SimCertList>(*list)) != nullptr; }))
      << harness.driver().dumpControllers();
  // One login for the resend above and one for this request.
  EXPECT_EQ(sent("/login"), 2u);
  ASSERT_EQ(pins->size(), 1u);
  EXPECT_NE(sims->pkiSimPinString, (*pins)[0]) << "a new PIN for the request sent again";
  EXPECT_EQ(harness.service().last(kRequestPath)->parsedBody.value("pkiSimPin", ""), "<redacted>")
      << "the journal masks the PIN";
}

TEST_F(SimBindingTest, TheActivationResponseRenewsARefusedSessionAndToastsOtherRefusals) {
  auto sims = reachBinding();
  ASSERT_TRUE(sims);
  // 3000 is not among the codes that renew the session, so the message is shown and nothing is
  // sent again.
  fault(kResponsePath, FaultAction::reply(3000, "Refused"));
  ASSERT_TRUE(handled("SimCertList finishActiveResponse(data:)", [&] { ASSERT_TRUE(tapIdentifier("btn_confirm")); }));
  EXPECT_EQ(shownToastText(*sims), "Refused");
  EXPECT_FALSE(sims->presentedViewController()) << "the owner can sign off again";
  EXPECT_FALSE(storedPin());

  harness.advance(4);
  fault(kResponsePath, FaultAction::reply(3208, "Expired"));
  ASSERT_TRUE(tapIdentifier("btn_confirm"));
  ASSERT_TRUE(waitForOutcome(*sims));
  EXPECT_EQ(sent("/login"), 1u);
  // One response refused with 3000, one with 3208, and the repeat after the login.
  EXPECT_EQ(sent(kResponsePath), 3u) << "renewed and sent again";
  // The repeated response keeps the PIN of the accepted activation request, whereas repeating the
  // activation request itself makes a new one.
  EXPECT_EQ(storedPin(), sims->pkiSimPinString);
}

TEST_F(SimBindingTest, AnAcceptedRequestWithoutAChallengeBindsNothing) {
  auto code = reachCodeScreen();
  ASSERT_TRUE(code);
  // The reply still reports success and lists its certificates; it just lacks the field needed to
  // answer it.
  fault(kRequestPath, FaultAction::removeField("authData"));
  sendCode();
  std::shared_ptr<SimCertList> sims;
  ASSERT_TRUE(waitUntil([&] { return (sims = presentedBy<SimCertList>(*list)) != nullptr; }));
  EXPECT_EQ(sims->typeConfirm, "bind");
  EXPECT_TRUE(sims->otpString.empty());
  EXPECT_TRUE(sims->authSignature.empty());
  EXPECT_EQ(sims->arrayName.size(), 4u) << "the reply's rows all the same";
  // The second press shows that the button still responds after the first. Each press logs one
  // line and sends nothing.
  for (int press = 1; press <= 2; ++press) {
    ASSERT_TRUE(tapIdentifier("btn_confirm"));
    harness.driver().runUntilIdle();
    EXPECT_EQ(logLinesWith("Active OTP is empty"), static_cast<size_t>(press));
  }
  EXPECT_EQ(sent(kResponsePath), 0u);
  EXPECT_FALSE(storedPin());
}

}  // namespace
