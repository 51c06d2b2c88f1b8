/*
 * Exercises the VerikoICAO calls against a scripted backend that plays the service, covering
 * identity lookup, one-time codes, evidence tokens, chip reading, document recognition and what
 * outlives a restart. A test primes the shared backend, starts a call through ask or Answer, which
 * run the main loop until the completion has come, and then compares the value or the error.
 * Expiry and latency are reached by advancing the environment's clock instead of sleeping. Calls
 * build on one another: a subject comes before its process, a process before its code, and the
 * phone's token before an e-mail process.
 */
#include "platform/vendor/veriko/VerikoICAO.h"

#include "platform/corenfc/NFCTagReaderSession.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/vendor/veriko/EvidenceToken.h"
#include "platform/vendor/veriko/VerikoBackend.h"
#include "platform/vendor/veriko/VerikoConfiguration.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

/// Waits on the main loop for a framework answer; records the queue it came on and how often.
template <class T>
struct Answer {
  // The state sits behind shared pointers because the completion holds copies of them, so a call
  // that arrives after this Answer is gone still writes to live memory.
  std::shared_ptr<std::optional<VERIKOResult<T>>> result = std::make_shared<std::optional<VERIKOResult<T>>>();
  std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<bool>> onMain = std::make_shared<std::atomic<bool>>(false);
  VERIKOCompletion<T> completion() {
    return [result = result, count = count, onMain = onMain](VERIKOResult<T> r) {
      onMain->store(Thread::isMainThread());
      *result = std::move(r);
      // Raised last: wait reads the result only after it sees the count above zero, so the plain
      // optional is fully written even when the completion runs on a worker thread.
      count->fetch_add(1);
    };
  }
  // The reference points into the shared result, so it is good only while this Answer or one of
  // its completions is alive.
  const VERIKOResult<T>& wait(Environment& env) {
    EXPECT_TRUE(env.mainRunLoop().runUntil([&] { return count->load() > 0; }));
    // Drains what is still queued, so that a second completion would show up in the count checked
    // next.
    env.mainRunLoop().runUntilIdle();
    EXPECT_EQ(count->load(), 1);
    return **result;
  }
};

// T has to be named by the caller, while Call is deduced. The result is returned by value because
// the Answer it came from ends with this function.
template <class T, class Call>
VERIKOResult<T> ask(Environment& env, Call call) {
  Answer<T> answer;
  call(answer.completion());
  return answer.wait(env);
}

// The environment is declared first, so it exists before the shared backend is asked for and is
// released after the backend pointer.
struct VerikoTest : ::testing::Test {
  std::shared_ptr<Environment> env = Environment::make();
  std::shared_ptr<VerikoBackend> backend = VerikoBackend::shared();
};

