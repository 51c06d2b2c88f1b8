/*
 * Checks the session that looks an identity up by document number and later registers its owner.
 * The lookup leaves a three-way result: found, unknown, or unsettled. Registration reads it to
 * take the evidence token from the update session or the creation session, and sends nothing while
 * it is unsettled. Identity steps run against the scripted backend, owner requests against the
 * harness's service, where a fault can be set per path. The last tests cover the version step and
 * a service directory whose key signs the evidence.
 */
#include "KORVANE_PELLIX/registration/service/Navexv2.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/RequestIdentifier.h"
#include "KORVANE_PELLIX/core/ServiceDirectory.h"
#include "KORVANE_PELLIX/registration/service/Identity.h"
#include "KORVANE_PELLIX/registration/service/IdentityCreate.h"
#include "KORVANE_PELLIX/registration/service/IdentityUpdate.h"
#include "KORVANE_PELLIX/registration/service/RegistrationHelper.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/FileManager.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/EvidenceToken.h"
#include "platform/vendor/veriko/MRZ.h"
#include "platform/vendor/veriko/VerikoBackend.h"
#include "platform/vendor/veriko/VerikoConfiguration.h"
#include "service/DeviceCrypto.h"
#include "service/TestCA.h"
#include "tests/KORVANE_PELLIX/registration/RegistrationTestSupport.h"
#include "tests/KORVANE_PELLIX/support/ToastText.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using standin::FaultAction;
using standin::RawBody;

constexpr char kCard[] = "079090001234";

// Draws a 3 by 2 black mark on a 6 by 4 canvas and encodes it as PNG, so that registerOwner
// carries a real picture and not arbitrary text.
std::string signatureBase64() {
  auto image = UIGraphicsImageRenderer(CGSize{6, 4}).image([](CGContext& context) {
    setFillColor(UIColor::black());
    context.fill(CGRect{1, 1, 3, 2});
  });
  return base64EncodedString(*image->pngData());
}

class NavexTest : public RegistrationTest {
 protected:
  std::shared_ptr<Navexv2> navex = Navexv2::shared();
  std::shared_ptr<VerikoBackend> backend = VerikoBackend::shared();
  std::shared_ptr<UIViewController> screen = UIViewController::make<UIViewController>();

  void SetUp() override { harness.show(screen); }

  // The wait also ends well when a call finishes without answering, as registerOwner does before a
  // lookup. Tests therefore check count() before they trust at(0).
  std::shared_ptr<Answers<std::optional<bool>>> lookUp(const std::string& number) {
    auto answers = makeAnswers<std::optional<bool>>();
    navex->getIdentity(number, answers->completion(answers));
    EXPECT_TRUE(settle(answers));
    return answers;
  }
  std::shared_ptr<Answers<bool, JSON>> registerOwner(const std::string& username = "nguyenvanan") {
    auto answers = makeAnswers<bool, JSON>();
    navex->registerOwner(username, signatureBase64(), /*registerTrialCert=*/true, answers->completion(answers));
    EXPECT_TRUE(settle(answers));
    return answers;
  }
  // Either argument may be left out; the session then leaves the matching member out of the
  // request. The screen is passed in because a transport failure shows its toast there.
  std::shared_ptr<Answers<std::optional<Data>>> checkExist(std::optional<std::string> username,
                                                           std::optional<std::string> identification) {
    auto answers = makeAnswers<std::optional<Data>>();
    navex->checkExist(screen, username, identification, answers->completion(answers));
    EXPECT_TRUE(settle(answers));
    return answers;
  }
  // Parsing runs with exceptions off, so a body that is not JSON gives a discarded value instead
  // of throwing, and no data at all gives a null value.
  static JSON decoded(const std::optional<Data>& data) {
    return data ? JSON::parse(data->begin(), data->end(), nullptr, false) : JSON();
  }

