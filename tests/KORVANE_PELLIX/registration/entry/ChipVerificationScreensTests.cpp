/*
 * Tests the screens of the chip road one at a time, presenting each over the start screen with the
 * shared session state set by hand instead of walking there. The fixture's helpers set the lookup
 * result, purpose, address or token before the screen shows, and tests then tap, type or call a
 * handler directly where the control would be disabled or hidden. Replies of the service are
 * scripted as faults per path, and request counts taken beforehand tell a new request from earlier
 * ones. Session objects and user defaults outlive a screen, so loops set them again for each case
 * and dismiss the screen before the next.
 */
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/ui/styled/CertificateCells.h"
#include "KORVANE_PELLIX/ui/widgets/SignatureView.h"
#include "tests/KORVANE_PELLIX/registration/entry/ChipRegistrationTestSupport.h"

namespace {

using standin::FaultAction;

/// The mobile number the identity service was last asked about, or nothing.
std::optional<std::string> lastLookedUpMobile(VerikoBackend& backend) {
  // Each match overwrites the one before, so the latest call wins. Lookups with an empty mobile
  // argument are skipped, and the size is checked before the third argument is read.
  std::optional<std::string> mobile;
  for (const auto& call : backend.calls())
    if (call.name == "getIdentity" && call.arguments.size() > 2 && !call.arguments[2].empty())
      mobile = call.arguments[2];
  return mobile;
}

// Counts over the whole call list, which keeps earlier cases' calls; a caller takes the count
// before acting and compares afterwards.
size_t callsNamed(VerikoBackend& backend, const std::string& name) {
  size_t count = 0;
  for (const auto& call : backend.calls()) count += call.name == name;
  return count;
}

// Puts single screens on display in a chosen session state. The state lives in shared objects, so
// a test that presents several screens sets it for each one and calls dismissAll between them.
class ChipVerificationScreenTest : public ChipRegistrationTest {
 protected:
  // A missing value for known stands for a lookup that has not answered, which the screens treat
  // differently from false.
  std::shared_ptr<PhoneOTPController> phoneStep(std::optional<bool> known, Purpose purpose = Purpose::AMEND) {
    Navexv2::shared()->setIsExistCard(known);
    auto step = UIViewController::make<PhoneOTPController>();
    step->purpose = purpose;
    return present(step);
  }
  // The address on record goes into currentEmail before the screen shows, so the first different
  // address typed pushes it into previousEmail.
  std::shared_ptr<EmailOTPController> emailStep(std::optional<bool> known, Purpose purpose,
                                                const std::string& onRecord = "") {
    Navexv2::shared()->setIsExistCard(known);
    auto step = UIViewController::make<EmailOTPController>();
    step->purpose = purpose;
    step->currentEmail = onRecord;
    return present(step);
  }
  /// The confirmation form of the demo card for a new identity whose session holds a token.
  std::shared_ptr<ConfirmViewController> cardForm(bool isExistUser = false, const std::string& token = "token") {
    Navexv2::shared()->setIsExistCard(false);
    Navexv2::shared()->setPhone(kMsisdn);
    // An empty token is stored as no token at all, which lets a test build a form whose evidence
    // is missing.
    IdentityCreate::shared()->setJwt(token.empty() ? std::nullopt : std::optional<std::string>(token));
    auto form = UIViewController::make<ConfirmViewController>();
    form->result = chipOf(false).contents;
    form->isExistUser = isExistUser;
    return present(form);
  }
  // Waits until the start screen presents nothing, otherwise the next case could find the old
  // screen on top and take it for its own.
  void dismissAll() {
    start->dismiss(false);
    harness.runUntil([&] { return !start->presentedViewController(); });
    driver().runUntilIdle();
  }
};

// Covers how a typed number is normalised before the lookup, and separately what the field accepts
// while typing.
TEST_F(ChipVerificationScreenTest, ThePhoneStepSendsTheLastNineDigitsAndRefusesWhatIsNoDigit) {
  // The first three all end in 912345678 and are asked as 84912345678, so a leading 0 or 84 makes
  // no difference. The fourth has only eight digits and must not be asked at all.
  const std::pair<std::string, std::optional<std::string>> numbers[] = {
      {"912345678", "84912345678"},
      {"0912345678", "84912345678"},
      {"84912345678", "84912345678"},
      {"91234567", std::nullopt},
  };
  for (const auto& [typed, asked] : numbers) {
    SCOPED_TRACE(typed);
    const size_t lookups = callsNamed(*backend, "getIdentity");
    auto step = phoneStep(false);
    // Typed, and send tapped while the field is still being edited.
    ASSERT_TRUE(driver().tap(step->inputTextField.lock()));
    driver().type(typed);
    ASSERT_TRUE(driver().tap(step->buttonSendOTP.lock()));
    // The wait is bounded because the short number never raises the count; that case simply runs
    // out the time before the count is compared.
    harness.runUntil([&] { return callsNamed(*backend, "getIdentity") > lookups; }, 2);
    driver().runUntilIdle();
    if (asked) {
      EXPECT_EQ(lastLookedUpMobile(*backend), asked);
    } else {
      EXPECT_EQ(callsNamed(*backend, "getIdentity"), lookups) << "a short number is not sent";
      EXPECT_EQ(shownToastText(*step), localizedText("register.navex.v2.phone.invalid"));
    }
    dismissAll();
  }
  auto step = phoneStep(false);
  // Dropping the letter, the plus sign and the blank from the eight characters leaves 0, 9, 1, 2
  // and 3.
  ASSERT_TRUE(fill(step->inputTextField, "09a1+2 3"));
  EXPECT_EQ(step->inputTextField.lock()->text(), "09123") << "only digits go in";
  // The new digits are appended to the five already there. Six of the twelve fit, 456789, and the
  // rest are dropped at eleven.
  ASSERT_TRUE(fill(step->inputTextField, "456789012345"));
  EXPECT_EQ(step->inputTextField.lock()->text(), "09123456789") << "at most eleven";
}

// Follows the label tick by tick, then checks that both ways of ending a countdown, running out
// and leaving the screen, put the interval back to sixty.
TEST_F(ChipVerificationScreenTest, ThePhoneCountdownRunsSixtyToZeroStopsAndStartsAgainFromSixty) {
  auto step = phoneStep(false);
  ASSERT_TRUE(fill(step->inputTextField, kNewPhone));
  ASSERT_TRUE(tapSend(step->buttonSendOTP));
  ASSERT_TRUE(harness.runUntil([&] { return step->isCountingDown(); })) << driver().dumpControllers();
  driver().runUntilIdle();
  auto send = step->buttonSendOTP.lock();
  EXPECT_FALSE(send->isEnabled());
  EXPECT_FALSE(step->inputTextField.lock()->isEnabled());
  EXPECT_TRUE(step->otpTextField.lock()->isEnabled());
  EXPECT_EQ(send->numberDelay->text(), "60");
  EXPECT_EQ(IdentityCreate::shared()->remainingCounter(), 5);
  // Sixty ticks bring the label from 60 to 0 with the countdown still running; it takes a
  // sixty-first to end it and free the send button.
  for (int second = 59; second >= 0; --second) {
    harness.advance(1.0);
    ASSERT_EQ(send->numberDelay->text(), std::to_string(second));
  }
  EXPECT_TRUE(step->isCountingDown()) << "the label reads 0 until the next tick";
  harness.advance(1.0);
  EXPECT_FALSE(step->isCountingDown());
  EXPECT_TRUE(send->isEnabled());
  EXPECT_TRUE(send->numberDelay->isHidden());
  EXPECT_EQ(step->timeInterval, 60);
  EXPECT_TRUE(step->inputTextField.lock()->isEnabled()) << "a new identity may change the number again";

  // A resend counts down again; leaving midway sets the next countdown back to sixty.
  ASSERT_TRUE(tapSend(step->buttonSendOTP));
  ASSERT_TRUE(harness.runUntil([&] { return step->isCountingDown(); }));
  // Five ticks from sixty leave 55, a value that shows whether leaving the screen really resets
  // the interval.
  harness.advance(5.0);
  EXPECT_EQ(step->timeInterval, 55);
  // The test's own pointer keeps the step alive after it leaves the screen, so its reset state can
  // still be read.
  dismissAll();
  EXPECT_EQ(step->timeInterval, 60);
  EXPECT_FALSE(step->isCountingDown());
}

// Both cases must leave the identity service untouched whichever button is used.
TEST_F(ChipVerificationScreenTest, WithoutALookupOrWhenAuthorisingAKnownPhoneNothingIsSent) {
  struct Case {
    const char* name;
    std::optional<bool> known;
    Purpose purpose;
  };
  const Case cases[] = {{"lookup unknown", std::nullopt, Purpose::AMEND},
                        {"known identity authorising", true, Purpose::AUTHORIZE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counts calls of every name, not just lookups, so a code sent or checked by any route would
    // show up.
    const size_t before = backend->calls().size();
    auto step = phoneStep(c.known, c.purpose);
    ASSERT_TRUE(fill(step->inputTextField, kNewPhone));
    // The result of the tap is not asserted, because what matters is that no call follows, whether
    // or not the button takes it.
    driver().tap(step->buttonSendOTP.lock());
    step->otpTextField.lock()->setText("123456");
    // The handler is called directly with a code already in the field, so the refusal is tested in
    // the handler itself and does not rest on the button being disabled.
    step->tapContinue(*step->buttonContinue.lock());
    harness.advance(1.0);
    EXPECT_EQ(backend->calls().size(), before);
    EXPECT_FALSE(step->isCountingDown());
    EXPECT_EQ(top<PhoneOTPController>(), step) << "nothing leads on";
    dismissAll();
  }
}

TEST_F(ChipVerificationScreenTest, TheEmailStepRemembersTheAddressOnRecordAndTheOneBefore) {
  // A new identity whose phone was verified: its subject and the phone code's token.
  auto subject = backend->createSubject(kMsisdn, "").value();
  auto phone = backend->createProcess(subject, ProcessType::MOBILE_AUTHENTICATION, Purpose::CREATE, "", kMsisdn, "");
  ASSERT_TRUE(phone.isSuccess());
  auto verified = backend->verifyOtp(backend->lastCode(kMsisdn).value_or(""), subject, phone.value());
  ASSERT_TRUE(verified.isSuccess());
  // The creation session needs this subject and token before the e-mail step can send its code
  // near the end of the test.
  IdentityCreate::shared()->setSubjectCreate(subject);
  IdentityCreate::shared()->setJwt(verified.value().perform_result.final_result.claim_sources.JWT);
  auto step = emailStep(false, Purpose::AMEND, "record@example.com");
  auto code = step->otpTextField.lock();
  auto send = step->buttonSendOTP.lock();
  // Text that is no address leaves both the send button and the code field closed.
  ASSERT_TRUE(fill(step->inputTextField, "not an address"));
  EXPECT_FALSE(send->isEnabled());
  EXPECT_FALSE(code->isEnabled());
  // fill appends to what is in the field, so the field is emptied before each new address.
  step->inputTextField.lock()->setText("");
  ASSERT_TRUE(fill(step->inputTextField, "other@example.com"));
  EXPECT_EQ(step->currentEmail, "other@example.com");
  EXPECT_EQ(step->previousEmail, "record@example.com");
  EXPECT_TRUE(send->isEnabled());
  EXPECT_FALSE(code->isEnabled());

  // Turned off by hand so that the next check can tell whether typing the earlier address turns it
  // on again.
  send->setEnabled(false);
  step->inputTextField.lock()->setText("");
  ASSERT_TRUE(fill(step->inputTextField, "record@example.com"));
  EXPECT_TRUE(code->isEnabled()) << "the one typed before opens the code field";
  EXPECT_FALSE(send->isEnabled()) << "but not the send button";

  step->inputTextField.lock()->setText("");
  ASSERT_TRUE(fill(step->inputTextField, "other@example.com"));
  EXPECT_TRUE(send->isEnabled()) << "the current one opens both";
  EXPECT_TRUE(code->isEnabled());

  // While a code counts down, a third address is only remembered.
  ASSERT_TRUE(tapSend(step->buttonSendOTP));
  ASSERT_TRUE(harness.runUntil([&] { return step->isCountingDown(); })) << driver().dumpControllers();
  auto field = step->inputTextField.lock();
  // The field is locked during a countdown, so the text is set and the end of editing reported by
  // hand, as if an edit had still come through.
  field->setText("third@example.com");
  step->textFieldDidEndEditing(*field);
  EXPECT_EQ(step->currentEmail, "third@example.com");
  EXPECT_FALSE(send->isEnabled());
  EXPECT_FALSE(field->isEnabled());
}

// Switches between changing and keeping the address, then continues with the kept one.
TEST_F(ChipVerificationScreenTest, KeepingTheAddressTakesANewIdentityToTheChipWithoutACode) {
  auto step = emailStep(false, Purpose::ADJUST, "record@example.com");
  EXPECT_EQ(step->inputTextField.lock()->text(), "record@example.com");
  EXPECT_FALSE(step->inputTextField.lock()->isEnabled());
  EXPECT_FALSE(step->buttonSendOTP.lock()->isEnabled());
  // Choosing to change empties and unlocks the field and blocks continue; choosing to keep brings
  // back the recorded address, so it must survive the clearing.
  ASSERT_TRUE(driver().tap(step->btn_change.lock()));
  EXPECT_TRUE(step->inputTextField.lock()->isEnabled());
  EXPECT_TRUE(step->inputTextField.lock()->text().empty());
  EXPECT_FALSE(step->buttonContinue.lock()->isEnabled());
  ASSERT_TRUE(driver().tap(step->btn_noChange.lock()));
  EXPECT_EQ(step->inputTextField.lock()->text(), "record@example.com");
  // Taken after the switching and just before continue, so the comparison covers exactly the step
  // that must not send a code.
  const size_t before = backend->calls().size();
  ASSERT_TRUE(tapButton(step->buttonContinue));
  EXPECT_TRUE(waitFor<NFCStep1ViewController>()) << driver().dumpControllers();
  EXPECT_EQ(backend->calls().size(), before) << "no code was sent";
}

// Checks the method screen in three states: a known identity, an unanswered lookup, and a new
// identity whose existence check gets unusual replies.
TEST_F(ChipVerificationScreenTest, TheMethodChoiceReadsTheExistenceReplyAndOffersByTheLookup) {
  // The e-mail choice of a known identity: the address on record, fixed.
  Navexv2::shared()->setIsExistCard(true);
  Navexv2::shared()->setEmail("record@example.com");
  auto method = present(UIViewController::make<FaceLiveNessViewController>());
  ASSERT_TRUE(method);
  ASSERT_TRUE(tapButton(method->btn_email));
  auto email = waitFor<EmailOTPController>();
  ASSERT_TRUE(email);
  // The e-mail choice here authorises the known identity, so the address is locked, unlike the
  // adjusting purpose where it may be changed.
  EXPECT_EQ(email->purpose, Purpose::AUTHORIZE);
  EXPECT_EQ(email->inputTextField.lock()->text(), "record@example.com");
  EXPECT_FALSE(email->inputTextField.lock()->isEnabled());
  dismissAll();

  // Unknown lookup: the face check is not offered, and calling it does nothing.
  Navexv2::shared()->setIsExistCard(std::nullopt);
  method = present(UIViewController::make<FaceLiveNessViewController>());
  EXPECT_TRUE(method->btn_face.lock()->isHidden());
  // Called directly because the hidden button cannot be tapped; the method has to refuse by itself
  // when the lookup is unknown.
  method->startFaceCheck();
  driver().runUntilIdle();
  EXPECT_EQ(top<FaceLiveNessViewController>(), method);
  dismissAll();

  // The existence check after a new identity's face check, as the service answers it.
  struct Case {
    const char* name;
    std::optional<FaultAction> fault;
    // With a value, the form must open and its isExistUser must equal it; without one, the method
    // screen must stay and show the toast text instead.
    std::optional<bool> opensFormKnown;
    std::optional<std::string> toast;
  };
  // A reply lacking the exist member counts as a free name and opens the form. An error reply
  // shows its description, or a fixed text when it has none.
  const Case cases[] = {
      {"no exist member", FaultAction::removeField("exist"), false, std::nullopt},
      {"an error without description", FaultAction::httpStatus(200, R"({"error": 5000})"), std::nullopt,
       "Unkown exception"},
      {"an error with one", FaultAction::reply(5001, "Try later"), std::nullopt, "Try later"},
      // No answer to read is said as a failure, never left as a screen that does nothing.
      {"no JSON", FaultAction::raw(standin::RawBody::nonJSON), std::nullopt,
       localizedText("result.server.connect.failure")},
      {"an empty body", FaultAction::raw(standin::RawBody::empty), std::nullopt,
       localizedText("result.server.connect.failure")},
      {"no reply at all", FaultAction::drop(), std::nullopt, localizedText("result.server.connect.failure")},
  };
  // Stored here in the form with a leading 0, while the request is expected to carry 84912345678,
  // so the check converts the number itself.
  Navexv2::shared()->setPhone(kNewPhone);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Navexv2::shared()->setIsExistCard(false);
    if (c.fault) fault("/owners/checkExist", *c.fault);
    method = present(UIViewController::make<FaceLiveNessViewController>());
    EXPECT_FALSE(method->btn_face.lock()->isHidden());
    const size_t asked = harness.service().requests("/owners/checkExist").size();
    // Stands in for the end of a face scan, so that the existence check can be tried without
    // running the scan for each reply.
    method->nonExistCardFaceScanComletion();
    // Two waits are needed: the first for this case's request to arrive, the second for the screen
    // to act on the reply.
    harness.runUntil([&] { return harness.service().requests("/owners/checkExist").size() > asked; });
    harness.runUntil([&] { return top<ConfirmViewController>() || shownToastText(*method); });
    EXPECT_EQ(harness.service().last("/owners/checkExist")->parsedBody["username"], kMsisdn);
    if (c.opensFormKnown) {
      auto form = top<ConfirmViewController>();
      ASSERT_TRUE(form);
      EXPECT_EQ(form->isExistUser, *c.opensFormKnown);
    } else {
      EXPECT_EQ(shownToastText(*method), c.toast);
      EXPECT_EQ(top<FaceLiveNessViewController>(), method) << "the owner stays";
    }
    dismissAll();
  }
}

// Checks the section sizes for both documents, that long values are not cut off, and that the
// nation follows the chosen language.
TEST_F(ChipVerificationScreenTest, TheFormLaysOutTheDocumentAndShowsTheNationByLanguage) {
  auto form = cardForm();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->header[1].size(), 11u);
  EXPECT_EQ(form->header[3].size(), 4u);
  EXPECT_EQ(form->data[2][3], "VIỆT NAM");
  // Every value shows whole, the parents' two lines among them, page after page.
  auto table = form->tableView.lock();
  // Proves that the paging really reached a value with a line break; without it the height check
  // could pass on short rows alone.
  bool twoLines = false;
  int tableLines = 0;
  for (int page = 0; page < 20; ++page) {
    // Layout runs before measuring, since heights read earlier could belong to the previous page.
    driver().layout();
    for (const auto& cell : table->visibleCells()) {
      if (auto line = cell->separatorView(); line && UITestDriver::isVisible(*line)) ++tableLines;
      // Only cells of this type carry a value to measure; other rows, such as the signature, are
      // passed over after their separator is checked.
      auto row = std::dynamic_pointer_cast<Confirm1TableViewCell>(cell);
      auto value = row ? row->lblInfo.lock() : nullptr;
      if (!value) continue;
      twoLines = twoLines || value->text().find('\n') != std::string::npos;
      // The text's last line ends inside the view (its bottom inset is only padding).
      EXPECT_GE(value->bounds().size.height + 0.5, value->contentSize().height - value->textContainerInset().bottom)
          << value->text();
    }
    driver().scroll(table, {0, 200});
    driver().runUntilIdle();
  }
  EXPECT_TRUE(twoLines) << "the parents' names were shown";
  EXPECT_EQ(tableLines, 0) << "each row draws its own line inside the margins; the table's ran past them";
  dismissAll();

