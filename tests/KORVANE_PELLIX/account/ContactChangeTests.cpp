/*
 * Takes the email and phone number changes through their two steps. Email step 1 opens from a
 * credential's detail screen and checks the address; step 2 requests the codes, keeps the
 * `responseID` of the reply and confirms with one code from the old address and one from the new.
 * The request and its confirmation use the same path, so the tests count calls to it and must
 * include refused and repeated ones. The phone steps send nothing, so their tests cover the input
 * rules and the code format taken over from a running countdown.
 */
#include "KORVANE_PELLIX/account/EmailStep1.h"
#include "KORVANE_PELLIX/account/EmailStep2.h"
#include "KORVANE_PELLIX/account/PhoneStep1.h"
#include "KORVANE_PELLIX/account/PhoneStep2.h"
#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/credentials/screens/CertificateInfo.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPHandler.h"
#include "KORVANE_PELLIX/ui/infrastructure/OtpInfoStore.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "service/Database.h"
#include "service/routes/Approvals.h"
#include "tests/KORVANE_PELLIX/account/AccountTestSupport.h"
#include "tests/KORVANE_PELLIX/applock/SignOffTestSupport.h"

namespace {

using standin::FaultAction;

// The two addresses must differ, because step 1 refuses the current one. `kCurrent` also returns
// in capitals as an address that counts as new.
constexpr char kCurrent[] = "owner@example.vn";
constexpr char kFresh[] = "new.owner@example.vn";

/// A credential whose address is `kCurrent`, its detail screen open as the owner reaches the
/// change from it.
class EmailChangeTest : public AccountTest {
 protected:
  void SetUp() override {
    // Has to run first: the credential below belongs to `seed.username`, and `open` needs the
    // opener that the base class shows.
    AccountTest::SetUp();
    standin::CredentialSeed spec;
    spec.owner = seed.username;
    spec.email = kCurrent;
    id = standin::seedCredential(harness.service(), spec);
    detail = UIViewController::make<CertificateInfo>();
    detail->credentialID = id;
    detail->kakChanged = true;
    open(detail);
    // Rows in the first section show that the credential has been read. `openStep1` taps a label
    // on this screen, so it must not run earlier.
    ASSERT_TRUE(waitUntil([&] { return !detail->dataSource[0].empty(); }));
  }

  // Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. The
  // result is null when step 1 did not open, and callers check for that.
  std::shared_ptr<EmailStep1> openStep1() {
    EXPECT_TRUE(harness.driver().tapText(localizedText("label.certificate.manage_change_email")));
    harness.driver().runUntilIdle();
    return presentedBy<EmailStep1>(*detail);
  }

  // Replaces the text, where `typeInto` would add to it. The table of addresses and the repeated
  // codes rely on this.
  void retype(const std::string& identifier, const std::string& text) {
    auto field = std::dynamic_pointer_cast<UITextField>(harness.driver().findIdentifier(identifier));
    ASSERT_TRUE(field && harness.driver().tap(field)) << identifier;
    field->setText(std::string());  // as the clear button would
    ASSERT_TRUE(harness.driver().type(text));
  }

  /// Step 1 with `address`, continue, and step 2 once its request has been answered.
  std::shared_ptr<EmailStep2> openStep2(const std::string& address, size_t requestsAfter) {
    // After step 2 has been dismissed, step 1 is still open and is used again. It is opened from
    // the detail screen only when it is not there.
    auto step1 = presentedBy<EmailStep1>(*detail);
    if (!step1) step1 = openStep1();
    EXPECT_TRUE(step1);
    if (!step1) return nullptr;
    retype("txt_new_email", address);
    harness.driver().pressReturn();
    EXPECT_TRUE(tapIdentifier("btn_continue_inden"));
    // `requestsAfter` is the total for the whole test, not the number this call adds. It is 1 for
    // a first visit and 2 when the first request is refused and repeated. For a resumed visit it
    // stays at 1, so the wait ends at once.
    EXPECT_TRUE(waitUntil([&] { return sent("/credentials/changeEmail") >= requestsAfter; }));
    harness.driver().runUntil([&] {
      auto top = harness.driver().topViewController();
      return top && !top->view()->viewWithTag(kSpinnerOverlayTag);
    });
    harness.driver().runUntilIdle();
    auto step2 = presentedBy<EmailStep2>(*step1);
    // The reply is handled on the main queue once more: its format shows when it has been.
    if (step2) harness.runUntil([&] { return !step2->responseID.empty() || toastOn(*step2).has_value(); });
    harness.driver().runUntilIdle();
    return step2;
  }

  // Takes the newest message, so at least one must have been sent to `address`. The code comes
  // back with its dash.
  std::string codeFor(const std::string& address) { return harness.service().outbox(address).back().code; }