// The identity fields go by position: card, passport, mobile, e-mail, personal number, subject id.
// An empty string leaves a field unset.
TEST_F(VerikoTest, IdentityLookupByCardPassportAndMobile) {
  backend->addIdentity({"079012345678", "", "84912345678", "an@example.com", "", "subject-an"});
  backend->addIdentity({"", "C1234567", "84987654321", "", "P-77", "subject-binh"});
  // Each row fills exactly one of subject and error, and the loop picks its branch by whether
  // subject is set.
  struct Case {
    std::string card, passport, mobile;
    std::optional<std::string> subject;
    std::optional<VERIKOError> error;
  };
  // An unknown card or passport number has an error of its own, but an unknown mobile number gives
  // the same error as no data at all.
  const Case cases[] = {
      {"079012345678", "", "", "subject-an", std::nullopt},
      {"", "C1234567", "", "subject-binh", std::nullopt},
      {"", "", "84912345678", "subject-an", std::nullopt},
      {"079000000000", "", "", std::nullopt, VERIKOError::IDENTITY_CARD_NUMBER_NO_EXISTED},
      {"", "C0000000", "", std::nullopt, VERIKOError::PASSPORT_NUMBER_NO_EXISTED},
      {"", "", "84900000000", std::nullopt, VERIKOError::INSUFFICIENT_IDENTITY_DATA},
      {"", "", "", std::nullopt, VERIKOError::INSUFFICIENT_IDENTITY_DATA},
  };
  for (const auto& c : cases) {
    auto result = ask<eIdentitySubjectGetResponse>(
        *env, [&](auto done) { VerikoICAO::getIdentity(c.card, c.passport, c.mobile, "", done); });
    if (c.subject) {
      ASSERT_TRUE(result.isSuccess()) << c.card << c.passport << c.mobile;
      EXPECT_EQ(result.value().personal_informations.subject_id, *c.subject);
    } else {
      ASSERT_FALSE(result.isSuccess());
      EXPECT_EQ(result.error(), *c.error) << c.card << c.passport << c.mobile;
    }
  }
  // Found by passport alone, the record must still bring the fields that were not searched for.
  auto binh =
      ask<eIdentitySubjectGetResponse>(*env, [](auto done) { VerikoICAO::getIdentity("", "C1234567", "", "", done); });
  EXPECT_EQ(binh.value().personal_informations.personal_number, "P-77");
  EXPECT_EQ(binh.value().personal_informations.mobile, "84987654321");
}

TEST_F(VerikoTest, PhoneThenEmailCodesGiveSignedTokensOnTheFrameworkQueue) {
  // Answer is used directly here because ask would throw away the record of which thread answered.
  Answer<SubjectCreate> created;
  VerikoICAO::createSubjectId("84911111111", "", created.completion());
  auto subject = created.wait(*env).value();
  EXPECT_FALSE(created.onMain->load()) << "answers come on the framework's worker queue";

  auto phone = ask<ProcessesCreate>(*env, [&](auto done) {
    VerikoICAO::createProcessId(subject, ProcessType::MOBILE_AUTHENTICATION, Purpose::CREATE, "", "", "", done);
  });
  ASSERT_TRUE(phone.isSuccess());
  // The backend files codes under the phone number or e-mail address they went to, which lets the
  // test act as the recipient.
  auto code = backend->lastCode("84911111111");
  ASSERT_TRUE(code);
  auto wrong = ask<PerformVerificationResponse>(*env, [&](auto done) {
    // Picks a code sure to be wrong: 000000, or 111111 in the one case where the real code is
    // 000000.
    VerikoICAO::verifyOtp(*code == "000000" ? "111111" : "000000", subject, phone.value(), done);
  });
  EXPECT_EQ(wrong.error(), VERIKOError::OTP_CODE_IS_INVALID);
  // The same process is used again, so one wrong guess must neither close it nor spend the code.
  auto verified = ask<PerformVerificationResponse>(
      *env, [&](auto done) { VerikoICAO::verifyOtp(*code, subject, phone.value(), done); });
  ASSERT_TRUE(verified.isSuccess());
  // Kept because this token is what later opens the e-mail process.
  std::string phoneToken = verified.value().perform_result.final_result.claim_sources.JWT;
  auto claims = verifyEvidenceToken(phoneToken, backend->evidencePublicKeyPEM());
  ASSERT_TRUE(claims) << "the service stand-in verifies the token with the run's public key";
  EXPECT_EQ((*claims)["sub"], subject.subject_id);
  EXPECT_EQ((*claims)["evidence"], "otp_mobile");

  auto again = ask<PerformVerificationResponse>(
      *env, [&](auto done) { VerikoICAO::verifyOtp(*code, subject, phone.value(), done); });
  EXPECT_EQ(again.error(), VERIKOError::INVALID_PROCESS_STATUS) << "a code is good once";

  auto noToken = ask<ProcessesCreate>(*env, [&](auto done) {
    VerikoICAO::createProcessId(subject, ProcessType::EMAIL_AUTHENTICATION, Purpose::CREATE, "", "", "an@example.com",
                                done);
  });
  EXPECT_EQ(noToken.error(), VERIKOError::INVALID_PROCESS_STATUS) << "an e-mail process needs the phone's token";
  // Differs from the refused call only in the phone token, so the token alone decides the outcome.
  auto email = ask<ProcessesCreate>(*env, [&](auto done) {
    VerikoICAO::createProcessId(subject, ProcessType::EMAIL_AUTHENTICATION, Purpose::CREATE, phoneToken, "",
                                "an@example.com", done);
  });
  ASSERT_TRUE(email.isSuccess());
  auto emailToken = ask<PerformVerificationResponse>(*env, [&](auto done) {
    VerikoICAO::verifyOtp(*backend->lastCode("an@example.com"), subject, email.value(), done);
  });
  ASSERT_TRUE(emailToken.isSuccess());
  EXPECT_EQ((*verifyEvidenceToken(emailToken.value().perform_result.final_result.claim_sources.JWT,
                                  backend->evidencePublicKeyPEM()))["evidence"],
            "otp_email");

  // Codes and tokens are never kept in the call record.
  for (const auto& call : backend->calls())
    for (const auto& argument : call.arguments) {
      EXPECT_NE(argument, *code);
      EXPECT_NE(argument, phoneToken);
    }
  // The number belongs to the subject created at the top of this test, so a second subject for it
  // must be refused.
  auto taken = ask<SubjectCreate>(*env, [](auto done) { VerikoICAO::createSubjectId("84911111111", "", done); });
  EXPECT_EQ(taken.error(), VERIKOError::EMAIL_ALREADY_EXISTS_OR_PHONE_NUMBER_ALREADY_EXISTS);
}

