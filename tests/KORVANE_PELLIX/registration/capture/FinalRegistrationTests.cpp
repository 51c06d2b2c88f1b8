/*
 * Takes the last registration form from a captured document to the finalize request and back to
 * the start screen. A reading is handed over before the form opens, because the rows are prefilled
 * from it, and the form has to be signed before finish is enabled. The tests compare the rows, the
 * JSON body the service received, and the toast or alert that follows the reply. An accepted
 * registration closes the form, while a refused one leaves it open for another try.
 */
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/registration/entry/SignatureCell.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/widgets/SignatureView.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "service/routes/Registrations.h"
#include "tests/KORVANE_PELLIX/registration/capture/PhotoEndTestSupport.h"
#include "tests/KORVANE_PELLIX/support/ToastText.h"

namespace {

using standin::FaultAction;

using FinalRegistrationTest = PhotoEndTest;

std::string text(const char* key) { return localizedText(key); }

TEST_F(FinalRegistrationTest, ThePhotoRoadEndsWithTheFormPrefilledEditedSignedAndSent) {
  verifyRegistration();
  captured(RsspDocumentType::citizen, cardReading());
  auto form = openForm();
  ASSERT_TRUE(form);
  // The keys are section and row. The rows show upper case, while the request further down carries
  // the reading's own spelling: KINH here, Kinh in the body. The proposed user name also loses its
  // accents and spaces, so NGUYỄN VĂN AN becomes NGUYENVANAN.
  const std::pair<std::pair<long, long>, std::string> rows[] = {
      {{1, 0}, "NGUYENVANAN"},
      {{1, 1}, "NGUYỄN VĂN AN"},
      {{1, 2}, "01-02-1990"},
      {{1, 3}, text("text.method.biometric.gender.male")},
      {{1, 4}, "079090001234"},
      {{1, 5}, "PHAN ĐÌNH PHÙNG, PHÚC XÁ, BA ĐÌNH, HÀ NỘI"},
      {{2, 0}, "VIỆT NAM"},
      {{2, 1}, "KINH"},
      {{2, 2}, "KHÔNG"},
      {{2, 3}, "HÀ NỘI"},
      {{2, 4}, ""},
  };
  for (const auto& [at, value] : rows) EXPECT_EQ(shown(*form, at.first, at.second), value) << at.first << at.second;
  // Each row draws its own line inside the margins; one of the table's would run past them.
  for (const auto& cell : form->tb_info.lock()->visibleCells())
    if (auto line = cell->separatorView()) {
      // A cell may own a separator view as long as it cannot be seen; cells without one are passed
      // over.
      EXPECT_FALSE(UITestDriver::isVisible(*line));
    }

  // Opening an editor has an effect that the gender assertion below depends on: the record that
  // supplies the gender is made at that moment.
  auto editor = openRow(*form, 1, 0);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->txtInput.lock()->text(), "NGUYENVANAN");
  retypeAndSave(driver(), *editor, "nguyen_an90");
  // Waits for the same form object to be on top again, so the edit is shown in the existing form
  // and not in a fresh one.
  ASSERT_TRUE(harness.runUntil([&] { return top<FinalRegistrationController>() == form; }));
  driver().runUntilIdle();
  // The existence check carries the name as typed, and so does the final request; the upper case
  // of NGUYEN_AN90 belongs to the row's display.
  EXPECT_EQ(harness.service().last("/owners/checkExist")->parsedBody["username"], "nguyen_an90");
  EXPECT_EQ(shown(*form, 1, 0), "NGUYEN_AN90");

  EXPECT_FALSE(finishEnabled(*form)) << "nothing signed yet";
  ASSERT_TRUE(sign(*form));
  auto table = form->tb_info.lock();
  auto signature = std::dynamic_pointer_cast<SignatureCell>(table->cellForRow(IndexPath::make(0, 4)));
  EXPECT_EQ(signature->lbl_fullName.lock()->text(), "Nguyễn Văn An") << "the name as read, not upper-cased";
  ASSERT_TRUE(finishEnabled(*form));
  ASSERT_TRUE(tapFinish(*form));

