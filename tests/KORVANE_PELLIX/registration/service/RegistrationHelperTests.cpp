/*
 * Checks the client for registering a new owner: initialize sends a code to the phone, resend and
 * verify handle it, finalize sends the form, and checkExist asks whether a name or document is
 * taken. The steps form a chain in which the responseID of one reply is the requestID of the next,
 * so the helpers below pass ids along. Much of the checking concerns how a call answers: which
 * replies pass on, which give silence, and where finalize answers twice. Requests are compared
 * with what the harness's service recorded. Short tests of phone numbers, raw values and image
 * resizing close the file.
 */
#include "KORVANE_PELLIX/registration/service/RegistrationHelper.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/RequestIdentifier.h"
#include "KORVANE_PELLIX/registration/service/ImageResizing.h"
#include "KORVANE_PELLIX/registration/service/PhoneToMsisdn.h"
#include "KORVANE_PELLIX/registration/service/RegistrationVerify.h"
#include "platform/foundation/Data.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"
#include "service/routes/Registrations.h"
#include "tests/KORVANE_PELLIX/registration/RegistrationTestSupport.h"
#include "tests/KORVANE_PELLIX/support/ToastText.h"

namespace {

using standin::FaultAction;
using standin::RawBody;

constexpr char kMsisdn[] = "84912345678";
constexpr char kEmail[] = "an@example.com";

using InitAnswers = Answers<int64_t, JSON, std::optional<int>, std::optional<NSError>>;
using CodeAnswers = Answers<int64_t, JSON>;
using FinalAnswers = Answers<bool, JSON>;

std::shared_ptr<UIImage> picture(bool opaque = true) {
  UIGraphicsImageRendererFormat format;
  // A fixed scale of 1 makes the 8 by 6 points also 8 by 6 pixels, whatever the device's screen
  // scale is.
  format.scale = 1;
  format.opaque = opaque;
  return UIGraphicsImageRenderer(CGSize{8, 6}, format).image([](CGContext& context) {
    setFillColor(UIColor(0.8, 0.1, 0.1, 1));
    context.fill(CGRect{0, 0, 4, 6});
  });
}

// Quality 0.0 is the strongest JPEG compression, which keeps the request bodies small.
std::string jpegBase64() { return base64EncodedString(*picture()->jpegData(0.0)); }
// Drawn without the opaque flag, so the unpainted half stays transparent as in a signature; JPEG
// could not keep that.
std::string pngBase64() { return base64EncodedString(*picture(false)->pngData()); }

class RegistrationHelperTest : public RegistrationTest {
 protected:
  std::shared_ptr<RegistrationHelper> helper = RegistrationHelper::shared();

