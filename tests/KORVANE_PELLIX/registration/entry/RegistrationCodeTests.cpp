#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/OTPInfo.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPHandler.h"
#include "KORVANE_PELLIX/ui/infrastructure/OtpInfoStore.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/infrastructure/identifyTimer.h"
#include "tests/KORVANE_PELLIX/registration/capture/PhotoRoadTestSupport.h"
#include "tests/KORVANE_PELLIX/support/ToastText.h"

namespace {

/// The contact entry over the start screen, as the step introduction opens it.
class ContactEntryTest : public PhotoRoadTest {
 protected:
  // Gives null if the screen does not appear, so callers assert on the result before using it.
  std::shared_ptr<InputEmailController> openContactEntry() {
    RegistrationHelper::shared()->setNavigationTitle("PHOTO ROAD");
    start->present(UIViewController::make<InputEmailController>(), /*animated=*/false);
    return waitFor<InputEmailController>();
  }
  /// The spinner covers `screen` until the reply it waits for has been handled.
  static bool spinning(UIViewController& screen) { return screen.view()->viewWithTag(1001) != nullptr; }
  bool continueEnabled(InputEmailController& contact) {
    // Pending layout runs first, so that the button is read in its settled state.
    driver().layout();
    return contact.btn_continue.lock()->isEnabled();
  }
  void clear(const std::shared_ptr<UITextField>& field) {
    driver().tap(field);
    // The size counts bytes, which is at least the number of characters, so the field ends up
    // empty. Separators put in by the field are counted as well.
    driver().backspace(int(field->text().size()));
  }
  /// The number and address typed (replacing what was there) and continue tapped; the spinner
  /// gone again.
  void send(InputEmailController& contact, const std::string& phone, const std::string& email) {
    clear(contact.phoneField.lock());
    typeInto(contact.phoneField.lock(), phone);
    clear(contact.emailField.lock());
    typeInto(contact.emailField.lock(), email);
    driver().pressReturn();
    // The count is taken before the tap. A test may send several times, and waiting for just any
    // request would be satisfied at once by an earlier one.
    const size_t before = harness.service().requests("/registrations/initialize").size();
    ASSERT_TRUE(tapButton(contact.btn_continue));
    harness.runUntil([&] { return harness.service().requests("/registrations/initialize").size() > before; });
    // The request reaching the service is not enough: its reply still has to be handled. The
    // spinner's removal marks that point, and going idle afterwards lets a screen change complete.
    harness.runUntil([&] { return !spinning(contact); });
    driver().runUntilIdle();
  }
};

// The button depends on both fields together. Each refused case breaks a single rule: 09123456 is
// one digit short beside a good address, while the bad addresses stand beside a full ten-digit
// number.
TEST_F(ContactEntryTest, ContinueNeedsNineDigitsAndAWholeAddress) {
  auto contact = openContactEntry();
  ASSERT_TRUE(contact);
  auto phone = contact->phoneField.lock();
  auto email = contact->emailField.lock();
  struct Case {
    const char* typed;
    const char* address;
    bool enabled;
  };
  const Case cases[] = {
      {"09123456", "an@example.com", false},  // eight digits
      {"091234567", "an@example.com", true},
      {"0912345678", "an@example.c", false},  // one letter after the dot
      {"0912345678", "an@example.co", true},
      {"0912345678", "an@example.ccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc", false},  // 65
      {"0912345678", "an nguyen@example.com", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " " + c.address);
    clear(phone);
    typeInto(phone, c.typed);
    clear(email);
    typeInto(email, c.address);
    driver().pressReturn();
    EXPECT_EQ(continueEnabled(*contact), c.enabled);
  }
  clear(phone);
  // Twelve digits are typed and the last 9 is lost. Input that is too long is cut, while input
  // with a wrong character is refused as a whole.
  typeInto(phone, "091234567899");
  EXPECT_EQ(phone->text(), "09123456789") << "cut to eleven";
  driver().paste("5a");
  EXPECT_EQ(phone->text(), "09123456789") << "a letter refuses the whole paste";
  clear(phone);
  driver().paste("0912");
  EXPECT_EQ(phone->text(), "0912");
}

TEST_F(ContactEntryTest, EveryStartReplyStoresTheCodeFormatAndOnlyAcceptedOnesOpenTheCodeScreen) {
  auto contact = openContactEntry();
  ASSERT_TRUE(contact);
  struct Case {
    const char* name;
    std::optional<standin::FaultAction> fault;
    std::optional<std::string> toast;
    int64_t duration;
  };
  // The toast is put together from the server's message, the localized wording and the delay, here
  // 30, so it is built from the same localized parts instead of a fixed text.
  const std::string retry = "Too early. " + localizedText("result.remaning.try.after") + " 30 " +
                            localizedText("placeholder.otp.code.expire2");
  // The accepted case has to stay last, because it leaves the contact screen that the earlier
  // cases go on using. A reply without nextOtpDelay falls back to 60 seconds, whether it was
  // accepted or refused. Code 3251 produces a toast only when it brings a delay to name.
  const Case cases[] = {
      {"3251 with a delay", standin::FaultAction::reply(3251, "Too early", JSON{{"nextOtpDelay", 30}}), retry, 30},
      {"3251 without one", standin::FaultAction::reply(3251, "Too early"), std::nullopt, 60},
      {"an unknown code", standin::FaultAction::reply(3999, "Something else"), "Something else", 60},
      {"accepted without a delay", standin::FaultAction::removeField("nextOtpDelay"), std::nullopt, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fault("/registrations/initialize", *c.fault);
    send(*contact, "912345678", kEmail);
    EXPECT_EQ(shownToastText(*contact), c.toast);
    // Without this wait, the toast of one case could still be showing when the next case checks
    // for its own.
    harness.advance(4);  // the toast goes
    const OTPInfo stored(loadOtpInfo(identifyTimer::registration));
    EXPECT_EQ(stored.duration, c.duration);
    if (std::string(c.name) != "accepted without a delay") {
      EXPECT_EQ(top<InputEmailController>(), contact);
      // A refusal overwrites the stored record as well, leaving an empty separator and the default
      // length of 9.
      EXPECT_EQ(stored.separator, "");
      EXPECT_EQ(stored.leng, 9) << "no format in the reply";
      continue;
    }
    EXPECT_TRUE(top<RegisterOTPController>());
    EXPECT_EQ(stored.separator, "-");
    // The length includes the separator: a code such as 123-456 has six digits and seven
    // characters.
    EXPECT_EQ(stored.leng, 7);
    EXPECT_FALSE(stored.requestID.empty());
  }
  // The contact form typed 912345678, and the service still received the full international
  // number.
  EXPECT_EQ(harness.service().last("/registrations/initialize")->parsedBody["msisdn"], kMsisdn)
      << "nine digits typed without the 0 give the same number";
}

/// The code screen of a started registration.
class CodeScreenTest : public ContactEntryTest {
 protected:
  // Goes the whole way through the contact screen, so the format and identifier are stored as in
  // real use. Null means that one of the two screens did not appear.
  std::shared_ptr<RegisterOTPController> openCodeScreen() {
    auto contact = openContactEntry();
    if (!contact) return nullptr;
    send(*contact, kPhone, kEmail);
    auto code = waitFor<RegisterOTPController>();
    if (code) harness.advance(0.3);
    return code;
  }
  // Seconds left on the registration countdown, read from the store instead of from the label on
  // the screen.
  int64_t countdown() {
    return OTPHandler::shared()->getDurationFromStore(identifyTimer::registration, false, std::nullopt);
  }
  void enter(RegisterOTPController& code, const std::string& digits) {
    auto field = code.txt_otp.lock();
    driver().tap(field);
    driver().backspace(int(field->text().size()));
    driver().type(digits);
    driver().pressReturn();
  }
  void verify(RegisterOTPController& code) {
    // Counts first for the same reason as send(): tests verify repeatedly, and only a new request
    // may end the wait.
    const size_t before = harness.service().requests("/registrations/verify").size();
    ASSERT_TRUE(tapButton(code.btn_continue));
    harness.runUntil([&] { return harness.service().requests("/registrations/verify").size() > before; });
    harness.runUntil([&] { return !spinning(code); });
    driver().runUntilIdle();
  }
};

// Walks one screen through two refusals and a success. A wrong code leaves the screen in place, so
// the next attempt needs no new start.
TEST_F(CodeScreenTest, WrongCodesTellTheTriesLeftAndAnAcceptedOneKeepsItsIdentifier) {
  auto code = openCodeScreen();
  ASSERT_TRUE(code);
  harness.advance(4);  // the code-sent toast goes
  enter(*code, "12");
  EXPECT_EQ(code->txt_otp.lock()->text(), "12");
  EXPECT_FALSE(code->btn_continue.lock()->isEnabled()) << "two of seven";
  enter(*code, "1234567");
  // The seven places of the format are six digits and a dash, so the typed 7 finds no room.
  EXPECT_EQ(code->txt_otp.lock()->text(), "123-456") << "no seventh digit";
  EXPECT_TRUE(code->btn_continue.lock()->isEnabled());
  fault("/registrations/verify", standin::FaultAction::reply(1004, "Wrong code", JSON{{"remainingCounter", 2}}));
  verify(*code);
  EXPECT_EQ(shownToastText(*code), remainingAttemptsText("Wrong code", 2));
  harness.advance(4);
  fault("/registrations/verify", standin::FaultAction::reply(1004, "Wrong code", JSON{{"remainingCounter", 0}}));
  verify(*code);
  EXPECT_EQ(shownToastText(*code), std::nullopt) << "none left: nothing said";
  EXPECT_EQ(top<RegisterOTPController>(), code);

  // A marker value is set beforehand. The accepted reply lacks its responseID, and the marker
  // surviving shows that a missing identifier does not wipe the one already held.
  RegistrationHelper::shared()->setRequestVerifiID("earlier");
  fault("/registrations/verify", standin::FaultAction::removeField("responseID"));
  enter(*code, digitsOf(sentCode()));
  verify(*code);
  EXPECT_TRUE(top<CaptureGuideController>()) << "on to the guide all the same";
  EXPECT_EQ(RegistrationHelper::shared()->requestVerifiID(), "earlier");
  EXPECT_EQ(harness.service().last("/registrations/verify")->parsedBody["requestID"],
            OTPInfo(loadOtpInfo(identifyTimer::registration)).requestID);
}

TEST_F(CodeScreenTest, AResendRestartsTheCountdownWithItsDelayAndKeepsTheFormat) {
  auto code = openCodeScreen();
  ASSERT_TRUE(code);
  // Copied before the resend, because the reply replaces the identifier on the screen and in the
  // store. The resend request itself must still carry the old one.
  const std::string firstID = code->responseID;
  // Two seconds are added to the delay when the countdown starts, so a delay of 60 would run for
  // 62 and be over at 63.
  harness.advance(63);
  driver().runUntilIdle();
  ASSERT_TRUE(code->btn_resend.lock()->isEnabled()) << "the countdown is over";
  fault("/registrations/reSendOTP", standin::FaultAction::setField("nextOtpDelay", 120));
  ASSERT_TRUE(driver().tap(code->btn_resend.lock()));
  harness.runUntil([&] { return !harness.service().requests("/registrations/reSendOTP").empty(); });
  // The result of this wait is not asserted; if the identifier stays the same, the comparison
  // below reports it.
  harness.runUntil([&] { return code->responseID != firstID; }, 2);
  driver().runUntilIdle();
  EXPECT_EQ(harness.service().last("/registrations/reSendOTP")->parsedBody["requestID"], firstID);
  EXPECT_NE(code->responseID, firstID);
  EXPECT_EQ(OTPInfo(loadOtpInfo(identifyTimer::registration)).requestID, code->responseID);
  EXPECT_EQ(OTPInfo(loadOtpInfo(identifyTimer::registration)).duration, 120);
  // The new delay of 120 starts at 122. A second may have passed by the time it is read, hence the
  // range.
  EXPECT_GE(countdown(), 121);
  EXPECT_LE(countdown(), 122);
  harness.advance(4);  // the code-sent toast goes
  enter(*code, digitsOf(sentCode()));
  EXPECT_EQ(code->txt_otp.lock()->text(), sentCode()) << "the field keeps its format";
  verify(*code);
  EXPECT_TRUE(top<CaptureGuideController>()) << "the new code under the new identifier";
}

// Opens the code screen directly, with no start reply behind it. The screen must cope with an
// empty store: the field takes nine plain characters, and the request goes out with an empty
// identifier instead of being held back.
TEST_F(CodeScreenTest, WithoutAStoredFormatTheCodeGoesWithAnEmptyIdentifier) {
  start->present(UIViewController::make<InputEmailController>(), /*animated=*/false);
  auto contact = waitFor<InputEmailController>();
  ASSERT_TRUE(contact);
  auto code = UIViewController::make<RegisterOTPController>();
  // The callback holds the screen weakly, so a presentation that outlives the screen neither keeps
  // it alive nor calls into it. The format is loaded only once the screen is up.
  presentOverFullScreen(*contact, code, [weak = std::weak_ptr<RegisterOTPController>(code)] {
    if (auto shown = weak.lock()) shown->loadOTPFormatOnMain();
  });
  driver().runUntilIdle();
  EXPECT_EQ(code->responseID, "");
  EXPECT_GE(countdown(), 1);
  EXPECT_LE(countdown(), 2) << "a countdown of 0 + 2 seconds";
  enter(*code, "123456789");
  EXPECT_EQ(code->txt_otp.lock()->text(), "123456789") << "no format: nine characters";
  verify(*code);
  auto sent = harness.service().last("/registrations/verify");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->parsedBody["requestID"], "");
}

}  // namespace