  // Nothing presented over the start screen means that the form has closed, which the refusals in
  // the next test do not bring about.
  ASSERT_TRUE(harness.runUntil([&] { return !start->presentedViewController(); }));
  driver().runUntilIdle();
  auto sent = harness.service().last("/registrations/finalize");
  ASSERT_TRUE(sent);
  const JSON& body = sent->parsedBody;
  EXPECT_EQ(body["requestID"], helper->requestVerifiID());
  EXPECT_EQ(body["username"], "nguyen_an90");
  EXPECT_EQ(body["fullname"], "Nguyễn Văn An");
  // The form shows the date day first and the request sends it year first: 01-02-1990, the first
  // of February, becomes 1990-02-01.
  EXPECT_EQ(body["dateOfBirth"], "1990-02-01");
  EXPECT_EQ(body["documentNumber"], "079090001234");
  EXPECT_EQ(body["documentType"], "CITIZEN-IDENTITY-CARD");
  EXPECT_TRUE(body.contains("documentBack"));
  EXPECT_EQ(body["gender"], "MALE") << "built when the user-name editor opened";
  EXPECT_EQ(body["nationality"], "Việt Nam");
  EXPECT_EQ(body["ethnic"], "Kinh");
  EXPECT_FALSE(body.contains("address")) << "an empty optional row is left out";
  EXPECT_EQ(body["registerTrialCert"], true);
  EXPECT_TRUE(standin::isPNGPicture(body.value("handSignature", "")));
  EXPECT_EQ(shownToastText(*start), text("text.register.result.successfully"));
  EXPECT_EQ(driver().findShowing(text("text.main.button.activate")), start->btn_continue.lock())
      << "the toast leaves the activation entry free";
  EXPECT_TRUE(start->btn_createAcc.lock()->isHidden());
  EXPECT_TRUE(UserDefaults::standard().boolValue("isRegisterSuccess"));
  EXPECT_FALSE(harness.service().outbox(kPhotoEmail).empty()) << "the initial password went out";

  // The name is the new owner's now.
  captured(RsspDocumentType::citizen, cardReading());
  // A second form with the same reading. No fault is set for the existence check: the name is
  // refused because the registration above has taken it.
  auto again = openForm();
  auto second = openRow(*again, 1, 0);
  ASSERT_TRUE(second);
  retypeAndSave(driver(), *second, "nguyen_an90");
  ASSERT_TRUE(harness.runUntil([&] { return driver().topAlert() != nullptr; }));
  EXPECT_EQ(driver().topAlert()->message(), text("text.method.biometric.prompt.username_existed"));
  EXPECT_EQ(second->txtInput.lock()->text(), "") << "a taken name is emptied";
}

