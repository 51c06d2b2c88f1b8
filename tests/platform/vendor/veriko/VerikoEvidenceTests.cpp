/*
 * Runs the framework's calls against the scripted backend and checks what its signed tokens claim,
 * which subjects it finds again, and how a malformed token is refused. Calls that answer through a
 * callback go through ask, which turns the main loop until the answer is there; checkFace is
 * called on the backend and returns directly. The usual path is a new subject, its phone code, a
 * chip read and then a face check, whose token carries what the earlier steps established. The
 * backend and the typed document values are shared objects, so order matters within a test.
 */
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIImage.h"
#include "platform/vendor/veriko/EvidenceToken.h"
#include "platform/vendor/veriko/VerikoBackend.h"
#include "platform/vendor/veriko/VerikoConfiguration.h"
#include "platform/vendor/veriko/VerikoICAO.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

/// One framework call run to its answer on the main loop.
template <class T, class Call>
VERIKOResult<T> ask(Environment& env, Call call) {
  // The callback holds its own shares of both objects, so they stay valid even if it runs after
  // the wait has ended.
  auto result = std::make_shared<std::optional<VERIKOResult<T>>>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  call([result, done](VERIKOResult<T> r) {
    *result = std::move(r);
    // Set only after the result is stored: whoever sees the flag as true also sees the answer,
    // even if the callback runs on another thread.
    done->store(true);
  });
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to return
  // one.
  EXPECT_TRUE(env.mainRunLoop().runUntil([&] { return done->load(); }));
  return std::move(**result);
}

// Members are built in this order and destroyed in reverse, so the environment exists before the
// backend is asked for and outlasts the fixture's hold on it.
struct VerikoEvidenceTest : ::testing::Test {
  std::shared_ptr<Environment> env = Environment::make();
  std::shared_ptr<VerikoBackend> backend = VerikoBackend::shared();

  // A token that does not verify is reported and yields an empty object, so the caller's checks go
  // on and find their claims missing.
  JSON claims(const std::string& token) {
    auto read = verifyEvidenceToken(token, backend->evidencePublicKeyPEM());
    EXPECT_TRUE(read) << "the token verifies under the framework's key";
    return read.value_or(JSON::object());
  }

  /// A new subject for `mobile` with its phone code verified: the subject and that code's token.
  std::pair<SubjectCreate, std::string> verifiedPhone(const std::string& mobile, const std::string& email) {
    auto subject =
        ask<SubjectCreate>(*env, [&](auto done) { VerikoICAO::createSubjectId(mobile, email, std::move(done)); });
    EXPECT_TRUE(subject.isSuccess());
    auto process = ask<ProcessesCreate>(*env, [&](auto done) {
      VerikoICAO::createProcessId(subject.value(), ProcessType::MOBILE_AUTHENTICATION, Purpose::CREATE, "", "", "",
                                  std::move(done));
    });
    EXPECT_TRUE(process.isSuccess());
    auto verified = ask<PerformVerificationResponse>(*env, [&](auto done) {
      // The code comes from the backend, where a person would type it in from the phone. The
      // optional is dereferenced directly, so a code for this number must exist by now, which is
      // why the process is created first.
      VerikoICAO::verifyOtp(*backend->lastCode(mobile), subject.value(), process.value(), std::move(done));
    });
    EXPECT_TRUE(verified.isSuccess());
    return {subject.value(), verified.value().perform_result.final_result.claim_sources.JWT};
  }

  // The chip is placed and the typed values are set before reading starts. The dates are fixed
  // here, so a chip passed in must carry 900115 and 300115 to match them; only the document number
  // is taken from the chip.
  NFCInfo readChip(const SubjectCreate& subject, const ScriptedChip& chip) {
    backend->placeChip(chip);
    MrzObject::shared()->setData(chip.documentNumber, "15-01-1990", "15-01-2030");
    auto read = ask<NFCInfo>(*env, [&](auto done) { VerikoICAO::startNfcV2(subject, std::move(done)); });
    EXPECT_TRUE(read.isSuccess());
    // A failed read is already reported above; the empty value avoids asking a failed result for
    // its content.
    return read.isSuccess() ? read.value() : NFCInfo{};
  }