TEST_F(VerikoTest, TokensThatAreNotOursOrTamperedDoNotVerify) {
  auto signer = backend->signer();
  auto token = signer->sign(JSON{{"sub", "s-1"}});
  // The untouched token must verify first, or the rejections below would prove nothing.
  ASSERT_TRUE(verifyEvidenceToken(token, backend->evidencePublicKeyPEM()));
  auto other = EvidenceSigner::make();
  auto tampered = token;
  // Flips the lowest bit of the payload's second character, so a payload starting with "eyJ" would
  // start with "exJ". The token keeps its three-part shape, but the signature no longer matches
  // the text it covers.
  tampered[tampered.find('.') + 2] ^= 1;
  // Besides a foreign key and a changed payload, the list holds wrong shapes: an empty signature
  // part, no parts, two parts and four parts, where a signed token has three.
  const std::string rejected[] = {
      other->sign(JSON{{"sub", "s-1"}}),  // another run's key
      tampered,
      "eyJhbGciOiJub25lIn0.eyJzdWIiOiJzLTEifQ.",  // unsigned
      "",
      "a.b",
      "a.b.c.d",
  };
  for (const auto& bad : rejected) EXPECT_FALSE(verifyEvidenceToken(bad, backend->evidencePublicKeyPEM())) << bad;
  // A key that cannot be parsed must lead to a plain refusal of a token that is otherwise good.
  EXPECT_FALSE(verifyEvidenceToken(token, "not a key"));
}

