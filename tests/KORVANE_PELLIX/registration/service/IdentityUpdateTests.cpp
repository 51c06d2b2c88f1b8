/*
 * Drives the session that changes the contacts of an already known identity, against a scripted
 * identity backend and a harness whose clock the tests move themselves. The fixture adds one
 * identity and hands its subject to the shared session; a face check then leaves the token without
 * which no phone process opens. A phone change runs from that token through an opened process and
 * a one-time code to a new token. Answers are recorded per call, so a test can tell a false answer
 * from no answer, and an answer on main from one on another queue.
 */
#include "KORVANE_PELLIX/registration/service/IdentityUpdate.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "KORVANE_PELLIX/registration/service/IdentityErrorPresentation.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/MRZ.h"
#include "platform/vendor/veriko/VerikoBackend.h"
#include "platform/vendor/veriko/VerikoConfiguration.h"
#include "tests/KORVANE_PELLIX/registration/RegistrationTestSupport.h"
#include "tests/KORVANE_PELLIX/support/ToastText.h"

#include <atomic>
#include <string>
#include <thread>

namespace {

constexpr char kCard[] = "079090001234";
constexpr char kSubject[] = "subject-an";
constexpr char kNewPhone[] = "84987654321";

class IdentityUpdateTest : public RegistrationTest {
 protected:
  std::shared_ptr<IdentityUpdate> session = IdentityUpdate::shared();
  std::shared_ptr<VerikoBackend> backend = VerikoBackend::shared();
  std::shared_ptr<UIViewController> screen = UIViewController::make<UIViewController>();

  void SetUp() override {
    // The screen goes up first because toast() later looks for the toast's text on it.
    harness.show(screen);
    backend->addIdentity({kCard, "", "84912345678", "an@example.com", "", kSubject});
    // The session must hold the same subject as the identity added above, since faceChecked()
    // checks the face of kSubject and the session then works with that token.
    session->setSubjectCreate(SubjectCreate(kSubject));
  }