  const std::pair<const char*, const char*> languages[] = {{"en_lang", "VIETNAM"}, {"vi_lang", "VIỆT NAM"}};
  for (const auto& [language, shown] : languages) {
    SCOPED_TRACE(language);
    // The language is stored before the form is made, because the nation's text is already part of
    // the data the form holds once shown.
    UserDefaults::standard().set(std::string(language), "lang");
    Navexv2::shared()->setIsExistCard(true);
    auto passport = UIViewController::make<ConfirmViewController>();
    passport->result = chipOf(true).contents;
    passport->isExistUser = false;
    ASSERT_TRUE(present(passport));
    EXPECT_EQ(passport->header[1].size(), 5u);
    EXPECT_EQ(passport->header[3].size(), 3u);
    EXPECT_EQ(passport->data[1][2], shown);
    dismissAll();
  }
}

// Each form here lacks exactly one of the three conditions, so the logged reason can be tied to
// that condition.
TEST_F(ChipVerificationScreenTest, FinishWaitsForNameTokenAndSignatureAndLogsTheFirstMissing) {
  struct Case {
    const char* name;
    std::string phone;
    std::string token;
    bool signs;
    const char* logged;
  };
  const Case cases[] = {
      {"no user name", "", "token", true, "enableButtonIfNeeded: invalid username"},
      {"no token", kMsisdn, "", true, "enableButtonIfNeeded: invalid jwt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Navexv2::shared()->setPhone(c.phone);
    auto form = cardForm(false, c.token);
    // cardForm has just put the usual number back into the session, so the case's name is set
    // again, both there and in the form's own field and first row.
    Navexv2::shared()->setPhone(c.phone);
    form->username = c.phone;
    form->data[0][0] = c.phone;
    sign(*form);
    harness.advance(0.1);
    EXPECT_FALSE(form->btnCon.lock()->isEnabled());
    // A reverse search limited to position 0 is a prefix test: the log must begin with this line,
    // so an older message further down does not count.
    EXPECT_EQ(logFileContents().rfind(std::string(c.logged) + "  \r\n", 0), 0u) << logFileContents().substr(0, 200);
    dismissAll();
  }

  auto form = cardForm();
  // Called directly, since nothing on the fresh form has changed yet that would trigger the check.
  form->enableButtonIfNeeded();
  harness.advance(0.1);
  EXPECT_EQ(logFileContents().rfind("enableButtonIfNeeded: invalid signature  \r\n", 0), 0u);
  sign(*form);
  ASSERT_TRUE(harness.runUntil([&] { return form->btnCon.lock()->isEnabled(); }));
  // Clearing disables; a stroke that leaves no ink keeps it so; drawing again enables.
  auto row = signatureRow(*form);
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->signaturePad.lock()->hasSignature()) << "the ink stays through the table's reload";
  ASSERT_TRUE(driver().tap(row->btn_clear.lock())) << driver().dumpControls();
  harness.advance(0.1);
  EXPECT_FALSE(form->btnCon.lock()->isEnabled());
  // Clearing has to drop the stored image as well as the ink, or the form could still be sent with
  // the old signature.
  EXPECT_FALSE(form->signatureImg);
  sign(*form, 80);
  ASSERT_TRUE(harness.runUntil([&] { return form->btnCon.lock()->isEnabled(); }));
}