TEST_F(VerikoTest, CodesExpireProcessesBlockAndResendFollowsTheProcessState) {
  backend->setCompletionsOnMain(true);
  backend->addIdentity({"", "", "84922222222", "", "", "subject-c"});
  SubjectCreate subject("subject-c");
  // Each call opens a new process. No phone number is passed, yet the code turns up under
  // 84922222222, so it is taken from the subject's identity.
  auto open = [&] {
    return ask<ProcessesCreate>(*env,
                                [&](auto done) {
                                  VerikoICAO::createProcessId(subject, ProcessType::MOBILE_AUTHENTICATION,
                                                              Purpose::AUTHORIZE, "", "", "", done);
                                })
        .value();
  };
  auto verify = [&](const ProcessesCreate& p, const std::string& code) {
    Answer<PerformVerificationResponse> answer;
    VerikoICAO::verifyOtp(code, subject, p, answer.completion());
    auto result = answer.wait(*env);
    EXPECT_TRUE(answer.onMain->load()) << "test mode answers on main";
    return result;
  };
  auto resend = [&](const ProcessesCreate& p) {
    return ask<Response>(*env, [&](auto done) { VerikoICAO::resendOtp("", subject, p, done); });
  };

  auto expiring = open();
  // Copied before the resend, since lastCode gives only the newest code for a number.
  auto firstCode = *backend->lastCode("84922222222");
  ASSERT_TRUE(resend(expiring).isSuccess());
  EXPECT_EQ(verify(expiring, firstCode).error(), VERIKOError::OTP_CODE_IS_INVALID) << "a resend replaces the code";
  // Advancing by exactly the lifetime is enough: at the limit the code already counts as expired,
  // and the process can no longer be revived by a resend.
  env->clock().advance(VerikoBackend::codeLifetime);
  EXPECT_EQ(verify(expiring, *backend->lastCode("84922222222")).error(), VERIKOError::OTP_CODE_IS_EXPIRED);
  EXPECT_EQ(resend(expiring).error(), VERIKOError::INVALID_PROCESS_STATUS);

  auto blocked = open();
  // Uses up the allowed attempts with wrong codes, so that the next call shows even the right code
  // being refused.
  for (int i = 0; i < VerikoBackend::attemptsBeforeBlock; ++i) verify(blocked, "bad");
  EXPECT_EQ(verify(blocked, *backend->lastCode("84922222222")).error(), VERIKOError::AUTHORIZATION_IS_ALREADY_BLOCKED);
  EXPECT_EQ(resend(blocked).error(), VERIKOError::AUTHORIZATION_IS_ALREADY_BLOCKED);

  // Injected errors are keyed by call name, so opening the process in between leaves this one
  // waiting for verifyOtp. The failure does not spend the code, which then works on the second
  // try.
  backend->injectError("verifyOtp", VERIKOError::FACE_NETWORK_ERROR);
  auto fresh = open();
  EXPECT_EQ(verify(fresh, *backend->lastCode("84922222222")).error(), VERIKOError::FACE_NETWORK_ERROR);
  EXPECT_TRUE(verify(fresh, *backend->lastCode("84922222222")).isSuccess()) << "an injected error is used once";

  // Running the loop until idle does not move the clock, so the answer stays pending until the two
  // seconds are advanced by hand.
  backend->setLatency(2.0);
  Answer<bool> version;
  VerikoCommons::setVersion(2, version.completion());
  env->mainRunLoop().runUntilIdle();
  EXPECT_EQ(version.count->load(), 0) << "not before the latency";
  env->clock().advance(2.0);
  EXPECT_TRUE(version.wait(*env).value());
  EXPECT_EQ(VerikoCommons::version(), 2);
  // Without this reset the next ask would wait for an answer that is due only after the clock
  // moves.
  backend->setLatency(0);
  EXPECT_EQ(ask<bool>(*env, [](auto done) { VerikoCommons::setVersion(3, done); }).error(),
            VERIKOError::UNSUPPORTED_VERSION);
}