  /// What a new owner's verification leaves: the subject's phone code, its chip and its face
  /// matched against the chip's document, each step through the identity service. The face
  /// check's token is the evidence.
  std::string evidenceOfARealRun() {
    // The subject returned here ties the steps together: the code goes to its phone, the chip is
    // read for it and the face is checked for it. Using another subject in one step would break
    // the chain the evidence stands for.
    auto subject = backend->createSubject("84912345678", "an@example.com");
    EXPECT_TRUE(subject.isSuccess());
    auto process =
        backend->createProcess(subject.value(), ProcessType::MOBILE_AUTHENTICATION, Purpose::CREATE, "", "", "");
    EXPECT_TRUE(backend->verifyOtp(*backend->lastCode("84912345678"), subject.value(), process.value()).isSuccess());
    // The chip's number and two dates have to equal the three parts of the access key used below.
    // Its personal number is kCard, the same number the face check is asked about.
    ScriptedChip chip{"090001234", "900201", "300201", {}};
    chip.contents.personal_number = kCard;
    backend->placeChip(chip);
    EXPECT_TRUE(backend->readChip(subject.value(), chipAccessKey("090001234", "900201", "300201")).isSuccess());
    auto face = backend->checkFace(subject.value(), FaceMethod::KYC, kCard, /*hasOriginalFrame=*/false);
    EXPECT_TRUE(face.isSuccess());
    // A failed face check gives an empty token, which the caller's token verification then turns
    // into a failed ASSERT.
    return face.isSuccess() ? face.value().verification_result.final_result.claim_sources.JWT : "";
  }
};

