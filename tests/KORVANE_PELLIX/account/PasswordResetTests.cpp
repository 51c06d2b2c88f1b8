/*
 * Walks through resetting a forgotten password, from the login screen's hidden button to a login
 * with the new one. One endpoint serves both steps: opening the reset screen asks for a code, and
 * continuing sends that code with the new password, tied to the first step by its responseID. The
 * helpers therefore compare request counts before and after a step. Other tests cover refusals,
 * the code format and delay taken from the reply, and a stored delay that holds back a resend.
 * Toasts and countdowns are run out with harness.advance, so one case does not disturb the next.
 */
#include "KORVANE_PELLIX/account/VexaResetPasswordController.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/RsspAPI.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPHandler.h"
#include "KORVANE_PELLIX/ui/infrastructure/OtpInfoStore.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/uikit/UIButton.h"
#include "tests/KORVANE_PELLIX/account/AccountTestSupport.h"

#include <algorithm>

namespace {

using standin::FaultAction;
using standin::RawBody;

constexpr const char* kResetPath = "/owners/resetPassword";
constexpr const char* kNewPassword = "Reset-Passw0rd";

/// The login screen over the opener, as a logout leaves it, with its forgot-password button shown
/// as the demo's `unhide` shows it and tapped.
class PasswordResetTest : public AccountTest {
 protected:
  void SetUp() override {
    AccountTest::SetUp();
    login = UIViewController::make<userLoginViewController>();
    login->loginFrom = "logout";
    open(login);
    auto button = login->btn_forgotPassword.lock();
    // A fatal failure in SetUp makes gtest skip the test body, so the tests may rely on this
    // button.
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isHidden()) << "the entry stays hidden";
  }

  std::shared_ptr<VexaResetPasswordController> forgotPassword() {
    const size_t before = sent(kResetPath);
    auto button = login->btn_forgotPassword.lock();
    button->setHidden(false);
    harness.driver().layout();
    // Shown, it reads and takes a finger as the screen's other buttons do.
    EXPECT_GE(button->bounds().size.height, 35);
    // The label's frame is in the button's own coordinates, hence the comparison with the button's
    // bounds and not its frame.
    EXPECT_TRUE(button->bounds().contains(button->titleLabel()->frame())) << "the title is not clipped";
    EXPECT_TRUE(harness.driver().tapText(localizedText("nav.password.reset"))) << harness.driver().dumpViews();
    std::shared_ptr<VexaResetPasswordController> reset;
    EXPECT_TRUE(waitUntil([&] {
      // The && looks for the screen only once a new request has gone out. If the tap leads to
      // nothing, reset stays null, which the callers assert on.
      return sent(kResetPath) > before && (reset = presentedBy<VexaResetPasswordController>(*login));
    })) << harness.driver().dumpControllers();
    return reset;
  }

  /// The code the owner received, digits only, as a person types what they read.
  std::string receivedDigits() {
    auto outbox = harness.service().outbox(seed.username);
    if (outbox.empty()) return {};
    std::string digits = outbox.back().code;
    // Keeps only 0 to 9, so a code such as 123-456 becomes 123456.
    digits.erase(std::remove_if(digits.begin(), digits.end(), [](char c) { return c < '0' || c > '9'; }), digits.end());
    return digits;
  }

  void fillAndSend(const std::string& code, const std::string& password = kNewPassword) {
    typeInto("txt_otp", code);
    typeInto("txt_newPass", password);
    typeInto("txt_confirmPass", password);
    // A keyboard left up could cover the button that is tapped next.
    harness.driver().hideKeyboard();
    const size_t before = sent(kResetPath);
    ASSERT_TRUE(tapIdentifier("btn_continue")) << "continue is enabled";
    // Returns once the confirmation is sent, not when it is answered; callers wait for the toast
    // or the result screen themselves.
    ASSERT_TRUE(waitUntil([&] { return sent(kResetPath) > before; }));
  }

  std::shared_ptr<userLoginViewController> login;
};