  // The short number is not the end of the personal number, so a test can tell which of the two a
  // token or lookup used.
  static ScriptedChip citizenCard() {
    ScriptedChip chip{"012345678", "900115", "300115", {}};
    chip.contents.personal_number = "079090001234";
    chip.contents.documentType = DocumentType::CITIZEN_CARD;
    return chip;
  }
};

TEST_F(VerikoEvidenceTest, TokensNameWhoseIdentityTheyProveAndItsDocumentOnceKnown) {
  auto [subject, phoneToken] = verifiedPhone("84911111111", "an@example.com");
  JSON phone = claims(phoneToken);
  EXPECT_EQ(phone["sub"], subject.subject_id);
  EXPECT_EQ(phone["phone_number"], "84911111111");
  EXPECT_EQ(phone["email"], "an@example.com");
  // These claims must be absent and not merely empty: a phone code proves nothing about a document
  // or a name.
  EXPECT_FALSE(phone.contains("document_number")) << "no document before the chip or a face match";
  EXPECT_FALSE(phone.contains("document_type"));
  EXPECT_FALSE(phone.contains("full_name"));

  auto card = citizenCard();
  card.contents.full_name = "NGUYEN VAN AN";
  readChip(subject, card);
  // The same subject is passed on, so this token has to join the phone verified earlier with the
  // document from the chip.
  auto face = backend->checkFace(subject, FaceMethod::KYC, "079090001234", /*hasOriginalFrame=*/false);
  ASSERT_TRUE(face.isSuccess());
  JSON matched = claims(face.value().verification_result.final_result.claim_sources.JWT);
  EXPECT_EQ(matched["sub"], subject.subject_id);
  EXPECT_EQ(matched["document_number"], "079090001234") << "a citizen card by its 12-digit number";
  EXPECT_EQ(matched["document_type"], "CITIZEN_CARD");
  EXPECT_EQ(matched["full_name"], "NGUYEN VAN AN") << "the holder's name as the chip gave it";
  EXPECT_EQ(matched["phone_number"], "84911111111");
}

TEST_F(VerikoEvidenceTest, AFaceMatchAloneProvesTheKnownDocument) {
  // The identity is put in directly, with no phone code or chip read, so the match can rest only
  // on what is stored here.
  backend->addIdentity({"", "C7654321", "84922222222", "binh@example.com", "", "subject-binh"});
  // No subject is named; the backend has to find subject-binh through the passport number, and the
  // token's "sub" shows that it did.
  auto face = backend->checkFace(SubjectCreate(), FaceMethod::VERIFY, "C7654321", /*hasOriginalFrame=*/false);
  ASSERT_TRUE(face.isSuccess());
  JSON matched = claims(face.value().verification_result.final_result.claim_sources.JWT);
  EXPECT_EQ(matched["sub"], "subject-binh");
  EXPECT_EQ(matched["document_number"], "C7654321");
  EXPECT_EQ(matched["document_type"], "PASSPORT");
  EXPECT_EQ(matched["email"], "binh@example.com");

  // Here the subject is known and the document is not, which shows that naming a subject is not
  // enough for a match.
  auto refused = backend->checkFace(SubjectCreate("subject-binh"), FaceMethod::VERIFY, "C0000000",
                                    /*hasOriginalFrame=*/false);
  EXPECT_EQ(refused.error(), VERIKOError::FACE_MATCHING_FAIL) << "an unknown document matches nothing";
}

TEST_F(VerikoEvidenceTest, AFaceCheckNobodyScriptedHandsBackAPortraitThatDecodes) {
  auto [subject, token] = verifiedPhone("84955555555", "");
  auto face = backend->checkFace(subject, FaceMethod::KYC_NON_CHIP, "", /*hasOriginalFrame=*/true);
  ASSERT_TRUE(face.isSuccess());
  // Asserted before front() is called, which is undefined on an empty list.
  ASSERT_EQ(face.value().faceImageList.size(), 1u);
  auto bytes = dataFromBase64(face.value().faceImageList.front());
  ASSERT_TRUE(bytes);
  // Decoding base64 shows only that the text is well formed; building the image and checking its
  // 150 by 200 size shows that it is a picture.
  auto portrait = UIImage::fromData(*bytes);
  ASSERT_TRUE(portrait) << "the picture decodes";
  EXPECT_EQ(portrait->size().width, 150);
  EXPECT_EQ(portrait->size().height, 200);
}