// Sends a signed form against scripted replies and checks the stored success flag, the alert, the
// toast or the lack of all three.
TEST_F(ChipVerificationScreenTest, TheRegistrationRepliesAsTheServiceGivesThem) {
  struct Case {
    const char* name;
    FaultAction fault;
    enum { registered, nameTaken, toast, nothing } outcome;
  };
  // Code 3249 is treated like a success although it comes as an error reply, 1032 reopens the user
  // name, and another code only shows its description. The last two give nothing to show, so the
  // form just stays.
  const Case cases[] = {
      {"held for review", FaultAction::reply(3249, "Waiting for review"), Case::registered},
      {"name taken", FaultAction::reply(1032, "Taken"), Case::nameTaken},
      {"another code", FaultAction::reply(4007, "Refused for now"), Case::toast},
      {"no description", FaultAction::httpStatus(200, R"({"error": 0})"), Case::nothing},
      {"not JSON", FaultAction::httpStatus(200, "<html>busy</html>", "text/html"), Case::nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case leaves this flag true; without the reset the wait below would end at once and
    // later cases would look registered.
    UserDefaults::standard().set(false, "isRegisterSuccess");
    fault("/owners/registration", c.fault);
    auto form = cardForm();
    sign(*form);
    ASSERT_TRUE(harness.runUntil([&] { return form->btnCon.lock()->isEnabled(); }));
    const size_t sent = harness.service().requests("/owners/registration").size();
    ASSERT_TRUE(tapButton(form->btnCon));
    ASSERT_TRUE(harness.runUntil([&] { return harness.service().requests("/owners/registration").size() > sent; }));
    // What the owner would see, or a moment of the network for the replies that show nothing.
    harness.runUntil(
        [&] {
          // Any visible outcome ends the wait early. Cases expected to show nothing wait only a
          // short time, as no event could end it.
          return UserDefaults::standard().boolValue("isRegisterSuccess") || driver().topAlert() ||
                 shownToastText(*form).has_value();
        },
        c.outcome == Case::nothing ? 1.0 : 10.0);
    harness.advance(0.5);
    driver().runUntilIdle();
    const bool registered = UserDefaults::standard().boolValue("isRegisterSuccess");
    switch (c.outcome) {
      case Case::registered: {
        EXPECT_TRUE(registered);
        // The form itself presents the new start screen, so it is read from there and not from the
        // fixture's member.
        auto start = std::dynamic_pointer_cast<NewMainController>(form->presentedViewController());
        ASSERT_TRUE(start);
        // The toast says so and leaves the activation entry whole in sight, free to tap.
        EXPECT_EQ(shownToastText(*start), localizedText("text.register.result.successfully"));
        auto entry = start->btn_continue.lock();
        EXPECT_EQ(driver().findShowing(localizedText("text.main.button.activate")), entry);
        EXPECT_FALSE(currentToast(*start->view())->frame().intersects(entry->frame()));
        break;
      }
      case Case::nameTaken:
        EXPECT_FALSE(registered);
        // The form was built with this flag false, so the service's refusal is what turned it on.
        EXPECT_TRUE(form->isExistUser);
        ASSERT_TRUE(driver().topAlert());
        EXPECT_EQ(driver().topAlert()->message(), localizedText("text.method.biometric.prompt.username_existed"));
        driver().tapAlertAction(localizedText("text.register.prompt.sendcapture.ok"));
        harness.advance(1);
        {
          // The form was down at its signature; the alert's action takes it back to the user name.
          auto first = form->tableView.lock()->cellForRow({0, 0});
          EXPECT_TRUE(first && UITestDriver::isVisible(*first));
        }
        break;
      case Case::toast:
        EXPECT_FALSE(registered);
        EXPECT_EQ(shownToastText(*form), "Refused for now");
        // A refused registration must not cost the signature, so the owner can finish again
        // without drawing anew.
        EXPECT_TRUE(form->signatureImg) << "data and signature kept";
        break;
      case Case::nothing:
        EXPECT_FALSE(registered);
        EXPECT_EQ(top<ConfirmViewController>(), form);
        EXPECT_FALSE(shownToastText(*form));
        break;
    }
    dismissAll();
  }
}

// A name passes two checks: a lenient one while editing, which governs the save button, and a
// final one on saving, after the service has been asked whether the name exists.
TEST_F(ChipVerificationScreenTest, TheUserNameEditorChecksTheFormAndTheServiceAndHandsBack) {
  // Seven characters are enough and six are not: abc1234 passes, abc123 fails. Digits are not
  // required, underscore and hyphen are allowed, blanks and the exclamation mark are refused.
  const std::pair<const char*, bool> names[] = {{"abc1234", true},  {"abc123", false}, {"abc 1234", false},
                                                {"ab_c-123", true}, {"ABCdefg", true}, {"abc1234!", false}};
  for (const auto& [name, valid] : names) EXPECT_EQ(isUserNameForm(name), valid) << name;

  harness.service().seedOwner(
      standin::OwnerSeed{"taken.name", "Other-Passw0rd", "", "", false, standin::JSON::object()});
  auto form = cardForm();
  auto openEditor = [&] {
    // Row 0 of section 0 is the user name; selecting it opens the editor over the form.
    form->didSelectRow(*form->tableView.lock(), {0, 0});
    return waitFor<InputConfirmViewController>();
  };
  auto editor = openEditor();
  ASSERT_TRUE(editor) << driver().dumpControllers() << driver().dumpLog();
  EXPECT_FALSE(editor->btnSave.lock()->isEnabled());
  // Clears first because typing appends, and ends with return so that the editing check runs and
  // sets the save button.
  auto retype = [&](const std::string& text) {
    auto field = editor->txtInput.lock();
    field->setText("");
    driver().tap(field);
    driver().type(text);
    driver().pressReturn();
    driver().runUntilIdle();
  };
  // Waits for the request, then for a toast with a different text or for the form to return. Two
  // saves in a row with the same toast text would not be told apart, so the saves below each end
  // differently.
  auto save = [&] {
    const size_t asked = harness.service().requests("/owners/checkExist").size();
    // The last save's toast may still be up: wait for this save's own answer.
    const auto before = shownToastText(*editor);
    driver().tap(editor->btnSave.lock());
    harness.runUntil([&] { return harness.service().requests("/owners/checkExist").size() > asked; });
    harness.runUntil([&] {
      return (shownToastText(*editor) && shownToastText(*editor) != before) || top<ConfirmViewController>() == form;
    });
    driver().runUntilIdle();
  };
  // Without its blanks the name has seven valid characters, so save opens and the service is asked
  // for abc1234; the final check sees the blanks and refuses.
  retype(" abc1234 ");
  EXPECT_TRUE(editor->btnSave.lock()->isEnabled()) << "blanks around it pass the editing check";
  save();
  EXPECT_EQ(harness.service().last("/owners/checkExist")->parsedBody["username"], "abc1234");
  EXPECT_EQ(shownToastText(*editor), localizedText("text.username.invalid")) << "the final check reads it as typed";

  retype("taken.name");
  EXPECT_FALSE(editor->btnSave.lock()->isEnabled()) << "a dot is not of the user-name form";
  // Opened by hand because the dot closes it; this lets the name reach the service, whose answer
  // that it is taken is reported ahead of the form check.
  editor->btnSave.lock()->setEnabled(true);
  save();
  EXPECT_EQ(shownToastText(*editor), localizedText("text.method.biometric.prompt.username_existed"));

  // An answer that cannot be read is said as a failure; the editor stays.
  retype("abc12345");
  fault("/owners/checkExist", FaultAction::raw(standin::RawBody::nonJSON));
  save();
  EXPECT_TRUE(
      harness.runUntil([&] { return shownToastText(*editor) == localizedText("result.server.connect.failure"); }));
  EXPECT_EQ(top<InputConfirmViewController>(), editor);

  // An address fails the editing check, so save is again opened by hand, yet the final check
  // accepts it and the form takes it over.
  retype("an.owner@example.com");
  editor->btnSave.lock()->setEnabled(true);
  save();
  ASSERT_TRUE(harness.runUntil([&] { return top<ConfirmViewController>() == form; }));
  driver().runUntilIdle();
  EXPECT_EQ(form->username, "an.owner@example.com") << "an e-mail form is taken at the final check";
  EXPECT_EQ(form->data[0][0], "an.owner@example.com");
  EXPECT_FALSE(form->isExistUser);

  // Back hands nothing back.
  const auto before = form->data;
  editor = openEditor();
  retype("somebody1");
  ASSERT_TRUE(tapNavigationBack(driver(), *editor));
  ASSERT_TRUE(harness.runUntil([&] { return top<ConfirmViewController>() == form; }));
  EXPECT_EQ(form->data, before);

  // A contact value is written as typed.
  form->didSelectRow(*form->tableView.lock(), {/*row=*/1, /*section=*/3});
  driver().runUntilIdle();
  ASSERT_TRUE(form->presentedViewController()) << driver().dumpLog();
  editor = waitFor<InputConfirmViewController>();
  ASSERT_TRUE(editor) << driver().dumpControllers() << driver().dumpLog();
  retype("   ");
  EXPECT_FALSE(editor->btnSave.lock()->isEnabled()) << "only blanks";
  retype(" 1 New Street ");
  ASSERT_TRUE(tapButton(editor->btnSave));
  ASSERT_TRUE(harness.runUntil([&] { return top<ConfirmViewController>() == form; }));
  driver().runUntilIdle();
  // The surrounding blanks are kept here, and a field of blanks alone could not be saved; a user
  // name, by contrast, is refused for them.
  EXPECT_EQ(form->data[3][1], " 1 New Street ");
}

// Changes the address on the adjusting e-mail step and checks what reaches the form and which
// counters start afresh.
TEST_F(ChipVerificationScreenTest, AKnownIdentitysNewVerifiedAddressOpensTheFormWithTheTakenNameAlert) {
  // A known identity after its face check: the update session's subject and token.
  auto subject = backend->createSubject(kMsisdn, "").value();
  auto phone = backend->createProcess(subject, ProcessType::MOBILE_AUTHENTICATION, Purpose::CREATE, "", kMsisdn, "");
  auto verified = backend->verifyOtp(backend->lastCode(kMsisdn).value_or(""), subject, phone.value());
  ASSERT_TRUE(verified.isSuccess());
  // The update session is filled this time, because a known identity's e-mail code is checked
  // against that subject and token.
  IdentityUpdate::shared()->setSubjectCreate(subject);
  IdentityUpdate::shared()->setJwt(verified.value().perform_result.final_result.claim_sources.JWT);
  // Two attempts and 45 seconds are deliberately off the starting values of 5 and 60, so the
  // resets at the end can be seen.
  IdentityUpdate::shared()->setRemainingCounter(2);
  Navexv2::shared()->setCounter(45);
  auto step = emailStep(true, Purpose::ADJUST, "record@example.com");
  ASSERT_TRUE(driver().tap(step->btn_change.lock()));
  // Waits for the base type because an alert may already lie over the form; the form itself is
  // taken from the alert's presenter below.
  auto form = passEmailStep<UIViewController>(step, kNewEmail);
  ASSERT_TRUE(harness.runUntil([&] { return driver().topAlert() != nullptr; })) << driver().dumpControllers();
  auto shown = std::dynamic_pointer_cast<ConfirmViewController>(driver().topAlert()->presentingViewController());
  ASSERT_TRUE(shown) << "the form, under its alert";
  EXPECT_TRUE(shown->isExistUser);
  EXPECT_EQ(shown->jwt, IdentityUpdate::shared()->jwt());
  // The verified address replaces the recorded one in the session, and the countdown and the
  // attempts are back at their starting values.
  EXPECT_EQ(Navexv2::shared()->email(), kNewEmail);
  EXPECT_EQ(Navexv2::shared()->counter(), 60);
  EXPECT_EQ(IdentityUpdate::shared()->remainingCounter(), 5);
  EXPECT_EQ(IdentityCreate::shared()->remainingCounter(), 5);
}

}  // namespace