  // Reads the service's database directly, so the result shows what was really stored and not what
  // the screen displays.
  std::string storedAddress() {
    auto rows = harness.service().database().query("SELECT info FROM credentials WHERE cid = ?", {id});
    return JSON::parse(standin::textOf(rows[0][0]).value_or("{}"))["authorizationEmail"];
  }

  /// Both codes typed as a person reads them from the messages, without the separator.
  void typeCodes(const std::string& old, const std::string& fresh) {
    auto bare = [](std::string code) {
      std::erase(code, '-');
      return code;
    };
    retype("otpOldEmail", bare(old));
    retype("otpNewEmail", bare(fresh));
    harness.driver().pressReturn();
  }

  // Looks for step 2's button. Step 1 has its own identifier, `btn_continue_inden`, so step 2 must
  // be open when this is called.
  bool continueEnabled() {
    return std::dynamic_pointer_cast<UIButton>(harness.driver().findIdentifier("btn_continue"))->isEnabled();
  }

  // Set in `SetUp`; `storedAddress` uses it to find the row.
  int64_t id = 0;
  // The root of the flow: step 1 is presented on it, and the flow is closed once it presents
  // nothing.
  std::shared_ptr<CertificateInfo> detail;
};

TEST_F(EmailChangeTest, TheNewAddressNeedsItsFormAndMustDifferExactly) {
  auto step1 = openStep1();
  ASSERT_TRUE(step1);
  EXPECT_EQ(step1->newEmail, kCurrent);
  auto button = step1->btn_continue_inden.lock();
  // The last part of the domain takes 2 to 64 characters: "v" fails, "vn" and 64 letters pass, 65
  // fail. A leading space is not trimmed away, and an underscore in the domain is refused.
  const std::pair<std::string, bool> cases[] = {
      {"new@example.v", false},
      {"new@example.vn", true},
      {"new@example." + std::string(64, 'a'), true},
      {"new@example." + std::string(65, 'a'), false},
      {" new@example.vn", false},
      {"new@exa_mple.vn", false},
  };
  for (const auto& [text, valid] : cases) {
    retype("txt_new_email", text);
    EXPECT_EQ(button->isEnabled(), valid) << text;
  }
  // The current address has a valid form, so the button is enabled and the comparison happens on
  // the tap. It ends in a toast, without step 2 and without a request.
  retype("txt_new_email", kCurrent);
  harness.driver().pressReturn();
  ASSERT_TRUE(tapIdentifier("btn_continue_inden")) << harness.driver().dumpViews();
  EXPECT_EQ(toastOn(*step1), localizedText("error_same_email"));
  EXPECT_FALSE(step1->presentedViewController());
  EXPECT_EQ(sent("/credentials/changeEmail"), 0u);

  // Another letter case is another address.
  auto step2 = openStep2("OWNER@example.vn", 1);
  ASSERT_TRUE(step2);
  EXPECT_EQ(step2->newEmail, "OWNER@example.vn");
}

TEST_F(EmailChangeTest, BothCodesChangeTheAddressAndTheOutcomeClosesTheFlow) {
  auto step2 = openStep2(kFresh, 1);
  ASSERT_TRUE(step2) << harness.driver().dumpControllers();
  auto old = step2->otpOldEmail.lock();
  // The length counts the separator: 3 + 1 + 3 = 7.
  EXPECT_EQ(old->leng, 7) << "XXX-XXX";
  EXPECT_EQ(old->separator, "-");
  EXPECT_FALSE(step2->responseID.empty());

  const std::string oldCode = codeFor(kCurrent);
  const std::string freshCode = codeFor(kFresh);
  retype("otpOldEmail", "12a");
  EXPECT_EQ(old->text(), "12") << "letters are refused";
  // Leaves out index 3, the dash, by joining the first three characters to those from index 4 on.
  // Six characters are typed and the field must show all seven.
  retype("otpOldEmail",
         std::string(oldCode.begin(), oldCode.begin() + 3) + std::string(oldCode.begin() + 4, oldCode.end()));
  EXPECT_EQ(old->text(), oldCode) << "the separator goes back in its place";
  EXPECT_FALSE(continueEnabled()) << "the other code is missing";
  typeCodes(oldCode, freshCode);
  EXPECT_TRUE(continueEnabled());

  // The detail screen has already read the credential, so just a read beyond this count proves the
  // refresh.
  const size_t reads = sent("/credentials/info");
  ASSERT_TRUE(tapIdentifier("btn_continue"));
  ASSERT_TRUE(waitUntil([&] { return presentedBy<ResultController>(*step2) != nullptr; }))
      << harness.driver().dumpControllers();
  EXPECT_EQ(storedAddress(), kFresh);
  auto body = harness.service().requests("/credentials/changeEmail").back().parsedBody;
  EXPECT_EQ(body["requestType"], "confirm");
  // Ties the confirmation to the request that issued the codes.
  EXPECT_EQ(body["requestID"], step2->responseID);
  harness.advance(4);
  // A detail screen that presents nothing means that the outcome and both steps have gone, not
  // just the topmost screen.
  ASSERT_TRUE(waitUntil([&] { return !detail->presentedViewController(); })) << harness.driver().dumpControllers();
  EXPECT_TRUE(waitUntil([&] { return sent("/credentials/info") > reads; })) << "the credential is read again";
}

TEST_F(EmailChangeTest, WrongCodesReportTheAttemptsFromOneAndResetsEndTheActivation) {
  auto step2 = openStep2(kFresh, 1);
  ASSERT_TRUE(step2);
  harness.advance(4);  // the code-sent toast goes
  typeCodes("000-000", "000-000");
  ASSERT_TRUE(tapIdentifier("btn_continue"));
  ASSERT_TRUE(waitUntil([&] { return toastOn(*step2).has_value(); }));
  EXPECT_EQ(toastOn(*step2).value_or("none"), remainingAttemptsText("The code is not correct", 2));
  harness.advance(4);

  // Unlike the password change, which still shows the service's words at a counter of 0, this
  // expects no toast. It is the third request: one when step 2 opened, one with the wrong codes
  // and this one.
  fault("/credentials/changeEmail", FaultAction::reply(1004, "The code is not correct", {{"remainingCounter", 0}}));
  ASSERT_TRUE(tapIdentifier("btn_continue"));
  // Sent is not yet handled: the reply ends the screen's spinner, and only then can it be tapped again.
  ASSERT_TRUE(waitUntil(
      [&] { return sent("/credentials/changeEmail") == 3 && !step2->view()->viewWithTag(kSpinnerOverlayTag); }));
  // Gives a toast time to appear, so that its absence means something.
  harness.advance(1);
  EXPECT_FALSE(toastOn(*step2).has_value()) << "no attempts left: nothing to count: " << toastOn(*step2).value_or("");
  EXPECT_EQ(storedAddress(), kCurrent);

  fault("/credentials/changeEmail", FaultAction::reply(3211, "The device was reset"));
  ASSERT_TRUE(tapIdentifier("btn_continue"));
  // The reset is recognised by the stored activation flag, not by a message on the screen.
  ASSERT_TRUE(waitUntil([&] { return !UserDefaults::standard().boolValue("deviceActivated"); }));
}

TEST_F(EmailChangeTest, ARefusedSessionIsRenewedSilentlyWithoutALockAndResumedByThePinLock) {
  fault("/credentials/changeEmail", FaultAction::reply(3208, "Session refused"));
  // Two requests are expected before any code is typed: the refused one and its repeat after the
  // silent renewal.
  auto step2 = openStep2(kFresh, 2);
  ASSERT_TRUE(step2);
  // The second request alone is not enough. A filled `responseID` shows that it was answered, and
  // the codes can be read after that.
  ASSERT_TRUE(waitUntil([&] { return sent("/credentials/changeEmail") == 2 && !step2->responseID.empty(); }));
  EXPECT_EQ(step2->presentedViewController(), nullptr) << "no screen for a renewal";
  EXPECT_EQ(step2->otpOldEmail.lock()->leng, 7);

  // Set after the silent renewal has been checked, so that one test sees both behaviours. From
  // here on, a refused session brings up the PIN screen.
  UserDefaults::standard().set("PIN", "checkLocked");
  typeCodes(codeFor(kCurrent), codeFor(kFresh));
  // Queued once step 2 has its reply, so that it hits the confirmation and not the request for
  // codes.
  fault("/credentials/changeEmail", FaultAction::reply(3209, "Session refused"));
  ASSERT_TRUE(tapIdentifier("btn_continue"));
  ASSERT_TRUE(waitUntil([&] { return presentedBy<PinSercurity>(*step2) != nullptr; }))
      << harness.driver().dumpControllers();
  EXPECT_EQ(presentedBy<PinSercurity>(*step2)->typeSercurity, "change_email_step_2");
  enterDigits(harness, kPin);
  ASSERT_TRUE(waitUntil([&] { return presentedBy<ResultController>(*step2) != nullptr; }))
      << harness.driver().dumpControllers();
  // Nothing is typed again after unlocking, so the stored address shows that the interrupted
  // confirmation was repeated with its codes.
  EXPECT_EQ(storedAddress(), kFresh) << "the same codes, sent again";
}

TEST_F(EmailChangeTest, AVisitWithinTheDelayResumesOnlyTheSameChange) {
  auto step2 = openStep2(kFresh, 1);
  ASSERT_TRUE(step2);
  const std::string pending = step2->responseID;
  step2->dismiss(false);
  harness.driver().runUntilIdle();
  // Ten seconds leave the countdown running, which the disabled resend button confirms further
  // down.
  harness.advance(10);

  // The total stays at 1 because the pending request is taken up again: same `responseID`, same
  // code format, no new message.
  step2 = openStep2(kFresh, 1);
  ASSERT_TRUE(step2);
  EXPECT_EQ(sent("/credentials/changeEmail"), 1u) << "the same change: nothing sent";
  EXPECT_EQ(step2->responseID, pending) << loadOtpInfo(identifyTimer::changeEmail).dump();
  EXPECT_EQ(step2->otpNewEmail.lock()->leng, 7);
  EXPECT_FALSE(step2->btn_resend.lock()->isEnabled());
  step2->dismiss(false);
  harness.driver().runUntilIdle();

  // The countdown belongs to the earlier address, so a different one gets its own request and its
  // own `responseID`.
  step2 = openStep2("other@example.vn", 2);
  ASSERT_TRUE(step2);
  EXPECT_EQ(sent("/credentials/changeEmail"), 2u) << "another address: its own request";
  EXPECT_NE(step2->responseID, pending);
}

// Seeds no credential: the phone screens open straight from the plain opener.
class PhoneChangeTest : public AccountTest {};

TEST_F(PhoneChangeTest, SixCharactersGoOnAndStepTwoTakesDigitsAndSendsNothing) {
  auto step1 = open(UIViewController::make<PhoneStep1>());
  step1->credentialID = 7;
  // Five characters leave the button disabled, and the letter "a" as the sixth enables it. The
  // length counts here, not whether the text is a number.
  typeInto("txt_newPhone", "09123");
  auto button = step1->btn_continue.lock();
  EXPECT_FALSE(button->isEnabled());
  ASSERT_TRUE(harness.driver().type("a"));
  EXPECT_TRUE(button->isEnabled()) << "any six characters";
  ASSERT_TRUE(tapIdentifier("btn_continue"));
  auto step2 = presentedBy<PhoneStep2>(*step1);
  ASSERT_TRUE(step2);
  EXPECT_EQ(step2->phoneNum, "09123a");
  EXPECT_EQ(step2->credentialID, 7);
  EXPECT_EQ(step2->txt_oldPhone.lock()->leng, 0) << "no countdown runs: no format";

  // Letters are dropped and no separator is put in, because no format is set: "12ab34" becomes
  // "1234".
  typeInto("txt_oldPhone", "12ab34");
  EXPECT_EQ(step2->txt_oldPhone.lock()->text(), "1234");
  // Counts requests on all paths, so a send would be noticed wherever it went.
  const size_t before = harness.service().requests().size();
  // Both buttons may be disabled here; their actions still run as the interface file binds them.
  ASSERT_TRUE(harness.driver().fireAction(step2, "PhoneStep2", "clicked_resend:", step2->btn_resend.lock().get()));
  ASSERT_TRUE(harness.driver().fireAction(step2, "PhoneStep2", "clicked_continue:", step2->btn_continue.lock().get()));
  harness.driver().runUntilIdle();
  EXPECT_EQ(harness.service().requests().size(), before) << "neither resend nor continue sends";
  EXPECT_EQ(presentedBy<UIViewController>(*step2), nullptr);
}

TEST_F(PhoneChangeTest, ARunningCountdownIsResumedWithItsFormat) {
  // Stored before step 2 opens, which takes its format from here: 3 characters, the dash and 3
  // more, 7 in all.
  storeOtpInfo(JSON{{"duration", 60},
                    {"separator", "-"},
                    {"lengLeft", 3},
                    {"lengRight", 3},
                    {"leng", 7},
                    {"isEmptyFormat", false},
                    {"requestID", "r-1"}},
               identifyTimer::changePhone);
  auto step1 = open(UIViewController::make<PhoneStep1>());
  // Stands in for a screen's resend button, so that the countdown can be started before step 2
  // exists.
  auto probe = UIView::make<UIReloadButton>();
  OTPHandler::shared()->startCountdownWithDuration(40, identifyTimer::changePhone, probe, std::nullopt, false,
                                                   std::nullopt);
  typeInto("txt_newPhone", "0912345678");
  ASSERT_TRUE(tapIdentifier("btn_continue"));
  auto step2 = presentedBy<PhoneStep2>(*step1);
  ASSERT_TRUE(step2);
  harness.driver().runUntilIdle();
  EXPECT_EQ(step2->txt_oldPhone.lock()->leng, 7);
  EXPECT_EQ(step2->txt_newPhone.lock()->separator, "-");
  // The dash goes in after the three characters given by `lengLeft`, so "123456" reads "123-456".
  typeInto("txt_oldPhone", "123456");
  EXPECT_EQ(step2->txt_oldPhone.lock()->text(), "123-456");
}

}  // namespace