  /// What the face check leaves: the framework's token for the known document.
  void faceChecked() {
    auto face = backend->checkFace(SubjectCreate(kSubject), FaceMethod::KYC, kCard, /*hasOriginalFrame=*/false);
    ASSERT_TRUE(face.isSuccess());
    session->setJwt(face.value().verification_result.final_result.claim_sources.JWT);
  }
  std::shared_ptr<Answers<bool>> openPhone(Purpose purpose = Purpose::AMEND) {
    return run<bool>(
        [&](Completion<bool> done) { session->startPhoneVerification(kNewPhone, purpose, std::move(done)); });
  }
  std::shared_ptr<Answers<bool>> resend() {
    return run<bool>([&](Completion<bool> done) { session->resendPhoneOtp(std::move(done)); });
  }
  std::optional<std::string> toast() {
    // A toast can still be queued when the answer has arrived, so the pending main-thread work
    // runs before the screen is read.
    harness.driver().runUntilIdle();
    return shownToastText(*screen);
  }
};

TEST_F(IdentityUpdateTest, ANewPhoneIsVerifiedOnlyUnderTheFaceChecksToken) {
  // Without a token the session stops before it asks the backend, which the empty call list
  // proves; a caller gets no callback to wait for.
  EXPECT_EQ(openPhone()->count(), 0u) << "no token yet: nothing, no answer";
  EXPECT_TRUE(backend->calls().empty());

  faceChecked();
  auto opened = openPhone();
  ASSERT_EQ(opened->count(), 1u);
  EXPECT_TRUE(std::get<0>(opened->at(0)));
  EXPECT_FALSE(opened->anyOnMain());
  EXPECT_EQ(session->newPhone(), kNewPhone);
  EXPECT_EQ(session->phonePurpose(), Purpose::AMEND);

  // A refused code clears the stored answer and keeps the process.
  session->setPhonePerform(PerformVerificationResponse{});
  // Starting from 5 tries, one refused code has to leave 4, the number the toast names below.
  session->setRemainingCounter(5);
  auto refused = run<bool>([&](Completion<bool> done) { session->verifi(kNewPhone, "000000", std::move(done)); });
  EXPECT_FALSE(std::get<0>(refused->at(0)));
  EXPECT_FALSE(session->phonePerform());
  // The process has to survive a wrong code, because the second attempt below verifies against it
  // without opening another.
  EXPECT_TRUE(session->phoneProcess());
  EXPECT_EQ(toast(), invalidOtpText(4));

  // Copied before the code is verified: success replaces the session's token, so the old one could
  // not be compared afterwards.
  const auto faceToken = *session->jwt();
  const auto code = *backend->lastCode(kNewPhone);
  auto accepted = run<bool>([&](Completion<bool> done) { session->verifi(kNewPhone, code, std::move(done)); });
  EXPECT_TRUE(std::get<0>(accepted->at(0)));
  EXPECT_TRUE(session->phonePerform());
  EXPECT_NE(*session->jwt(), faceToken);
  EXPECT_EQ(Navexv2::shared()->phone(), kNewPhone);
  EXPECT_EQ(logFileContents().find(code), std::string::npos) << "the code is never logged";
  EXPECT_NE(logFileContents().find(" otp verify successfully"), std::string::npos);
}

TEST_F(IdentityUpdateTest, TheResendToastsWhatHappened) {
  faceChecked();
  ASSERT_TRUE(std::get<0>(openPhone()->at(0)));
  auto sent = resend();
  EXPECT_TRUE(std::get<0>(sent->at(0)));
  EXPECT_TRUE(sent->anyOnMain());
  EXPECT_EQ(toast(), localizedText("result.otp.send"));
  // Moves the clock on so that the next toast() does not read the message just checked.
  harness.advance(4);

  // Any other error toasts the framework's own description.
  backend->injectError("resendOtp", VERIKOError::NETWORK_ERROR);
  EXPECT_FALSE(std::get<0>(resend()->at(0)));
  EXPECT_EQ(toast(), errorDescription(VERIKOError::NETWORK_ERROR));
  harness.advance(4);

  // An expired process is opened again for the stored number and purpose.
  harness.advance(VerikoBackend::codeLifetime + 1);
  // The clock stands one second past the code's lifetime, so a plain resend cannot work. The
  // session opens a new process from the number and purpose it kept, and the user sees the same
  // toast as for an ordinary resend.
  auto reopened = resend();
  EXPECT_TRUE(std::get<0>(reopened->at(0)));
  EXPECT_EQ(toast(), localizedText("result.otp.send"));
  EXPECT_EQ(session->phonePurpose(), Purpose::AMEND);
  harness.advance(VerikoBackend::codeLifetime + 1);
  session->setNewPhone(std::nullopt);
  // The two gaps behave differently: without a number the caller is told false, without a purpose
  // the caller hears nothing.
  EXPECT_FALSE(std::get<0>(resend()->at(0))) << "no number to open it for";
  session->setNewPhone(kNewPhone);
  session->setPhonePurpose(std::nullopt);
  EXPECT_EQ(resend()->count(), 0u) << "no purpose: nothing";
}

TEST_F(IdentityUpdateTest, VerifyingWithoutAProcessSaysWhy) {
  // No process was opened for either contact. The email call answers false while the phone call
  // only logs, so code that waits for verifi must not count on an answer.
  auto email =
      run<bool>([&](Completion<bool> done) { session->verifiEmail("an@example.com", "123456", std::move(done)); });
  EXPECT_FALSE(std::get<0>(email->at(0)));
  EXPECT_NE(logFileContents().find("emailProcess is empty"), std::string::npos);
  auto phone = run<bool>([&](Completion<bool> done) { session->verifi(kNewPhone, "123456", std::move(done)); });
  EXPECT_EQ(phone->count(), 0u);
  EXPECT_NE(logFileContents().find("phoneProcess is empty"), std::string::npos);
  EXPECT_EQ(run<bool>([&](Completion<bool> done) {
              session->sendEmailOTP("an@example.com", Purpose::ADJUST, std::move(done));
            })->count(),
            0u)
      << "no token";
}

TEST_F(IdentityUpdateTest, TheReaderIsBusyDuringTheReadAndFreeAfterEitherOutcome) {
  auto navex = Navexv2::shared();
  // A latency of 2 seconds leaves time to look at the reader in mid-read: at 0 and 1 seconds it is
  // busy, and at 1 + 1.5 = 2.5 seconds the read is over.
  backend->setLatency(2);
  // The failing read comes first, so the second pass also shows that a failure leaves the reader
  // usable.
  for (bool chipThere : {false, true}) {
    SCOPED_TRACE(chipThere ? "read" : "no chip");
    if (chipThere) {
      // The chip opens only to matching document data. The dates here are year, month, day, so
      // 900201 is the 01-02-1990 given to the MRZ object below, and 300201 is 01-02-2030.
      ScriptedChip chip{"090001234", "900201", "300201", {}};
      chip.contents.personal_number = kCard;
      backend->placeChip(chip);
      MrzObject::shared()->setData("090001234", "01-02-1990", "01-02-2030");
    }
    auto answers = makeAnswers<std::optional<NFCInfo>>();
    session->scanNFC(answers->completion(answers));
    EXPECT_FALSE(navex->isAvailabelNFC()) << "while the chip is read";
    harness.advance(1);
    EXPECT_FALSE(navex->isAvailabelNFC());
    harness.advance(1.5);
    ASSERT_TRUE(settle(answers));
    EXPECT_TRUE(navex->isAvailabelNFC());
    EXPECT_EQ(std::get<0>(answers->at(0)).has_value(), chipThere);
    EXPECT_EQ(session->nfcInfo().has_value(), chipThere);
  }
}

TEST_F(IdentityUpdateTest, AnswersOnTheFrameworksQueueWhileMainReadsTheFields) {
  faceChecked();
  std::atomic<bool> done{false};
  // The lambda holds references to this test's locals, so the thread must be joined before they
  // go. An ASSERT between here and the join would return with the thread still joinable, which
  // ends the whole process; the loop therefore uses EXPECT.
  std::thread reader([&] {
    // The screens' reads from another thread than the framework's, as main does.
    while (!done) {
      (void)session->jwt();
      (void)session->phoneProcess();
      (void)session->newPhone();
      (void)Navexv2::shared()->phone();
    }
  });
  for (int round = 0; round < 3; ++round) {
    // Rounds 0 and 2 open the process with AMEND, round 1 with ADJUST.
    auto opened = openPhone(round % 2 ? Purpose::ADJUST : Purpose::AMEND);
    auto code = *backend->lastCode(kNewPhone);
    run<bool>([&](Completion<bool> finished) { session->verifi(kNewPhone, code, std::move(finished)); });
    // The reset drops both subject and token, so the next round can open a process only after the
    // two calls below put them back.
    session->reset();
    session->setSubjectCreate(SubjectCreate(kSubject));
    faceChecked();
    EXPECT_EQ(opened->count(), 1u);
  }
  done = true;
  reader.join();
}

TEST_F(IdentityUpdateTest, TheFaceCheckStartsWithoutATokenOfItsOwn) {
  // An older token is planted so that the empty jwt on the controller proves it was not handed on.
  session->setJwt("earlier");
  session->presentFaceMatch();
  harness.driver().runUntilIdle();
  // The cast gives null when some other screen, or none, was presented; the ASSERT stops the test
  // before the pointer is used.
  auto face = std::dynamic_pointer_cast<VEXAFaceMatchController>(screen->presentedViewController());
  ASSERT_TRUE(face);
  EXPECT_EQ(face->subjectCreate->subject_id, kSubject);
  EXPECT_EQ(face->methodType, FaceMethod::KYC);
  EXPECT_EQ(face->jwt, "");

  session->reset();
  EXPECT_FALSE(session->subjectCreate());
  EXPECT_FALSE(session->jwt());
}

}  // namespace