TEST_F(VerikoEvidenceTest, ASubjectWhoseChipWasReadStaysKnownByItsDocumentPhoneAndAddress) {
  auto [subject, token] = verifiedPhone("84933333333", "chi@example.com");
  const std::string card = "079090001234";
  // The lookup must fail before the chip is read, which makes the later success the work of the
  // read. Another test uses the same card number, so this also needs a backend that has not kept
  // that test's subject.
  EXPECT_EQ(ask<eIdentitySubjectGetResponse>(
                *env, [&](auto done) { VerikoICAO::getIdentity(card, "", "", "", std::move(done)); })
                .error(),
            VERIKOError::IDENTITY_CARD_NUMBER_NO_EXISTED);
  readChip(subject, citizenCard());

  struct Lookup {
    const char *card, *passport, *mobile, *email;
  };
  // One key is given at a time, so each has to find the subject by itself. The pointer into card
  // stays valid because card is neither changed nor destroyed before the loop ends.
  const Lookup lookups[] = {{card.c_str(), "", "", ""}, {"", "", "84933333333", ""}, {"", "", "", "chi@example.com"}};
  for (const auto& lookup : lookups) {
    auto found = ask<eIdentitySubjectGetResponse>(*env, [&](auto done) {
      VerikoICAO::getIdentity(lookup.card, lookup.passport, lookup.mobile, lookup.email, std::move(done));
    });
    ASSERT_TRUE(found.isSuccess()) << lookup.card << lookup.mobile << lookup.email;
    EXPECT_EQ(found.value().personal_informations.subject_id, subject.subject_id);
    EXPECT_EQ(found.value().personal_informations.mobile, "84933333333");
    EXPECT_EQ(found.value().personal_informations.email, "chi@example.com");
  }

  // A later face check of the known owner names no subject: the document finds it.
  backend->placeChip(std::nullopt);
  auto face = backend->checkFace(SubjectCreate(), FaceMethod::VERIFY, card, /*hasOriginalFrame=*/false);
  ASSERT_TRUE(face.isSuccess());
  EXPECT_EQ(claims(face.value().verification_result.final_result.claim_sources.JWT)["sub"], subject.subject_id);

  // A passport's chip is known by its own number.
  auto [traveller, travellerToken] = verifiedPhone("84944444444", "");
  // No personal number is set on this chip, which leaves the document number as the key to look it
  // up by.
  ScriptedChip passport{"C1234567", "900115", "300115", {}};
  passport.contents.documentType = DocumentType::PASSPORT;
  readChip(traveller, passport);
  auto byPassport = ask<eIdentitySubjectGetResponse>(
      *env, [&](auto done) { VerikoICAO::getIdentity("", "C1234567", "", "", std::move(done)); });
  ASSERT_TRUE(byPassport.isSuccess());
  EXPECT_EQ(byPassport.value().personal_informations.subject_id, traveller.subject_id);
}

TEST(EvidenceTokenTest, AHeaderOfTheWrongTypesIsRefusedNotThrown) {
  auto env = Environment::make();
  auto signer = EvidenceSigner::make();
  // Turns base64 into the form that tokens use: "-" and "_" replace "+" and "/", and the padding
  // goes. "{}" becomes e30= and then e30.
  auto encode = [](const std::string& text) {
    std::string out = base64EncodedString(Data(text.begin(), text.end()));
    for (auto& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!out.empty() && out.back() == '=') out.pop_back();
    return out;
  };
  const std::string token = signer->sign(JSON{{"sub", "x"}});
  // Keeps everything from the first dot on, so payload and signature are real and only the header
  // is replaced.
  const std::string rest = token.substr(token.find('.'));
  // The headers are a number as algorithm, an array, a bare string, an object without an algorithm
  // and text that is not JSON. Each must come back as a refusal; an exception would end the test
  // as a failure.
  for (const char* header : {R"({"alg": 256})", R"(["ES256"])", R"("ES256")", "{}", "not json"})
    EXPECT_FALSE(verifyEvidenceToken(encode(header) + rest, signer->publicKeyPEM())) << header;
  // The untouched token still verifies, so the refusals above are due to the headers and not to
  // the key or the signer.
  EXPECT_TRUE(verifyEvidenceToken(token, signer->publicKeyPEM()));
}

}  // namespace