TEST_F(VerikoTest, TheChipAnswersOnlyToTheKeyOfItsOwnZone) {
  backend->addIdentity({"079012345678", "", "84933333333", "", "", "subject-d"});
  // The chip holds its dates as yyMMdd while setData takes dd-MM-yyyy: 900115 matches 15-01-1990,
  // and 300115 matches 15-01-2030.
  ScriptedChip chip{"012345678", "900115", "300115", {}};
  chip.contents.full_name = "NGUYEN VAN AN";
  chip.contents.personal_number = "079012345678";
  chip.contents.mrz = "IDVNM0123456784079012345678<<<";
  backend->placeChip(chip);
  SubjectCreate subject("subject-d");
  auto read = [&] { return ask<NFCInfo>(*env, [&](auto done) { VerikoICAO::startNfcV2(subject, done); }); };

  // No document data has been set yet, so the read fails before any key could be tried on the
  // chip.
  EXPECT_EQ(read().error(), VERIKOError::MRZ_DATA_MISSING);
  // Only the last row matches the chip in all three values. An expiry of 15-01-2031 stands for
  // 310115, not 300115, and that alone denies access.
  const std::tuple<const char*, const char*, const char*, std::optional<VERIKOError>> cases[] = {
      {"012345678", "15-01-1990", "15-01-2031", VERIKOError::NFC_ACCESS_DENIED},  // wrong expiry
      {"012345679", "15-01-1990", "15-01-2030", VERIKOError::NFC_ACCESS_DENIED},  // wrong number
      {"012345678", "1990-01-15", "15-01-2030", VERIKOError::MRZ_DATA_MISSING},   // not a dd-MM-yyyy date
      {"012345678", "15-01-1990", "15-01-2030", std::nullopt},
  };
  for (auto [number, birth, expiry, error] : cases) {
    // The data is shared and replaced on each pass. The malformed date reports missing data, not
    // denied access, so the previous row's key is not used in its place.
    MrzObject::shared()->setData(number, birth, expiry);
    auto result = read();
    if (error) {
      EXPECT_EQ(result.error(), *error) << number << " " << birth << " " << expiry;
    } else {
      ASSERT_TRUE(result.isSuccess());
      EXPECT_EQ(result.value().full_name, "NGUYEN VAN AN");
    }
  }
  // The matching data of the last row is still set, so the next two failures come from the reader
  // and the absent chip, not from the key.
  NFCStandIn::shared()->setReadingAvailable(false);
  EXPECT_EQ(read().error(), VERIKOError::NFC_NOT_AVAILABLE);
  NFCStandIn::shared()->setReadingAvailable(true);
  backend->placeChip(std::nullopt);
  EXPECT_EQ(read().error(), VERIKOError::NFC_TAG_NOT_FOUND);
  // There is still no chip here, yet the error names the subject, so the subject is checked before
  // the tag is looked for.
  EXPECT_EQ(ask<NFCInfo>(*env, [](auto done) { VerikoICAO::startNfcV2(SubjectCreate("nobody"), done); }).error(),
            VERIKOError::SUBJECT_NOT_FOUND);
}

// For outcomes no photograph gives: a queued answer stands in for one reading, in order, and the
// photographs are read again once the queue is empty; an injected error still comes first.
TEST_F(VerikoTest, QueuedRecognitionAnswersTakeThePlaceOfOneReadingEach) {
  OcrInfo empty, known;
  known.document_data.document_number = "079090009999";
  backend->queueOCRAnswer(empty);
  backend->queueOCRAnswer(known);
  // The arguments are the same on each read, so any difference between answers comes from the
  // queue or the injected error.
  auto read = [&] {
    return ask<OcrInfo>(*env,
                        [](auto done) { VerikoICAO::getOCRInfo("bm90IGEgcGljdHVyZQ==", "", OCRType::PASSPORT, done); });
  };
  // A reading that found no number is still a success with an empty field, so callers have to
  // check the number themselves.
  auto first = read();
  ASSERT_TRUE(first.isSuccess());
  EXPECT_EQ(first.value().document_data.document_number, "") << "an empty document number";
  EXPECT_EQ(read().value().document_data.document_number, "079090009999");
  EXPECT_EQ(read().error(), VERIKOError::INVALID_IMAGE) << "the photographs themselves again";
  backend->queueOCRAnswer(known);
  // Injected after the answer was queued but used before it, and without taking it off the queue:
  // the following read still gets the known number.
  backend->injectError("getOCRInfo", VERIKOError::NETWORK_ERROR);
  EXPECT_EQ(read().error(), VERIKOError::NETWORK_ERROR);
  EXPECT_EQ(read().value().document_data.document_number, "079090009999") << "still queued";
  EXPECT_EQ(backend->calls().back().name, "getOCRInfo");
}