TEST_F(FinalRegistrationTest, RepliesAreActedOnByTheirCode) {
  verifyRegistration();
  captured(RsspDocumentType::citizen, cardReading());
  auto form = openForm();
  ASSERT_TRUE(form && sign(*form));
  struct Case {
    const char* name;
    FaultAction action;
    // Empty for the reply that is answered with an alert in place of a toast; it also selects what
    // the loop waits for.
    std::optional<std::string> toast;
  };
  // The taken name has to stay last. The assertions after the loop expect its alert not to be up
  // yet, and a further case could let the half second run out.
  const Case staying[] = {
      {"HTTP 400 with a body", FaultAction::httpStatus(400, R"({"error": 5001, "errorDescription": "Bad photo"})"),
       "Bad photo"},
      {"another code", FaultAction::reply(3100, "Refused for now"), "Refused for now"},
      {"taken name", FaultAction::reply(1032, "Taken"), std::nullopt},
  };
  for (const auto& c : staying) {
    SCOPED_TRACE(c.name);
    fault("/registrations/finalize", c.action);
    // Counted before the tap, since requests pile up over the cases: in the second case one is
    // already recorded, and the wait needs two.
    const size_t before = harness.service().requests("/registrations/finalize").size();
    ASSERT_TRUE(tapFinish(*form));
    ASSERT_TRUE(
        harness.runUntil([&] { return harness.service().requests("/registrations/finalize").size() > before; }));
    // The outcome of these waits is not asserted here. A toast that fails to come is reported by
    // the comparison below, and a missing alreadyExistUser by the check after the loop.
    if (c.toast)
      harness.runUntil([&] { return shownToastText(*form) == c.toast; });
    else
      harness.runUntil([&] { return form->alreadyExistUser; });
    driver().runUntilIdle();
    EXPECT_EQ(top<FinalRegistrationController>(), form) << "the form stays";
    if (c.toast) {
      EXPECT_EQ(shownToastText(*form), c.toast);
    }
  }
  EXPECT_TRUE(form->alreadyExistUser);
  // 1032: the alert half a second later, whose button takes the owner to the user name.
  EXPECT_FALSE(driver().topAlert());
  // Moves the table away from the top first; otherwise the offset check below could pass without
  // the alert's button having scrolled anything.
  form->tb_info.lock()->scrollToRow(IndexPath::make(0, 4), UITableViewScrollPosition::bottom, false);
  harness.advance(0.5);
  ASSERT_TRUE(driver().topAlert());
  EXPECT_EQ(driver().topAlert()->message(), text("text.method.biometric.prompt.username_existed"));
  // Lets the alert finish its presentation before its button is tapped.
  harness.advance(UIPresentationAnimationDuration);
  ASSERT_TRUE(driver().tapAlertAction(text("text.register.prompt.sendcapture.ok")));
  harness.advance(1);
  EXPECT_LT(form->tb_info.lock()->contentOffset().y, 1) << "back at the portrait and the user name";

  // 3249: registered, for the operator to review.
  standin::setRegistrationsHeldForReview(harness.service(), true);
  // The signature outlives the three refusals, so the same form can be finished again without a
  // new stroke.
  ASSERT_TRUE(tapFinish(*form));
  ASSERT_TRUE(harness.runUntil([&] { return !start->presentedViewController(); }));
  driver().runUntilIdle();
  // This text takes the place of the localised success line, while the success flag is set just as
  // it is after an immediate registration.
  EXPECT_EQ(shownToastText(*start), "The registration waits for the operator's review");
  EXPECT_TRUE(UserDefaults::standard().boolValue("isRegisterSuccess"));
}

TEST_F(FinalRegistrationTest, APassportGoesWithoutItsBackAndAFormNeverEditedWithoutGender) {
  verifyRegistration();
  // A copy of the card reading with two fields changed. Its document_number is still there, so the
  // number row shows that a passport is read from passport_number.
  DocumentData passport = cardReading();
  passport.document_type = "PASSPORT";
  passport.passport_number = "C1234567";
  captured(RsspDocumentType::passport, passport);
  auto form = openForm();
  ASSERT_TRUE(form);
  EXPECT_EQ(shown(*form, 1, 4), "C1234567");
  ASSERT_TRUE(sign(*form));
  ASSERT_TRUE(tapFinish(*form));
  ASSERT_TRUE(harness.runUntil([&] { return !start->presentedViewController(); }));
  // Copied, so that the body does not depend on the lifetime of what last returns.
  const JSON body = harness.service().last("/registrations/finalize")->parsedBody;
  EXPECT_EQ(body["documentType"], "PASSPORT-ID");
  EXPECT_FALSE(body.contains("documentBack"));
  EXPECT_FALSE(body.contains("gender")) << "no editor opened, so no summary record was made";
}

TEST_F(FinalRegistrationTest, AMissingPhotographSendsNothing) {
  verifyRegistration();
  captured(RsspDocumentType::personal, cardReading());
  // The back picture is the one thing taken away. The form is signed and the finish tap goes
  // through, so its absence alone holds the request back.
  helper->setBackImage(nullptr);
  auto form = openForm();
  ASSERT_TRUE(form && sign(*form));
  ASSERT_TRUE(tapFinish(*form));
  // There is no event to wait for, so the clock is moved on a full second; checked at once, the
  // list of requests might be empty merely because nothing had had time to leave.
  harness.advance(1);
  EXPECT_TRUE(harness.service().requests("/registrations/finalize").empty());
  EXPECT_EQ(top<FinalRegistrationController>(), form);
  EXPECT_FALSE(shownToastText(*form));
}