TEST_F(NavexTest, OnlyTheUnknownNumberOfTheKindLookedUpMeansUnknown) {
  // The answer has three states: true for a known identity, false for one surely unknown, and
  // nullopt when the lookup proved neither.
  struct Case {
    bool passport;
    VERIKOError error;
    std::optional<bool> answer;
  };
  // An "unknown number" error counts only when it fits the kind of document. For example,
  // PASSPORT_NUMBER_NO_EXISTED gives false on a passport, but on a card it says nothing about the
  // card and gives nullopt, just like a network error.
  const Case cases[] = {
      {true, VERIKOError::PASSPORT_NUMBER_NO_EXISTED, false},
      {false, VERIKOError::PASSPORT_NUMBER_NO_EXISTED, std::nullopt},
      {false, VERIKOError::IDENTITY_CARD_NUMBER_NO_EXISTED, false},
      {true, VERIKOError::IDENTITY_CARD_NUMBER_NO_EXISTED, std::nullopt},
      {false, VERIKOError::NETWORK_ERROR, std::nullopt},
      {true, VERIKOError::INSUFFICIENT_IDENTITY_DATA, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(printedName(c.error) + (c.passport ? " on a passport" : " on a card"));
    navex->setIsPassport(c.passport);
    // Set to true beforehand, so a lookup that forgot to store false or nullopt would leave the
    // old value and fail the check.
    navex->setIsExistCard(true);
    backend->injectError("getIdentity", c.error);
    auto answers = lookUp("C1234567");
    ASSERT_EQ(answers->count(), 1u);
    EXPECT_EQ(std::get<0>(answers->at(0)), c.answer);
    EXPECT_EQ(navex->isExistCard(), c.answer);
    EXPECT_FALSE(answers->anyOnMain()) << "on the framework's queue";
    // The number is kept even when the lookup fails.
    EXPECT_EQ(navex->cardNumber(), "C1234567");
  }
  // The last row ran as a passport, so the number stands in the second argument and the card's
  // place before it is empty.
  auto lookups = backend->calls();
  EXPECT_EQ(lookups.back().arguments, (std::vector<std::string>{"", "C1234567", "", ""})) << "a passport lookup";
}

TEST_F(NavexTest, AFoundIdentityHandsTheUpdateSessionItsSubjectAndContacts) {
  backend->addIdentity({kCard, "", "", "an@example.com", "", "subject-an"});
  // A leftover phone is planted; the identity has no mobile, so the lookup must overwrite it with
  // an empty text and not keep it.
  navex->setPhone("84900000000");
  auto answers = lookUp(kCard);
  ASSERT_EQ(answers->count(), 1u);
  EXPECT_EQ(std::get<0>(answers->at(0)), true);
  EXPECT_EQ(navex->isExistCard(), true);
  EXPECT_EQ(navex->phone(), "") << "an identity without a mobile";
  EXPECT_EQ(navex->email(), "an@example.com");
  EXPECT_EQ(navex->personal_info()->subject_id, "subject-an");
  auto update = IdentityUpdate::shared();
  EXPECT_EQ(update->subjectCreate()->subject_id, "subject-an");
  // The flags follow the contacts found: the empty mobile gives false, the filled email true.
  EXPECT_FALSE(update->isExistPhone());
  EXPECT_TRUE(update->isExistEmail());

  // Leaving the chip road forgets the lookup, not the road's settings.
  navex->setIsPassport(true);
  navex->setNavigationTitle("PASSPORT");
  navex->setIsCannotNFC(true);
  navex->setCounter(30);
  IdentityCreate::shared()->setJwt("token");
  navex->reset();
  // The result is an optional, so this passes only when it holds nothing. A stored false would
  // fail here, because false means "unknown identity" and not "no lookup yet".
  EXPECT_FALSE(navex->isExistCard());
  EXPECT_FALSE(navex->eIdSubject());
  EXPECT_EQ(navex->cardNumber(), "");
  EXPECT_EQ(navex->email(), "");
  EXPECT_TRUE(navex->isPassport());
  EXPECT_EQ(navex->navigationTitle(), "PASSPORT");
  EXPECT_TRUE(navex->isCannotNFC());
  EXPECT_EQ(navex->counter(), 30);
  // One reset also clears the update and creation sessions, so no subject or token of the previous
  // person reaches the next run.
  EXPECT_FALSE(update->subjectCreate());
  EXPECT_FALSE(IdentityCreate::shared()->jwt());
}

TEST_F(NavexTest, LookupsAnsweredOnTheFrameworksQueueWhileMainReadsTheFields) {
  backend->addIdentity({kCard, "", "84912345678", "an@example.com", "", "subject-an"});
  std::vector<std::shared_ptr<Answers<std::optional<bool>>>> all;
  for (int i = 0; i < 20; ++i) {
    auto answers = makeAnswers<std::optional<bool>>();
    // Odd rounds ask for the known card and even rounds for an unknown number, so the fields keep
    // changing while main reads them. The values read are dropped, since the lookup that wrote
    // last is not fixed.
    navex->getIdentity(i % 2 ? kCard : "079000000000", answers->completion(answers));
    all.push_back(answers);
    // What the screens read meanwhile, on main.
    (void)navex->phone();
    (void)navex->email();
    (void)navex->isExistCard();
    (void)navex->personal_info();
    (void)IdentityUpdate::shared()->isExistPhone();
  }
  // Main keeps reading inside the wait too, so the reads overlap with the answers until the last
  // lookup has settled.
  EXPECT_TRUE(harness.runUntil([&] {
    (void)navex->phone();
    return std::all_of(all.begin(), all.end(), [](auto& a) { return a->settled(); });
  }));
  for (auto& answers : all) EXPECT_EQ(answers->count(), 1u);
}

TEST_F(NavexTest, PassportChipDataBecomeThePassportRecord) {
  NFCInfo card;
  card.documentType = DocumentType::CITIZEN_CARD;
  card.full_name = "NGUYEN VAN AN";
  // The result is a pair of which one side is filled: a citizen card comes back as the card data,
  // a passport as the passport record.
  auto [cardData, none] = navex->passportData(card);
  ASSERT_TRUE(cardData);
  EXPECT_EQ(cardData->full_name, "NGUYEN VAN AN");
  EXPECT_FALSE(none);

  NFCInfo chip;
  chip.documentType = DocumentType::PASSPORT;
  chip.documentNumber = "C1234567";
  chip.full_name = "TRAN THI BINH";
  chip.personal_number = "079190001234";
  chip.faceImageBase64 = "/9j/";
  auto [noCard, passport] = navex->passportData(chip);
  EXPECT_FALSE(noCard);
  ASSERT_TRUE(passport);
  // The chip data above set no country, yet the record carries one. In the same way docType is the
  // localized name of the kind and not a value from the chip.
  EXPECT_EQ(passport->country, "VIỆT NAM");
  EXPECT_EQ(passport->docNum, "C1234567");
  EXPECT_EQ(passport->name, "TRAN THI BINH");
  EXPECT_EQ(passport->personalNumber, "079190001234");
  EXPECT_EQ(passport->faceBase, "/9j/");
  EXPECT_EQ(passport->docType, localizedText("text.method.biometric.passport"));
  // The picture travels on as Base64 text in faceBase; no image object is made of it here.
  EXPECT_FALSE(passport->face);
  EXPECT_EQ(passport->gender, "");
}

TEST_F(NavexTest, CheckExistSendsTheChipDocumentsKindWithoutTheDevice) {
  for (bool passport : {false, true}) {
    navex->setIsPassport(passport);
    auto answers = checkExist(std::nullopt, std::string(kCard));
    ASSERT_EQ(answers->count(), 1u);
    EXPECT_TRUE(answers->anyOnMain()) << "a reply answers on main";
    EXPECT_EQ(decoded(std::get<0>(answers->at(0)))["exist"], false);
    auto sent = harness.service().last("/owners/checkExist");
    // The whole body is compared, so an added member fails too: with no username given, the key
    // itself must be absent. The kind follows isPassport, which has to be set before the call.
    EXPECT_EQ(sent->parsedBody, (JSON{{"requestID", requestIdentifier()},
                                      {"lang", currentLanguageCode()},
                                      {"identificationType", passport ? "PASSPORT" : "CITIZENCARD"},
                                      {"identification", kCard}}));
    // The helper's own checkExist sends this header; the call made here must not.
    EXPECT_FALSE(header(*sent, "X-Client-UUID"));
  }
  auto byName = checkExist(std::string("nguyenvanan"), std::nullopt);
  EXPECT_EQ(harness.service().last("/owners/checkExist")->parsedBody["username"], "nguyenvanan");

  // A cut connection still answers, with nullopt and straight from the session's queue. Callers
  // that touch the screen have to move to main themselves in this case.
  fault("/owners/checkExist", FaultAction::reset());
  auto failed = checkExist(std::string("nguyenvanan"), std::nullopt);
  ASSERT_EQ(failed->count(), 1u);
  EXPECT_EQ(std::get<0>(failed->at(0)), std::nullopt);
  EXPECT_FALSE(failed->anyOnMain()) << "without data at once, on the session's queue";
  harness.driver().runUntilIdle();
  EXPECT_TRUE(shownToastText(*screen)) << "the server-failure toast";

  fault("/owners/checkExist", FaultAction::raw(RawBody::nonJSON));
  auto raw = checkExist(std::string("nguyenvanan"), std::nullopt);
  ASSERT_EQ(raw->count(), 1u);
  // The session hands on the bytes unparsed, so a body that is not JSON counts as data, not as a
  // failure.
  EXPECT_TRUE(std::get<0>(raw->at(0))) << "the caller decodes what came";
}

TEST_F(NavexTest, NothingIsRegisteredBeforeALookupSettledTheSession) {
  // No lookup has run, so the session cannot tell which token belongs to the owner; it neither
  // sends nor answers.
  EXPECT_EQ(registerOwner()->count(), 0u);
  EXPECT_TRUE(harness.service().requests("/owners/registration").empty());

  navex->setIsExistCard(false);
  // The token is put into the session that must not be used. With the number unknown the creation
  // session is asked, so the evidence goes out empty although a token exists next door.
  IdentityUpdate::shared()->setJwt("the update session's");
  auto answers = registerOwner();
  ASSERT_EQ(answers->count(), 1u);
  // True says only that a JSON object came back. Here it comes together with error 3908, so
  // callers must read the code before they report success.
  EXPECT_EQ(std::get<0>(answers->at(0)), true) << "a reply object, whatever its code";
  EXPECT_EQ(std::get<1>(answers->at(0))["error"], 3908);
  auto sent = harness.service().last("/owners/registration");
  EXPECT_EQ(sent->parsedBody["identityEvidence"], "") << "the creation session holds none";
  EXPECT_EQ(sent->parsedBody["registerTrialCert"], true);
  EXPECT_FALSE(sent->parsedBody.contains("requestID"));
  EXPECT_FALSE(sent->parsedBody.contains("lang"));
  EXPECT_FALSE(header(*sent, "X-Client-UUID"));

  // Only the lookup result changes, and the same call now takes the token from the update session.
  navex->setIsExistCard(true);
  registerOwner();
  EXPECT_EQ(harness.service().last("/owners/registration")->parsedBody["identityEvidence"], "the update session's");

  fault("/owners/registration", FaultAction::raw(RawBody::array));
  // An array is valid JSON but no reply object: the answer is false with a text under "error",
  // where a service reply has a number. A cut connection below gives false with an empty object.
  auto array = registerOwner();
  EXPECT_FALSE(std::get<0>(array->at(0)));
  EXPECT_TRUE(std::get<1>(array->at(0))["error"].is_string());
  fault("/owners/registration", FaultAction::reset());
  EXPECT_EQ(registerOwner()->at(0), std::make_tuple(false, JSON::object()));
}

TEST_F(NavexTest, OnlyGenuineEvidenceOfADocumentRegistersTheOwner) {
  const std::string genuine = evidenceOfARealRun();
  // Checking the token against the backend's public key returns its claims, which the test can
  // then sign again with a key of its own.
  auto claims = verifyEvidenceToken(genuine, backend->evidencePublicKeyPEM());
  ASSERT_TRUE(claims);
  navex->setIsExistCard(false);

  // Tokens that prove nothing, or not here.
  auto forged = *claims;
  // The claims are those of the genuine token and only the signer differs, so a refusal can come
  // from the signature alone.
  const std::string otherSigners = EvidenceSigner::make()->sign(forged);
  // This subject proves its phone and nothing more. The token is properly signed but names no
  // document.
  auto subject = backend->createSubject("84987654321", "");
  auto process =
      backend->createProcess(subject.value(), ProcessType::MOBILE_AUTHENTICATION, Purpose::CREATE, "", "", "");
  const std::string documentless =
      backend->verifyOtp(*backend->lastCode("84987654321"), subject.value(), process.value())
          .value()
          .perform_result.final_result.claim_sources.JWT;
  // The three tokens fail for different reasons, a foreign signer, no document, and no token at
  // all, yet the service gives each the same code 3908.
  for (const std::string& token : {otherSigners, documentless, std::string()}) {
    IdentityCreate::shared()->setJwt(token);
    auto refused = registerOwner();
    ASSERT_EQ(refused->count(), 1u);
    EXPECT_EQ(std::get<1>(refused->at(0))["error"], 3908) << token;
  }
  // The same user name goes through now, so the refusals above did not reserve it.
  IdentityCreate::shared()->setJwt(genuine);
  auto accepted = registerOwner();
  ASSERT_EQ(accepted->count(), 1u);
  EXPECT_EQ(accepted->at(0), std::make_tuple(true, JSON{{"error", 0}, {"errorDescription", "Successful"}}));
  // The address was never passed to registerOwner; it was given when the subject was created.
  EXPECT_FALSE(harness.service().outbox("an@example.com").empty()) << "the initial password";

  // The lookup by number sends the kind along, so it is set to the card under which the owner was
  // registered.
  navex->setIsPassport(false);
  EXPECT_EQ(decoded(std::get<0>(checkExist(std::nullopt, std::string(kCard))->at(0)))["exist"], true);
  EXPECT_EQ(decoded(std::get<0>(checkExist(std::string("nguyenvanan"), std::nullopt)->at(0)))["exist"], true);
  EXPECT_EQ(std::get<1>(registerOwner()->at(0))["error"], 1032) << "the name is taken now";
  // After 900 seconds the evidence no longer counts. A free user name is used on purpose: with the
  // taken one the refusal might be 1032 and say nothing about the token.
  harness.advance(900);
  EXPECT_EQ(std::get<1>(registerOwner("tranthibinh")->at(0))["error"], 3908) << "expired";
}

TEST_F(NavexTest, TheVersionStepAnswersOnlyWhenTheFrameworkSpeaksVersionTwo) {
  auto answers = makeAnswers<bool>();
  Identity::shared()->setVersion(answers->completion(answers));
  ASSERT_TRUE(settle(answers));
  ASSERT_EQ(answers->count(), 1u);
  EXPECT_TRUE(std::get<0>(answers->at(0)));
  EXPECT_EQ(VerikoCommons::version(), 2);

  // A framework that refuses the version gives no answer at all, not false, so the step after
  // setVersion simply does not start.
  backend->injectError("setVersion", VERIKOError::UNSUPPORTED_VERSION);
  auto refused = makeAnswers<bool>();
  Identity::shared()->setVersion(refused->completion(refused));
  ASSERT_TRUE(settle(refused));
  EXPECT_EQ(refused->count(), 0u);
}

}  // namespace