TEST_F(VerikoTest, ARestartKeepsTheServiceWithItsIdentitiesAndKey) {
  backend->addIdentity({"079012345678", "", "84944444444", "", "P-9", "subject-e"});
  backend->placeChip(ScriptedChip{"012345678", "900115", "300115", {}});
  std::string key = backend->evidencePublicKeyPEM();
  // Subject, process and code are all obtained before the restart and used after it, which shows
  // that they live with the service and not with the app.
  auto subject = ask<SubjectCreate>(*env, [](auto done) { VerikoICAO::createSubjectId("84955555555", "", done); });
  ASSERT_TRUE(subject.isSuccess());
  auto process = ask<ProcessesCreate>(*env, [&](auto done) {
    VerikoICAO::createProcessId(subject.value(), ProcessType::MOBILE_AUTHENTICATION, Purpose::CREATE, "", "", "", done);
  });
  ASSERT_TRUE(process.isSuccess());
  auto code = backend->lastCode("84955555555");
  ASSERT_TRUE(code);
  // Moves the version away from 1, so that its return to 1 after the restart can be seen.
  ASSERT_TRUE(ask<bool>(*env, [](auto done) { VerikoCommons::setVersion(2, done); }).isSuccess());

  env->restartProcess();

  EXPECT_EQ(VerikoBackend::shared(), backend);
  EXPECT_EQ(VerikoCommons::version(), 1) << "the app sets the framework's version in each process";
  auto identity = ask<eIdentitySubjectGetResponse>(
      *env, [](auto done) { VerikoICAO::getIdentity("079012345678", "", "", "", done); });
  ASSERT_TRUE(identity.isSuccess());
  EXPECT_EQ(identity.value().personal_informations.subject_id, "subject-e");
  auto verified = ask<PerformVerificationResponse>(
      *env, [&](auto done) { VerikoICAO::verifyOtp(*code, subject.value(), process.value(), done); });
  ASSERT_TRUE(verified.isSuccess()) << "the process and its code were the service's";
  EXPECT_EQ(backend->evidencePublicKeyPEM(), key);
  // The token is signed after the restart but checked with the key read before it, so the signing
  // key has to be the same one.
  EXPECT_TRUE(verifyEvidenceToken(verified.value().perform_result.final_result.claim_sources.JWT, key));
  MrzObject::shared()->setData("012345678", "15-01-1990", "15-01-2030");
  EXPECT_TRUE(ask<NFCInfo>(*env, [&](auto done) { VerikoICAO::startNfcV2(subject.value(), done); }).isSuccess())
      << "the document is still on the reader";
}

// Needs no environment. The names must match the enumerators letter for letter, because the view
// tests compare them as event text.
TEST(VERIKOErrorTest, PrintedNamesAreTheCasesOwn) {
  EXPECT_EQ(printedName(VERIKOError::PASSPORT_NUMBER_NO_EXISTED), "PASSPORT_NUMBER_NO_EXISTED");
  EXPECT_EQ(printedName(VERIKOError::EMAIL_ALREADY_EXISTS_OR_PHONE_NUMBER_ALREADY_EXISTS),
            "EMAIL_ALREADY_EXISTS_OR_PHONE_NUMBER_ALREADY_EXISTS");
  EXPECT_EQ(printedName(VERIKOError::INVALID_DOCUMENT_TYPE), "INVALID_DOCUMENT_TYPE");
  EXPECT_FALSE(errorDescription(VERIKOError::OTP_CODE_IS_EXPIRED).empty());
}

}  // namespace