TEST_F(PasswordResetTest, TheForgottenPasswordIsResetWithTheCodeAndTheNewOneLogsIn) {
  auto reset = forgotPassword();
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->username, seed.username);
  auto code = reset->txt_otp.lock();
  EXPECT_EQ(code->separator, "-");
  // Seven characters are six digits and the separator.
  EXPECT_EQ(code->leng, 7);
  EXPECT_FALSE(code->isEmptyFormat);
  EXPECT_EQ(toastOn(*reset), localizedText("result.otp.send"));
  harness.advance(1);
  EXPECT_FALSE(reset->btn_resend.lock()->isEnabled()) << "the resend countdown runs";
  EXPECT_FALSE(reset->responseID.empty());

  typeInto("txt_otp", "12a");
  EXPECT_EQ(code->text(), "12") << "letters are refused";
  // Removes the two digits that were accepted, so that the full code is typed into an empty field.
  ASSERT_TRUE(harness.driver().backspace(2));
  fillAndSend(receivedDigits());
  // The confirmation sends the opening reply's responseID as its requestID. A missing field reads
  // as empty and would fail here, since responseID was found non-empty above.
  EXPECT_EQ(harness.service().last(kResetPath)->parsedBody.value("requestID", ""), reset->responseID);
  ASSERT_TRUE(waitUntil([&] { return presentedBy<ResultController>(*reset) != nullptr; }));
  // The result screen closes by itself, and the reset screen goes with it, leaving nothing over
  // the login screen.
  harness.advance(3.0);
  ASSERT_TRUE(waitUntil([&] { return !login->presentedViewController(); })) << harness.driver().dumpControllers();

  typeInto("password", kNewPassword);
  ASSERT_TRUE(tapIdentifier("btn_login"));
  EXPECT_TRUE(waitUntil([&] { return presentedBy<HomeController>(*login) != nullptr; }));
}

TEST_F(PasswordResetTest, ARefusedConfirmationSaysWhyAndOnlyAnIntegerZeroIsASuccess) {
  // Needed for the 3028 case, whose toast adds the contact for resets, uppercased, to the
  // service's text.
  auto contact = RsspAPI::loadCAInfomation();
  ASSERT_TRUE(contact);
  struct Case {
    const char* name;
    std::optional<FaultAction> fault;
    bool rightCode;
    std::string toast;
  };
  // Without a fault, the wrong code is refused by the service itself. The other cases send the
  // code from the outbox, so there the fault alone makes the step fail.
  const Case cases[] = {
      {"3028", FaultAction::reply(3028, "Refused"), true, "Refused. " + displayUppercased(contact->resetPassword)},
      {"a wrong code", std::nullopt, false, "The code is not correct"},
      {"an empty body", FaultAction::raw(RawBody::empty), true, localizedText("result.server.connect.failure")},
      {"a body that is no JSON", FaultAction::raw(RawBody::nonJSON), true,
       localizedText("result.server.connect.failure")},
  };
  auto reset = forgotPassword();
  ASSERT_TRUE(reset);
  // The "code sent" toast of the opening goes first, so each case reads its own answer's toast.
  harness.advance(4.0);
  ASSERT_FALSE(toastOn(*reset).has_value());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fault) fault(kResetPath, *c.fault);
    std::string digits = receivedDigits();
    // Sends six zeros unless that happens to be the valid code, in which case six ones are sent;
    // either way the code is wrong.
    if (!c.rightCode) digits = digits == "000000" ? "111111" : "000000";
    fillAndSend(digits);
    ASSERT_TRUE(waitUntil([&] { return toastOn(*reset).has_value(); }));
    EXPECT_EQ(toastOn(*reset), c.toast);
    EXPECT_FALSE(presentedBy<ResultController>(*reset));
    // One screen serves all the cases and typing adds to what a field holds, so the three fields
    // are emptied for the next case.
    for (const char* field : {"txt_otp", "txt_newPass", "txt_confirmPass"}) {
      auto shown = std::dynamic_pointer_cast<UITextField>(harness.driver().findIdentifier(field));
      shown->setText(std::string());
    }
    harness.advance(4.0);
  }
}

TEST_F(PasswordResetTest, ARefusedRequestStartsNoCountdownAndKeepsNoFormat) {
  // Armed before the button is tapped, so it hits the request for a code and not a confirmation.
  // forgotPassword still returns the screen, as it waits for the request to be sent and not for
  // its success.
  fault(kResetPath, FaultAction::reply(3001, "The user name is not known"));
  auto reset = forgotPassword();
  ASSERT_TRUE(reset);
  EXPECT_EQ(toastOn(*reset), "The user name is not known");
  // A countdown started here would hold back the next try, because nothing is sent while a delay
  // runs.
  EXPECT_FALSE(OTPHandler::shared()->isCountingDown(rawValue(identifyTimer::resetPassword), false, std::nullopt));
  EXPECT_TRUE(loadOtpInfo(identifyTimer::resetPassword).empty());
  EXPECT_EQ(reset->txt_otp.lock()->leng, 0) << "no format applied";
}