TEST_F(FinalRegistrationTest, TheReadingFillsOnlyWhatItsKindAllows) {
  struct Case {
    const char* type;
    const char* number;
    const char* birth;
    std::string shownNumber;
    std::string shownBirth;
  };
  // Number and birth date are judged separately, so the card with 11 digits loses its number but
  // keeps its date. Twelve digits pass for the citizen cards and nine for the identity card.
  // C123456 is one digit short of the C1234567 accepted above, and an unlisted kind shows no
  // number even with twelve digits. Dates written day first, with slashes or dashes, come out with
  // dashes, while 1990.02.01 leaves the row empty.
  const Case cases[] = {
      {"CITIZEN_CARD", "07909000123", "01/02/1990", "", "01-02-1990"},
      {"CITIZEN_CARD_NON_CHIP", "079090001234", "01-02-1990", "079090001234", "01-02-1990"},
      {"IDENTITY_CARD", "12345678", "1990.02.01", "", ""},
      {"IDENTITY_CARD", "123456789", "", "123456789", ""},
      {"PASSPORT", "C123456", "01/02/1990", "", "01-02-1990"},
      {"DRIVING_LICENCE", "079090001234", "01/02/1990", "", "01-02-1990"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.number);
    DocumentData reading = cardReading();
    reading.document_type = c.type;
    // Both fields get the number, so one column of the table serves passports and cards alike.
    reading.document_number = reading.passport_number = c.number;
    reading.birth_date = c.birth;
    // The captured type stays citizen throughout, so the differences between cases come from the
    // reading alone.
    captured(RsspDocumentType::citizen, reading);
    auto form = openForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(shown(*form, 1, 4), c.shownNumber);
    EXPECT_EQ(shown(*form, 1, 2), c.shownBirth);
    // The form has to be gone before the next round opens its own over the same start screen.
    form->dismiss(false);
    harness.runUntil([&] { return !start->presentedViewController(); });
  }
}

TEST_F(FinalRegistrationTest, WithoutAReadingTheFormProposesTheNameAndTheDefaultNationality) {
  // Set before the form opens, because the default nationality depends on the language: VIET NAM
  // here against VIỆT NAM from a reading.
  UserDefaults::standard().set(std::string("en_lang"), "lang");
  captured(RsspDocumentType::citizen, std::nullopt);
  auto form = openForm(/*taken=*/true, "an.proposed");
  ASSERT_TRUE(form);
  EXPECT_EQ(shown(*form, 1, 0), "AN.PROPOSED");
  EXPECT_EQ(shown(*form, 2, 0), "VIET NAM") << "the localised default, not the reading's fixed text";
  // Starts at 1 because row 0 holds the proposed user name.
  for (long row = 1; row < 6; ++row) EXPECT_EQ(shown(*form, 1, row), "") << row;
  EXPECT_FALSE(openRow(*form, 2, 0)) << "the nationality row takes no taps";
  EXPECT_TRUE(rowCell(*form, 2, 0)->forwardView.lock()->isHidden()) << "nor shows a chevron";

  // The presenting screen found the name taken: the alert comes half a second after the form.
  harness.advance(0.5);
  ASSERT_TRUE(driver().topAlert());
  EXPECT_EQ(driver().topAlert()->message(), text("text.method.biometric.prompt.username_existed"));
}

TEST_F(FinalRegistrationTest, ClearingTheSignatureDisablesFinishAndANewStrokeEnablesIt) {
  verifyRegistration();
  captured(RsspDocumentType::citizen, cardReading());
  auto form = openForm();
  ASSERT_TRUE(form && sign(*form));
  EXPECT_TRUE(finishEnabled(*form));
  auto signature = std::dynamic_pointer_cast<SignatureCell>(form->tb_info.lock()->cellForRow(IndexPath::make(0, 4)));
  auto clear = signature->btn_clear.lock();
  ASSERT_TRUE(clear && !clear->isHidden());
  ASSERT_TRUE(driver().tap(clear));
  EXPECT_FALSE(finishEnabled(*form));
  // Checks the stored picture as well as the button, so a disabled button with the old signature
  // still behind it would fail.
  EXPECT_FALSE(form->signatureImg);
  ASSERT_TRUE(sign(*form));
  EXPECT_TRUE(finishEnabled(*form));
}

}  // namespace
