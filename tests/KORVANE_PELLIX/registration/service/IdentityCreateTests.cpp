/*
 * Tests the session that opens an identity by phone and e-mail, against a scripted backend that
 * records its calls and can be told to fail. A phone check finds or creates a subject and opens a
 * process that sends a code; verifying the code yields the token that the e-mail steps require.
 * Chip reading and the face check use the same subject. The session, the backend and Navexv2 are
 * shared objects, so a step sees what earlier ones left behind, and reset() clears the session
 * within a test. Some refused steps answer false while others do not answer, so tests count the
 * answers as well as read them.
 */
#include "KORVANE_PELLIX/registration/service/IdentityCreate.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "KORVANE_PELLIX/registration/service/IdentityErrorPresentation.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/MRZ.h"
#include "platform/vendor/veriko/VerikoBackend.h"
#include "platform/vendor/veriko/VerikoConfiguration.h"
#include "tests/KORVANE_PELLIX/registration/RegistrationTestSupport.h"
#include "tests/KORVANE_PELLIX/support/ToastText.h"

#include <string>
#include <vector>

namespace {

// The two forms of one number: the leading 0 typed by the user becomes 84 towards the backend,
// which also files its codes under that form.
constexpr char kPhone[] = "0912345678";
constexpr char kMsisdn[] = "84912345678";

class IdentityCreateTest : public RegistrationTest {
 protected:
  std::shared_ptr<IdentityCreate> session = IdentityCreate::shared();
  std::shared_ptr<VerikoBackend> backend = VerikoBackend::shared();
  std::shared_ptr<UIViewController> screen = UIViewController::make<UIViewController>();

  // The session presents alerts and screens by itself, so there has to be a screen showing before
  // a test starts.
  void SetUp() override { harness.show(screen); }