namespace {

TEST(DemoEvidenceKeyTest, TheDemoServicesKeySignsTheFrameworksEvidence) {
  // This test uses no fixture, so it makes the environment itself and holds it until the end.
  auto env = Environment::make();
  const auto directory = FileManager::defaultManager().temporaryDirectory() / "demo-service";
  std::filesystem::create_directories(directory);
  auto write = [&](const char* name, const std::string& text) {
    // Binary mode keeps the certificate's bytes as they are on platforms that translate line ends.
    std::ofstream(directory / name, std::ios::binary) << text;
  };
  auto authority = standin::TestCA::make("demo root", 0, 4102444800);
  const standin::Bytes root = authority->root().der();
  write("root.der", std::string(root.begin(), root.end()));
  write("vexaapi.plist", standin::Config::forTests({}).vexaapiPlist("https://127.0.0.1:8443/vexa/v1"));
  const std::string key = standin::newEvidenceKeyPEM();
  write("evidence-key.pem", key);

  // The directory has to be taken over before the face check below, because the token is to be
  // signed with the key lying in it.
  ASSERT_TRUE(useServiceDirectory(directory));
  auto backend = VerikoBackend::shared();
  backend->addIdentity({kCard, "", "84912345678", "", "", "subject-demo"});
  // The subject is empty here; the card number leads to the identity added above.
  auto face = backend->checkFace(SubjectCreate(), FaceMethod::VERIFY, kCard, /*hasOriginalFrame=*/false);
  ASSERT_TRUE(face.isSuccess());
  const std::string token = face.value().verification_result.final_result.claim_sources.JWT;
  // The public key is derived from the text written to the file, so the token verifies only if the
  // backend signed with exactly that key and not with one of its own.
  EXPECT_TRUE(standin::verifyES256Token(token, *standin::evidencePublicKeyPEM(key))) << "the service verifies it";

  // Only the key file is spoilt while the other two stay as they were, so the refusal must come
  // from the key.
  write("evidence-key.pem", "not a key");
  EXPECT_FALSE(useServiceDirectory(directory));
}

}  // namespace