  std::shared_ptr<InitAnswers> initialize(const std::string& msisdn = kMsisdn, const std::string& email = kEmail) {
    auto answers = std::make_shared<InitAnswers>();
    // The four values are the service's code, the reply object, a status and an error. The last
    // two are empty when the service accepts.
    helper->registrationInitialize(msisdn, email, answers->callback(answers));
    EXPECT_TRUE(settle(answers));
    return answers;
  }
  std::shared_ptr<CodeAnswers> resend(const std::string& requestID) {
    auto answers = std::make_shared<CodeAnswers>();
    helper->registrationResendOTP(requestID, answers->completion(answers));
    EXPECT_TRUE(settle(answers));
    return answers;
  }
  std::shared_ptr<CodeAnswers> verify(const std::string& requestID, const std::string& otp) {
    auto answers = std::make_shared<CodeAnswers>();
    helper->registrationVerify(requestID, otp, answers->completion(answers));
    EXPECT_TRUE(settle(answers));
    return answers;
  }
  std::shared_ptr<FinalAnswers> finalize(const JSON& body) {
    auto answers = std::make_shared<FinalAnswers>();
    // One request can bring two answers here, as the HTTP 400 case with a JSON body shows, so
    // tests look at count() and not only at the first answer.
    helper->registrationFinalize(body, answers->callback(answers));
    EXPECT_TRUE(settle(answers));
    return answers;
  }
  std::shared_ptr<Answers<JSON>> checkExist(std::optional<std::string> username,
                                            std::optional<std::string> identification) {
    auto answers = std::make_shared<Answers<JSON>>();
    helper->checkExist(username, identification, answers->completion(answers));
    EXPECT_TRUE(settle(answers));
    return answers;
  }
  std::string lastCode() {
    auto outbox = harness.service().outbox(kMsisdn);
    // The check comes first because back() on an empty list is undefined; a phone that got no code
    // gives an empty text.
    return outbox.empty() ? std::string() : outbox.back().code;
  }
  /// A registration whose code was accepted: the verification "responseID".
  std::string verifiedRegistration() {
    auto started = initialize();
    EXPECT_EQ(started->count(), 1u);
    const std::string id = std::get<1>(started->at(0)).value("responseID", "");
    auto verified = verify(id, lastCode());
    EXPECT_EQ(verified->count(), 1u);
    return RegistrationVerify(std::get<1>(verified->at(0))).responseID;
  }
  // Builds a form the service accepts: the date as year-month-day, the pictures as JPEG and the
  // signature as PNG. Tests of refusals change one member of it.
  JSON finalizeBody(const std::string& requestID, const std::string& documentType = "CITIZEN-IDENTITY-CARD") {
    JSON body{{"requestID", requestID},       {"lang", currentLanguageCode()},
              {"username", "nguyenvanan"},    {"fullname", "NGUYỄN VĂN AN"},
              {"dateOfBirth", "1990-02-01"},  {"documentNumber", "079090001234"},
              {"documentType", documentType}, {"documentFront", jpegBase64()},
              {"picture", jpegBase64()},      {"gender", "MALE"},
              {"nationality", "Việt Nam"},    {"placeOfResidence", "QUẬN 1, THÀNH PHỐ HỒ CHÍ MINH"},
              {"registerTrialCert", true},    {"handSignature", pngBase64()}};
    // A card needs its back and a passport must not have one, so the member is added by kind.
    if (documentType != "PASSPORT-ID") body["documentBack"] = jpegBase64();
    return body;
  }
};

TEST_F(RegistrationHelperTest, InitializeGoesOutAsTheServiceReadsItAndKeepsTheAcceptedContact) {
  auto answers = initialize();
  ASSERT_EQ(answers->count(), 1u);
  auto [code, reply, status, error] = answers->at(0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(reply["otpFormat"], "XXX-XXX");
  EXPECT_TRUE(reply["responseID"].is_string());
  EXPECT_FALSE(status);
  EXPECT_FALSE(error);
  EXPECT_FALSE(answers->anyOnMain()) << "answered on the session's queue";
  EXPECT_EQ(helper->email(), kEmail);
  EXPECT_EQ(helper->phone(), kMsisdn);
  // The announced format XXX-XXX makes seven characters: three, the hyphen, three.
  EXPECT_EQ(lastCode().size(), 7u) << "a code went to the phone";

  auto sent = harness.service().last("/registrations/initialize");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->verdict, "ok");
  // This request puts a blank before its identifier, as the expected body below spells out. The
  // resend and checkExist requests go without it, so the blank must not move into shared code.
  EXPECT_TRUE(sent->requestIDLeadingBlank);
  EXPECT_EQ(sent->requestIDVendor, AppHarness::vendorID);
  EXPECT_EQ(header(*sent, "X-Client-UUID"), AppHarness::vendorID);
  EXPECT_FALSE(header(*sent, "X-Amz-Security-Token")) << "no token";
  EXPECT_EQ(sent->parsedBody, (JSON{{"requestID", " " + requestIdentifier()},
                                    {"lang", currentLanguageCode()},
                                    {"email", kEmail},
                                    {"msisdn", kMsisdn}}));

  // Another code, the service's or injected, keeps the accepted contact.
  auto again = initialize("84987654321", "binh@example.com");
  ASSERT_EQ(again->count(), 1u);
  EXPECT_EQ(std::get<0>(again->at(0)), 0) << "another phone has no delay running";
  auto during = initialize(kMsisdn, "other@example.com");
  ASSERT_EQ(during->count(), 1u);
  EXPECT_EQ(std::get<0>(during->at(0)), 3251) << "the resend delay of that phone runs";
  // No time has passed on the harness's clock since the first code, so the full 60 seconds remain.
  EXPECT_EQ(std::get<1>(during->at(0))["nextOtpDelay"], 60);
  fault("/registrations/initialize", FaultAction::reply(1004, "refused"));
  EXPECT_EQ(std::get<0>(initialize(kMsisdn, "third@example.com")->at(0)), 1004);
  EXPECT_EQ(helper->email(), "binh@example.com");
  EXPECT_EQ(helper->phone(), "84987654321");
}

TEST_F(RegistrationHelperTest, InitializeAnswersNothingWithoutAReplyObject) {
  // This platform's sessions hand no response with a transport error, so a connection cut after
  // the headers is a failure without a response here too: nothing, as for no response at all.
  const std::pair<const char*, FaultAction> silent[] = {
      {"drop", FaultAction::drop()},
      {"reset", FaultAction::reset()},
      {"not JSON", FaultAction::raw(RawBody::nonJSON)},
      {"an array", FaultAction::raw(RawBody::array)},
      {"empty", FaultAction::raw(RawBody::empty)},
      {"no error", FaultAction::removeField("error")},
  };
  // Each row takes away one thing an answer needs: the connection, the JSON, the object form, or
  // the "error" member. The caller hears nothing in any of these cases.
  for (const auto& [name, action] : silent) {
    fault("/registrations/initialize", action);
    EXPECT_EQ(initialize()->count(), 0u) << name;
  }
  // None of the failed attempts may store its contact, which is kept only for an accepted one.
  EXPECT_EQ(helper->email(), "");
}

TEST_F(RegistrationHelperTest, TheCodeIsResentAndVerifiedWithTheServicesResponseIDs) {
  auto started = initialize();
  const std::string first = std::get<1>(started->at(0))["responseID"];
  // Asked in the same second as initialize, so the service refuses and names the wait of 60
  // seconds. The refusal does not use up the id, since it is sent again below.
  auto early = resend(first);
  ASSERT_EQ(early->count(), 1u);
  EXPECT_EQ(std::get<0>(early->at(0)), 3251);
  EXPECT_EQ(std::get<1>(early->at(0))["nextOtpDelay"], 60);

  // Exactly 60 seconds are enough; the delay counts as over at its end.
  harness.advance(60);
  auto resent = resend(first);
  ASSERT_EQ(resent->count(), 1u);
  EXPECT_EQ(std::get<0>(resent->at(0)), 0);
  const std::string second = std::get<1>(resent->at(0))["responseID"];
  // The resend hands out a new id, and the verifications below use that one.
  EXPECT_NE(second, first);
  auto sent = harness.service().last("/registrations/reSendOTP");
  EXPECT_FALSE(sent->requestIDLeadingBlank);
  EXPECT_EQ(sent->parsedBody, (JSON{{"requestID", first}, {"lang", currentLanguageCode()}}));
  EXPECT_EQ(header(*sent, "X-Client-UUID"), AppHarness::vendorID);

  // Wrong codes count down, then the code locks.
  const std::string code = lastCode();
  // Five tries belong to a code: four wrong ones leave 4, 3, 2 and 1, and the fifth, after the
  // loop, locks it.
  for (int left = 4; left >= 1; --left) {
    auto wrong = verify(second, "000-000");
    ASSERT_EQ(wrong->count(), 1u);
    RegistrationVerify record(std::get<1>(wrong->at(0)));
    EXPECT_EQ(record.errorCode, 1004);
    EXPECT_EQ(record.remainingCounter, left);
  }
  auto verifySent = harness.service().last("/registrations/verify");
  EXPECT_TRUE(verifySent->parsedBody["otp"].is_string());
  EXPECT_EQ(verifySent->parsedBody["requestID"], second);
  // The recorded body is masked while the parsed one still holds the code, so checks of the value
  // must use parsedBody.
  EXPECT_NE(verifySent->body.find("<redacted>"), std::string::npos) << "the code is no journal's business";
  auto locked = RegistrationVerify(std::get<1>(verify(second, "000-000")->at(0)));
  EXPECT_EQ(locked.errorCode, 3922);
  EXPECT_GT(locked.tempLockoutDuration, 0);
  // The right code is refused as well while the lock holds, with the same 3922, so a user cannot
  // tell from it whether the guess was right.
  EXPECT_EQ(RegistrationVerify(std::get<1>(verify(second, code)->at(0))).errorCode, 3922);

  // A new code after the delay is accepted once.
  harness.advance(60);
  // The way out of the lock is another code: after the delay a resend brings a new id, under which
  // verification starts afresh.
  const std::string third = std::get<1>(resend(second)->at(0))["responseID"];
  auto accepted = RegistrationVerify(std::get<1>(verify(third, lastCode())->at(0)));
  EXPECT_EQ(accepted.errorCode, 0);
  EXPECT_FALSE(accepted.responseID.empty());
  // The same correct code comes a second time and is refused, so an id is used up by its success.
  EXPECT_EQ(std::get<0>(verify(third, lastCode())->at(0)), 3921) << "the code road of that id is over";
}

TEST_F(RegistrationHelperTest, CodeRepliesPassEveryCodeOnAndNothingElse) {
  const std::string id = std::get<1>(initialize()->at(0))["responseID"];
  // The replies are injected, so the code "123-456" is never judged; what matters is that each
  // numeric error, known to the client or not, reaches the caller unchanged.
  const std::pair<const char*, FaultAction> answered[] = {
      {"0", FaultAction::reply(0, "ok")},
      {"1004", FaultAction::reply(1004, "wrong", JSON{{"remainingCounter", 2}})},
      {"1032", FaultAction::reply(1032, "taken")},
      {"3249", FaultAction::reply(3249, "held")},
      {"3251 with the delay", FaultAction::reply(3251, "wait", JSON{{"nextOtpDelay", 42}})},
      {"3251 without it", FaultAction::reply(3251, "wait")},
      {"an unknown code", FaultAction::reply(987654, "who knows")},
  };
  for (const auto& [name, action] : answered) {
    SCOPED_TRACE(name);
    fault("/registrations/reSendOTP", action);
    // Both paths get the same reply, which lets the two answers be compared directly below.
    fault("/registrations/verify", action);
    auto resent = resend(id);
    auto verified = verify(id, "123-456");
    ASSERT_EQ(resent->count(), 1u);
    ASSERT_EQ(verified->count(), 1u);
    EXPECT_EQ(std::get<0>(resent->at(0)), action.code);
    EXPECT_EQ(std::get<1>(verified->at(0)), std::get<1>(resent->at(0)));
  }
  // Among these is the text "0" under "error". It must not be read as the number 0, because that
  // would turn a malformed reply into a success.
  const std::pair<const char*, FaultAction> silent[] = {
      {"not JSON", FaultAction::raw(RawBody::nonJSON)},
      {"an array", FaultAction::raw(RawBody::array)},
      {"no error", FaultAction::removeField("error")},
      {"a text error", FaultAction::setField("error", "0")},
      {"drop", FaultAction::drop()},
      {"reset", FaultAction::reset()},
  };
  for (const auto& [name, action] : silent) {
    SCOPED_TRACE(name);
    fault("/registrations/reSendOTP", action);
    fault("/registrations/verify", action);
    EXPECT_EQ(resend(id)->count(), 0u);
    EXPECT_EQ(verify(id, "123-456")->count(), 0u);
  }
}

TEST_F(RegistrationHelperTest, FinalizeSendsTheFormsBodyUntouchedAndRegistersTheOwner) {
  const std::string id = verifiedRegistration();
  ASSERT_FALSE(id.empty());
  const JSON body = finalizeBody(id);
  auto done = finalize(body);
  ASSERT_EQ(done->count(), 1u);
  EXPECT_EQ(done->at(0), std::make_tuple(true, JSON{{"error", 0}, {"errorDescription", "Successful"}}));
  auto sent = harness.service().last("/registrations/finalize");
  // The client adds neither requestID nor lang here, unlike in the other calls, so the form has to
  // bring both.
  EXPECT_EQ(sent->parsedBody, body) << "nothing added, nothing changed";
  EXPECT_TRUE(sent->warnings.empty());
  EXPECT_EQ(header(*sent, "X-Client-UUID"), AppHarness::vendorID);
  // The password goes to the email given to initialize; the form itself holds no address.
  EXPECT_FALSE(harness.service().outbox(kEmail).empty()) << "the new owner's initial password";

  auto exists = checkExist(std::string("nguyenvanan"), std::nullopt);
  ASSERT_EQ(exists->count(), 1u);
  EXPECT_EQ(std::get<0>(exists->at(0))["exist"], true);
  // Both the used verification and the taken user name would be reasons to refuse. The answer 3921
  // shows that the verification is looked at first.
  EXPECT_EQ(std::get<1>(finalize(finalizeBody(id))->at(0))["error"], 3921) << "a verification finalises once";

  // The same user name again is taken; a passport goes without its back.
  harness.advance(60);
  // The same phone starts again, which works only because the clock has just passed its 60-second
  // delay.
  const std::string next = verifiedRegistration();
  // A taken name does not spend the verification: the same id serves the passport form below.
  EXPECT_EQ(std::get<1>(finalize(finalizeBody(next))->at(0))["error"], 1032);
  JSON passport = finalizeBody(next, "PASSPORT-ID");
  passport["username"] = "tranthibinh";
  // With this switch on, the service takes the form but answers 3249 instead of registering at
  // once. To get that far the passport has to pass without a back picture and under a free name.
  standin::setRegistrationsHeldForReview(harness.service(), true);
  EXPECT_EQ(std::get<1>(finalize(passport)->at(0))["error"], 3249);
}

TEST_F(RegistrationHelperTest, TheServiceRefusesFinalisationsOfTheWrongForm) {
  const std::string id = verifiedRegistration();
  // Every row breaks one rule in a form that is otherwise accepted, so the refusal can be traced
  // to that rule. "1990-02-30", for instance, has the right shape but names no real day.
  struct Case {
    const char* name;
    std::function<void(JSON&)> change;
  };
  const Case cases[] = {
      {"a date of another form", [](JSON& b) { b["dateOfBirth"] = "01-02-1990"; }},
      {"no such day", [](JSON& b) { b["dateOfBirth"] = "1990-02-30"; }},
      {"an unknown document type", [](JSON& b) { b["documentType"] = "DRIVING-LICENCE"; }},
      {"a PNG front", [](JSON& b) { b["documentFront"] = pngBase64(); }},
      {"no back for a card", [](JSON& b) { b.erase("documentBack"); }},
      {"a back for a passport", [](JSON& b) { b["documentType"] = "PASSPORT-ID"; }},
      {"a JPEG signature", [](JSON& b) { b["handSignature"] = jpegBase64(); }},
      {"a signature that is no Base64", [](JSON& b) { b["handSignature"] = "not base64!"; }},
      {"an unknown gender", [](JSON& b) { b["gender"] = "M"; }},
      {"another's verification", [](JSON& b) { b["requestID"] = "AAAAAAAA-0000-0000-0000-000000000000"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, so a change never carries over into the next.
    JSON body = finalizeBody(id);
    c.change(body);
    auto answers = finalize(body);
    ASSERT_GE(answers->count(), 1u);
    // A refusal may come as false, or as true with a code other than 0; only true together with
    // code 0 would mean that the form was accepted.
    EXPECT_FALSE(std::get<0>(answers->at(0)) && std::get<1>(answers->at(0))["error"] == 0);
  }
  // The id that served all the refused forms still registers the owner, so a user can correct a
  // form without verifying the phone again.
  EXPECT_EQ(std::get<1>(finalize(finalizeBody(id))->at(0))["error"], 0) << "the refusals spent nothing";
}

TEST_F(RegistrationHelperTest, FinalizeAnswersOncePerConditionThatHolds) {
  // The expected answers are listed in order. An empty list means that finalize stays silent.
  struct Case {
    const char* name;
    FaultAction action;
    std::vector<std::tuple<bool, JSON>> expected;
  };
  const JSON refusal{{"error", 9400}, {"errorDescription", "bad"}};
  // An HTTP error and a JSON body are judged apart. A 400 with JSON therefore answers twice, first
  // false with an empty object and then true with the refusal; without JSON only the first comes.
  // Callers must be ready for the second answer after having handled the first.
  const Case cases[] = {
      {"400 with JSON", FaultAction::httpStatus(400, refusal.dump()), {{false, JSON::object()}, {true, refusal}}},
      {"400 without", FaultAction::httpStatus(400, "bad", "text/plain"), {{false, JSON::object()}}},
      {"500 with JSON", FaultAction::httpStatus(500, refusal.dump()), {{false, JSON::object()}, {true, refusal}}},
      {"500 without", FaultAction::httpStatus(500, ""), {{false, JSON::object()}}},
      {"not JSON", FaultAction::raw(RawBody::nonJSON), {}},
      {"reset", FaultAction::reset(), {{false, JSON::object()}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fault("/registrations/finalize", c.action);
    // The fault answers before the id is looked at, so "x" does as well as a real one.
    auto answers = finalize(finalizeBody("x"));
    // Stops on a differing count, since the loop below would otherwise read an answer that was
    // never recorded.
    ASSERT_EQ(answers->count(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(answers->at(i), c.expected[i]);
  }
}

TEST_F(RegistrationHelperTest, CheckExistSendsTheDocumentKindsNameAndTheDevice) {
  const std::string vendor = AppHarness::vendorID;
  struct Case {
    const char* name;
    std::optional<std::string> username, identification;
    RsspDocumentType kind;
    JSON members;
  };
  // The members sent depend on which arguments are present, and the kind only matters with an
  // identification. A citizen card gives "CITIZENCARD" and a passport "PASSPORT", while a budget
  // code sends an empty kind and does not leave the member out.
  const Case cases[] = {
      {"a name", "nguyenvanan", std::nullopt, RsspDocumentType::citizen, JSON{{"username", "nguyenvanan"}}},
      {"a citizen card", std::nullopt, "079090001234", RsspDocumentType::citizen,
       JSON{{"identificationType", "CITIZENCARD"}, {"identification", "079090001234"}}},
      {"a passport", std::nullopt, "C1234567", RsspDocumentType::passport,
       JSON{{"identificationType", "PASSPORT"}, {"identification", "C1234567"}}},
      {"a budget code", "an", "B-1", RsspDocumentType::budget,
       JSON{{"username", "an"}, {"identificationType", ""}, {"identification", "B-1"}}},
      {"neither", std::nullopt, std::nullopt, RsspDocumentType::unkown, JSON::object()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The kind is state of the shared helper and no argument of the call, so it must be set before
    // each request.
    helper->setRsspDocumentType(c.kind);
    auto answers = checkExist(c.username, c.identification);
    ASSERT_EQ(answers->count(), 1u);
    EXPECT_EQ(std::get<0>(answers->at(0)), (JSON{{"error", 0}, {"errorDescription", "Successful"}, {"exist", false}}));
    auto sent = harness.service().last("/owners/checkExist");
    // The two common members are joined with the row's own and the whole body is compared, so an
    // unexpected extra member fails too.
    JSON expected{{"requestID", requestIdentifier()}, {"lang", currentLanguageCode()}};
    for (auto it = c.members.begin(); it != c.members.end(); ++it) expected[it.key()] = it.value();
    EXPECT_EQ(sent->parsedBody, expected);
    EXPECT_FALSE(sent->requestIDLeadingBlank);
    EXPECT_EQ(header(*sent, "X-Client-UUID"), vendor);
  }

  // Replies of other forms: an object is passed on as it is, anything else answers nothing.
  fault("/owners/checkExist", FaultAction::removeField("exist"));
  // The reply without "exist" is still passed on, so the caller has to cope with the absent
  // member.
  EXPECT_FALSE(std::get<0>(checkExist("an", std::nullopt)->at(0)).contains("exist"));
  fault("/owners/checkExist", FaultAction::reply(3000, "refused"));
  EXPECT_EQ(std::get<0>(checkExist("an", std::nullopt)->at(0))["error"], 3000);
  // Anything else answers nothing, and the screen on top says the service failed.
  auto screen = UIViewController::make<UIViewController>();
  // The screen has to be up before the failures below, because the toast is looked for on it.
  harness.show(screen);
  for (auto failure : {FaultAction::raw(RawBody::nonJSON), FaultAction::drop()}) {
    fault("/owners/checkExist", failure);
    EXPECT_EQ(checkExist("an", std::nullopt)->count(), 0u);
    EXPECT_TRUE(
        harness.runUntil([&] { return shownToastText(*screen) == localizedText("result.server.connect.failure"); }));
    // The first toast must be gone before the next failure, or its text would satisfy the second
    // check without a new toast.
    harness.advance(5);
    ASSERT_TRUE(harness.runUntil([&] { return !shownToastText(*screen); })) << "the toast goes";
  }
}

TEST_F(RegistrationHelperTest, NothingIsSentOffline) {
  // The device reports no network, so each call ends before a request is made. Finalize is silent
  // here too, although a connection cut on the way gives false.
  harness.driver().changeDevice([](DeviceFacts& device) { device.networkReachable = false; });
  EXPECT_EQ(initialize()->count(), 0u);
  EXPECT_EQ(resend("x")->count(), 0u);
  EXPECT_EQ(verify("x", "1")->count(), 0u);
  EXPECT_EQ(finalize(JSON::object())->count(), 0u);
  EXPECT_EQ(checkExist("an", std::nullopt)->count(), 0u);
  EXPECT_TRUE(harness.service().requests().empty());
}

TEST(PhoneToMsisdnTest, TheLastNineCharactersAfter84) {
  // The last nine characters are taken and 84 is put before them: "0912345678" loses its 0, and
  // "+84 912345678" loses its prefix and blank. A shorter text is kept whole, so "12345" becomes
  // "8412345" and an empty one "84". Nothing checks that the result is a real number.
  const std::pair<const char*, const char*> cases[] = {
      {"0912345678", "84912345678"}, {"84912345678", "84912345678"}, {"+84 912345678", "84912345678"},
      {"912345678", "84912345678"},  {"12345", "8412345"},           {"", "84"},
  };
  for (auto [phone, msisdn] : cases) EXPECT_EQ(phoneToMsisdn(phone), msisdn) << phone;
}

TEST(RegistrationTypesTest, RawValuesConstructOnlyExactly) {
  // Each kind turned into its raw text and back must give the same kind, so no two kinds can share
  // one text.
  for (auto kind : {RsspDocumentType::personal, RsspDocumentType::passport, RsspDocumentType::citizen,
                    RsspDocumentType::budget, RsspDocumentType::tax, RsspDocumentType::unkown})
    EXPECT_EQ(rsspDocumentTypeFromRaw(rawValue(kind)), kind);
  // Neither another case nor a trailing blank is forgiven; such a text gives no value instead of a
  // near match.
  EXPECT_FALSE(rsspDocumentTypeFromRaw("passport-id"));
  EXPECT_FALSE(rsspDocumentTypeFromRaw("PASSPORT-ID "));
  EXPECT_EQ(dataUnitsFromRaw("kilobyte"), DataUnits::kilobyte);
  EXPECT_FALSE(dataUnitsFromRaw("KB"));
  // Two members have the wrong type on purpose. The text "3" is not converted and leaves the
  // counter at 0, the number 7 leaves the id empty, and the well-typed members beside them are
  // still read.
  const JSON reply{{"error", 1004}, {"remainingCounter", "3"}, {"responseID", 7}, {"tempLockoutDuration", 30}};
  RegistrationVerify record(reply);
  EXPECT_EQ(record.errorCode, 1004);
  EXPECT_EQ(record.remainingCounter, 0) << "a text is not a count";
  EXPECT_EQ(record.responseID, "");
  EXPECT_EQ(record.tempLockoutDuration, 30);
}

TEST(ImageResizingTest, RedrawsAtItsOwnSizeAndScaleOpaqueWhenAsked) {
  auto env = Environment::make();
  UIGraphicsImageRendererFormat format;
  // At scale 2 the 5 by 3 points stand for 10 by 6 pixels. The sizes checked below are in points,
  // so losing the scale would show only in the separate scale check.
  format.scale = 2;
  auto clear = UIGraphicsImageRenderer(CGSize{5, 3}, format).image([](CGContext&) {});
  auto opaque = resized(*clear, /*opaque=*/true, 1);
  EXPECT_EQ(opaque->size().width, 5);
  EXPECT_EQ(opaque->size().height, 3);
  EXPECT_EQ(opaque->scale(), 2);
  // The last argument multiplies the size: 5 points times 2 gives the width of 10.
  auto doubled = resized(*clear, /*opaque=*/false, 2);
  EXPECT_EQ(doubled->size().width, 10);
}

}  // namespace