  std::shared_ptr<Answers<bool>> checkPhone(const std::string& phone = kPhone) {
    return run<bool>([&](Completion<bool> done) { session->checkPhoneExist(phone, std::move(done)); });
  }
  std::shared_ptr<Answers<bool>> verifyPhone(const std::string& code) {
    return run<bool>([&](Completion<bool> done) { session->verifyPhoneOtp(code, std::move(done)); });
  }
  std::shared_ptr<Answers<bool>> sendEmail(const std::string& email) {
    return run<bool>([&](Completion<bool> done) { session->sendEmailOTP(email, Purpose::AMEND, std::move(done)); });
  }
  /// The purpose the last phone process was opened with.
  std::string lastPurpose() {
    std::string purpose;
    // Goes through the whole record and keeps the last match; the purpose is the third argument.
    // The result is empty if no process was opened.
    for (const auto& call : backend->calls())
      if (call.name == "createProcessId") purpose = call.arguments.at(2);
    return purpose;
  }
  size_t callsNamed(const std::string& name) {
    size_t count = 0;
    for (const auto& call : backend->calls()) count += call.name == name;
    return count;
  }
  std::optional<std::string> toast() {
    // Toasts appear through queued work, so that work has to run before the text is read.
    harness.driver().runUntilIdle();
    return shownToastText(*screen);
  }
  /// The phone code verified for a new identity: the session holds its token.
  void verifiedPhone() {
    // Both steps are needed in this order: the code exists only after the check has sent it, and
    // the token only after the code was accepted.
    ASSERT_EQ(std::get<0>(checkPhone()->at(0)), true);
    ASSERT_EQ(std::get<0>(verifyPhone(*backend->lastCode(kMsisdn))->at(0)), true);
  }
};

// The path for a number the backend does not know: look it up, create a subject, open a CREATE
// process, send the code. No token exists until the code is verified, and only then does the
// number become the session's contact phone.
TEST_F(IdentityCreateTest, AnUnknownNumberGetsANewSubjectAndItsCodeGivesTheToken) {
  auto sent = checkPhone();
  ASSERT_EQ(sent->count(), 1u);
  EXPECT_TRUE(std::get<0>(sent->at(0)));
  EXPECT_FALSE(sent->anyOnMain()) << "on the framework's queue";
  // The first call is the lookup, with the phone as its only filled field.
  EXPECT_EQ(backend->calls().front().arguments, (std::vector<std::string>{"", "", kMsisdn, ""}));
  EXPECT_EQ(callsNamed("createSubjectId"), 1u);
  EXPECT_EQ(lastPurpose(), "CREATE");
  EXPECT_TRUE(session->isCreatePhone());
  EXPECT_FALSE(session->isExistPhone());
  EXPECT_EQ(session->updatePhone(), kMsisdn);
  EXPECT_FALSE(session->jwt());

  auto verified = verifyPhone(*backend->lastCode(kMsisdn));
  ASSERT_EQ(verified->count(), 1u);
  EXPECT_TRUE(std::get<0>(verified->at(0)));
  ASSERT_TRUE(session->jwt());
  EXPECT_FALSE(session->jwt()->empty());
  EXPECT_TRUE(session->phonePerform());
  EXPECT_EQ(session->contactPhone(), kMsisdn);
  EXPECT_EQ(Navexv2::shared()->phone(), kMsisdn);
  EXPECT_EQ(logFileContents().find(*backend->lastCode(kMsisdn)), std::string::npos) << "no code in the log";
}

// Finding the subject changes the purpose from CREATE to AUTHORIZE and brings along the stored
// e-mail address. The second half shows the case in which a known number is turned away.
TEST_F(IdentityCreateTest, AKnownNumberReusesItsSubjectOrMeetsTheRegisteredOwnersAlert) {
  backend->addIdentity({"", "", kMsisdn, "an@example.com", "", "subject-an"});
  auto sent = checkPhone();
  EXPECT_TRUE(std::get<0>(sent->at(0)));
  EXPECT_EQ(callsNamed("createSubjectId"), 0u);
  EXPECT_EQ(session->subjectCreate()->subject_id, "subject-an");
  EXPECT_EQ(lastPurpose(), "AUTHORIZE");
  EXPECT_TRUE(session->isExistPhone());
  EXPECT_EQ(session->updateEmail(), "an@example.com");
  EXPECT_EQ(Navexv2::shared()->email(), "an@example.com");
  EXPECT_EQ(Navexv2::shared()->phone(), kMsisdn);

  // A number whose owner is registered already gets no code.
  session->reset();
  backend->addIdentity({"", "", "84987654321", "", "079090001234", "subject-reg"});
  // The backend's record survives the session's reset, so the check compares counts before and
  // after instead of expecting zero.
  const size_t processes = callsNamed("createProcessId");
  auto refused = checkPhone("0987654321");
  EXPECT_FALSE(std::get<0>(refused->at(0)));
  EXPECT_EQ(callsNamed("createProcessId"), processes);
  // The subject found for the refused number remains in the session, so a false answer does not
  // mean that the session is empty.
  EXPECT_EQ(session->subjectCreate()->subject_id, "subject-reg") << "kept";
  ASSERT_TRUE(harness.runUntil([&] { return harness.driver().topAlert() != nullptr; }));
  EXPECT_EQ(harness.driver().topAlert()->message(), localizedText("text.navex.create.phone.exist"));
}

// A resend after expiry cannot go through the old process. The session opens a second one with the
// same purpose, and the newly sent code is the one that verifies.
TEST_F(IdentityCreateTest, AnExpiredCodeIsResentThroughANewProcess) {
  // Before any code the resend says no at once, on main.
  auto none = run<bool>([&](Completion<bool> done) { session->resendPhoneOtp(std::move(done)); });
  EXPECT_FALSE(std::get<0>(none->at(0)));
  EXPECT_TRUE(none->anyOnMain());
  EXPECT_NE(logFileContents().find("phonesubject is empty"), std::string::npos);

  ASSERT_TRUE(std::get<0>(checkPhone()->at(0)));
  const auto first = *backend->lastCode(kMsisdn);
  // One second past the lifetime, so the code is certainly expired when the resend is requested.
  harness.advance(VerikoBackend::codeLifetime + 1);
  auto resent = run<bool>([&](Completion<bool> done) { session->resendPhoneOtp(std::move(done)); });
  ASSERT_EQ(resent->count(), 1u);
  EXPECT_TRUE(std::get<0>(resent->at(0)));
  EXPECT_TRUE(resent->anyOnMain());
  EXPECT_EQ(callsNamed("createProcessId"), 2u) << "a new process for the expired one";
  EXPECT_EQ(lastPurpose(), "CREATE");
  EXPECT_NE(first, *backend->lastCode(kMsisdn));
  EXPECT_TRUE(std::get<0>(verifyPhone(*backend->lastCode(kMsisdn))->at(0)));
}

TEST_F(IdentityCreateTest, AWrongCodeShowsTheAttemptsLeftAndNeverAnswers) {
  ASSERT_TRUE(std::get<0>(checkPhone()->at(0)));
  // The code screens set 5: the first wrong code says 4.
  session->setRemainingCounter(5);
  auto wrong = verifyPhone("000000");
  // The completion is not called for a wrong code. The caller stays where it is and the toast
  // alone tells the user, so code waiting for an answer here must not count on getting one.
  EXPECT_EQ(wrong->count(), 0u);
  EXPECT_EQ(toast(), invalidOtpText(4));
  EXPECT_EQ(session->remainingCounter(), 4);

  // The counter stops at 0 instead of going negative.
  session->setRemainingCounter(1);
  // The first attempt takes the counter from 1 to 0, and the second finds it at 0 and leaves it
  // there, with the same toast both times.
  for (int attempt = 0; attempt < 2; ++attempt) {
    verifyPhone("000001");
    EXPECT_EQ(toast(), invalidOtpText(0)) << attempt;
  }
  EXPECT_EQ(session->remainingCounter(), 0);
}

// Missing prerequisites end a step without an answer, unlike the resend before any code, which
// answers false. Each call is made at the point where exactly what it needs is absent.
TEST_F(IdentityCreateTest, StepsWithoutWhatTheyNeedDoNothing) {
  // Before any phone code: nothing is verified, no e-mail code goes out, nothing answers.
  EXPECT_EQ(verifyPhone("123456")->count(), 0u);
  EXPECT_EQ(run<bool>([&](Completion<bool> done) { session->verifiEmail("123456", std::move(done)); })->count(), 0u);
  ASSERT_TRUE(std::get<0>(checkPhone()->at(0)));
  EXPECT_EQ(sendEmail("an@example.com")->count(), 0u) << "no token before the phone code";
  // No verification reached the backend, and the last purpose is still the phone's, so the e-mail
  // step did not open a process either.
  EXPECT_EQ(callsNamed("verifyOtp"), 0u);
  EXPECT_EQ(lastPurpose(), "CREATE");

  session->reset();
  EXPECT_EQ(run<bool>([&](Completion<bool> done) { session->sendPhoneOTP(std::move(done)); })->count(), 0u);
  EXPECT_NE(logFileContents().find("Phone subject is empty"), std::string::npos);
  session->presentFaceMatch();
  EXPECT_FALSE(screen->presentedViewController()) << "no subject, no face check";
}

// One error code stands for two situations, and the session picks the text by the step that met
// it: sending the e-mail code blames the address, verifying it blames the phone.
TEST_F(IdentityCreateTest, TheAlreadyExistsErrorNamesThePhoneOnVerifyingAndTheAddressOnSending) {
  verifiedPhone();
  backend->injectError("createProcessId", VERIKOError::EMAIL_ALREADY_EXISTS_OR_PHONE_NUMBER_ALREADY_EXISTS);
  EXPECT_FALSE(std::get<0>(sendEmail("an@example.com")->at(0)));
  EXPECT_EQ(toast(), localizedText("register.navex.v2.email.exist"));

  // The injected error was used up by the call before, so the same address now goes through.
  ASSERT_TRUE(std::get<0>(sendEmail("an@example.com")->at(0)));
  EXPECT_EQ(session->updateEmail(), "an@example.com");
  backend->injectError("verifyOtp", VERIKOError::EMAIL_ALREADY_EXISTS_OR_PHONE_NUMBER_ALREADY_EXISTS);
  // The code typed here does not matter, since the injected error decides the outcome. The code
  // already sent stays valid and is accepted further down.
  auto refused = run<bool>([&](Completion<bool> done) { session->verifiEmail("123456", std::move(done)); });
  EXPECT_FALSE(std::get<0>(refused->at(0)));
  EXPECT_EQ(toast(), localizedText("register.navex.v2.phone.exist"));

  // Copied, because verifying the e-mail replaces the token held by the session.
  const auto phoneToken = *session->jwt();
  auto accepted = run<bool>(
      [&](Completion<bool> done) { session->verifiEmail(*backend->lastCode("an@example.com"), std::move(done)); });
  EXPECT_TRUE(std::get<0>(accepted->at(0)));
  EXPECT_NE(*session->jwt(), phoneToken) << "the e-mail's token replaces the phone's";
  EXPECT_EQ(session->contactEmail(), "an@example.com");
  EXPECT_EQ(Navexv2::shared()->email(), "an@example.com");
}

// Errors with a text of their own are shown and not logged as errors; one without a mapping is
// logged under its printed name. The completion runs either way, so a caller can continue after
// both.
TEST_F(IdentityCreateTest, TheErrorTableAndItsUnmappedCases) {
  const std::pair<VERIKOError, std::optional<std::string>> cases[] = {
      {VERIKOError::OTP_CODE_IS_EXPIRED, localizedText("register.navex.v2.otp.expired")},
      {VERIKOError::AUTHORIZATION_IS_ALREADY_BLOCKED, localizedText("register.navex.v2.otp.blocked")},
      {VERIKOError::NETWORK_ERROR, std::nullopt},
  };
  for (const auto& [error, text] : cases) {
    SCOPED_TRACE(printedName(error));
    bool done = false;
    session->showError(error, /*isPhone=*/true, [&] { done = true; });
    ASSERT_TRUE(harness.runUntil([&] { return done; }));
    harness.advance(4);  // the last toast goes
    if (text) {
      EXPECT_EQ(logFileContents().find("[ERROR] " + printedName(error)), std::string::npos);
    } else {
      EXPECT_NE(logFileContents().find("[ERROR] " + printedName(error)), std::string::npos);
    }
  }
  // The same error without a completion, which is optional. The toast is checked here because the
  // loop above lets each one expire.
  session->showError(VERIKOError::OTP_CODE_IS_EXPIRED, /*isPhone=*/true);
  EXPECT_EQ(toast(), localizedText("register.navex.v2.otp.expired"));
}

TEST_F(IdentityCreateTest, TheChipIsReadForTheSubjectAndTheReaderIsFreeAfterEitherOutcome) {
  ASSERT_TRUE(std::get<0>(checkPhone()->at(0)));
  auto navex = Navexv2::shared();
  auto read = [&] {
    // Marks the reader as busy. Each read has to set it back to true, or the flag would block the
    // next attempt after a failure.
    navex->setIsAvailabelNFC(false);  // as the chip step sets it
    return run<std::optional<NFCInfo>>(
        [&](Completion<std::optional<NFCInfo>> done) { session->scanNFC(std::move(done)); });
  };
  auto failed = read();  // no document on the reader
  // A failed read does answer, with an empty value, and leaves no chip data in the session.
  EXPECT_EQ(std::get<0>(failed->at(0)), std::nullopt);
  EXPECT_FALSE(session->nfcInfo());
  EXPECT_TRUE(navex->isAvailabelNFC());

  ScriptedChip chip{"090001234", "900201", "300201", {}};
  chip.contents.full_name = "NGUYEN VAN AN";
  backend->placeChip(chip);
  // The chip opens only with matching document data. The dates go in as day-month-year and match
  // the chip's year-month-day form: 01-02-1990 becomes 900201 and 01-02-2030 becomes 300201.
  MrzObject::shared()->setData("090001234", "01-02-1990", "01-02-2030");
  auto good = read();
  ASSERT_TRUE(std::get<0>(good->at(0)));
  EXPECT_EQ(std::get<0>(good->at(0))->full_name, "NGUYEN VAN AN");
  EXPECT_EQ(session->nfcInfo()->full_name, "NGUYEN VAN AN");
  EXPECT_TRUE(navex->isAvailabelNFC()) << "also after a good read";
}

// The face screen gets the session's subject and token when it is presented. Without a token it
// receives an empty string, so its field needs no null check.
TEST_F(IdentityCreateTest, TheFaceCheckComesWithTheSessionsSubjectAndToken) {
  for (bool withToken : {false, true}) {
    SCOPED_TRACE(withToken);
    session->setSubjectCreate(SubjectCreate("subject-face"));
    session->setJwt(withToken ? std::optional<std::string>("token") : std::nullopt);
    session->presentFaceMatch();
    harness.driver().runUntilIdle();
    auto face = std::dynamic_pointer_cast<VEXAFaceMatchController>(screen->presentedViewController());
    ASSERT_TRUE(face);
    EXPECT_EQ(face->subjectCreate->subject_id, "subject-face");
    EXPECT_EQ(face->methodType, FaceMethod::KYC);
    EXPECT_EQ(face->jwt, withToken ? "token" : "");
    EXPECT_EQ(face->modalPresentationStyle(), UIModalPresentationStyle::overFullScreen);
    // Dismissed and settled before the next pass, so that the screen found there is the newly
    // presented one and not this one.
    face->dismiss(/*animated=*/false);
    harness.driver().runUntilIdle();
  }
}

}  // namespace