TEST_F(PasswordResetTest, TheFormatAndDelayFollowTheReply) {
  struct Case {
    const char* name;
    std::vector<FaultAction> faults;
    std::string separator;
    int64_t leng;
    bool emptyFormat;
    int64_t seconds;
  };
  // The stored duration is the reply's delay plus two seconds, so 120 gives 122. A missing or zero
  // delay counts as 60 and gives 62. Without otpFormat the field gets no separator and a length of
  // 9.
  const Case cases[] = {
      {"as served", {}, "-", 7, false, 62},
      {"no delay", {FaultAction::removeField("nextOtpDelay")}, "-", 7, false, 62},
      {"a delay of 0", {FaultAction::setField("nextOtpDelay", 0)}, "-", 7, false, 62},
      {"a delay of 120", {FaultAction::setField("nextOtpDelay", 120)}, "-", 7, false, 122},
      {"a separator without its character", {FaultAction::setField("separatorChar", "")}, "-", 7, false, 62},
      {"no format", {FaultAction::removeField("otpFormat")}, "", 9, true, 62},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& action : c.faults) fault(kResetPath, action);
    auto reset = forgotPassword();
    ASSERT_TRUE(reset);
    auto code = reset->txt_otp.lock();
    EXPECT_EQ(code->separator, c.separator);
    EXPECT_EQ(code->leng, c.leng);
    EXPECT_EQ(code->isEmptyFormat, c.emptyFormat);
    EXPECT_EQ(OTPHandler::shared()->getDurationFromStore(identifyTimer::resetPassword, false, std::nullopt), c.seconds);
    // The screen and its delay must both be gone before the next case: while a stored delay runs
    // no code is requested, and forgotPassword would wait in vain.
    reset->dismiss(/*animated=*/false);
    harness.advance(static_cast<double>(c.seconds) + 1);  // the service's resend delay and ours are over
  }
}

TEST_F(PasswordResetTest, AResendWhileTheDelayRunsSendsNothingAndRestoresTheStoredFormat) {
  auto first = forgotPassword();
  ASSERT_TRUE(first);
  const std::string responseID = first->responseID;
  first->dismiss(/*animated=*/false);
  harness.driver().runUntilIdle();
  // Ten of the 62 seconds pass, so the delay is still running when the second screen comes up.
  harness.advance(10);

  // Built by hand, because forgotPassword waits for a request and none is due now. The user name
  // has to be set here, as the login screen's button is not used.
  auto again = UIViewController::make<VexaResetPasswordController>();
  again->username = seed.username;
  presentOverFullScreen(*login, again);
  harness.driver().runUntilIdle();
  // Counted after the screen is up, so that the check below is about the resend action alone.
  const size_t before = sent(kResetPath);
  auto resend = again->btn_resend.lock();
  // Fired directly, since the button may be disabled by the countdown and a tap would then not
  // reach the action.
  ASSERT_TRUE(harness.driver().fireAction(again, "VexaResetPasswordController", "clicked_resend:", resend.get()));
  harness.driver().runUntilIdle();
  EXPECT_EQ(sent(kResetPath), before) << "nothing is sent while the delay runs";
  EXPECT_EQ(again->txt_otp.lock()->leng, 7);
  EXPECT_EQ(again->txt_otp.lock()->separator, "-");
  // The earlier responseID comes back with the stored format, so the code already received can be
  // sent with its matching requestID.
  EXPECT_EQ(again->responseID, responseID);
  EXPECT_FALSE(resend->isEnabled());

  harness.advance(60);  // past the stored delay
  ASSERT_TRUE(harness.driver().fireAction(again, "VexaResetPasswordController", "clicked_resend:", resend.get()));
  // The count rises when the request leaves, so the new responseID is awaited too, as proof that
  // the reply was handled. Equality allows exactly one request.
  ASSERT_TRUE(waitUntil([&] { return sent(kResetPath) == before + 1 && again->responseID != responseID; }));
}

}  // namespace
