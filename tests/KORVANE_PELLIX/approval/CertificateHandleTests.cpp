/*
 * Runs credential approval and the authorize-key challenge through the shared CertificateHandle
 * against the harness's service, then compares what the caller heard, what the service received
 * and what was stored locally. A test makes a pending credential and approves its input; when the
 * reply carries code 3243, that reply is handed back to answer the challenge, which completes the
 * approval. The SIM PIN has to be stored before a SIM credential is approved. Request counts add
 * up within a test, so later expectations include the earlier sends.
 */
#include "KORVANE_PELLIX/approval/CertificateHandle.h"

#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/pkisim/DatabaseHelper.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/KORVANE_PELLIX/approval/ApprovalTestSupport.h"

namespace {

using standin::CredentialSpec;
using standin::FaultAction;

constexpr char kIccid[] = "8984000000000000042";
constexpr char kSimPin[] = "1357";

// The helpers wrap the callback interface so that a test reads as a sequence: each call gets its
// own recorder, is allowed to settle, and returns what was recorded.
class CertificateHandleTest : public ApprovalTest {
 protected:
  using Answers = Calls<bool, JSON>;
  std::shared_ptr<CertificateHandle> client() { return CertificateHandle::shared(); }

  // The owner is overwritten with the seeded user whatever the spec says; spec is a copy, so the
  // caller's one can be reused. If the service makes nothing, the failure is recorded and an empty
  // credential comes back, which avoids dereferencing an empty optional.
  standin::PendingCredential credential(CredentialSpec spec = {}) {
    spec.owner = seed.username;
    auto made = standin::makePendingCredential(harness.service(), spec);
    EXPECT_TRUE(made);
    return made ? *made : standin::PendingCredential{};
  }

  /// The SIM's PIN known to both sides.
  void storeSimPin() {
    standin::setSimPin(harness.service(), kIccid, kSimPin);
    // A failed ASSERT returns from this helper alone: the calling test is marked as failed but
    // keeps running.
    ASSERT_TRUE(VexaKeystore::shared()->store(kSimPin, "pkiSimPin"));
  }

  // Settling does not require an answer. Several tests expect count() to be 0 afterwards, so check
  // the count before calling first().
  std::shared_ptr<Answers> approve(const JSON& input) {
    auto answers = std::make_shared<Answers>();
    client()->approve(screen, input, recorder(answers));
    EXPECT_TRUE(settle(answers));
    return answers;
  }

  // The iccid defaults to the one the SIM credentials here use, and the certificates of a
  // completed challenge are then looked up under it.
  std::shared_ptr<Answers> answerChallenge(std::optional<JSON> reply, std::optional<std::string> iccid = kIccid) {
    auto answers = std::make_shared<Answers>();
    client()->answerAuthorizeKeyChallenge(screen, std::move(reply), std::move(iccid), recorder(answers));
    EXPECT_TRUE(settle(answers));
    return answers;
  }

  // Gives -1 both when no answer came and when "error" is missing or no integer, so a comparison
  // with an expected code fails cleanly instead of reading an answer that is not there.
  static int64_t code(const std::shared_ptr<Answers>& answers) {
    return answers->count() ? integerField(std::get<1>(answers->first()), "error").value_or(-1) : -1;
  }

  /// A SIM credential whose approval is answered 3243, its PIN stored on both sides.
  CredentialSpec authorizingSimCredential() {
    // Has to happen before the approval: a SIM credential without a stored PIN is abandoned before
    // anything is sent, and no 3243 would come.
    storeSimPin();
    CredentialSpec spec;
    spec.iccid = kIccid;
    spec.authorizeKey = true;
    return spec;
  }

  // A credential without a known state gives an empty text, which matches neither "APPROVED" nor
  // "PENDING".
  std::string state(const standin::PendingCredential& made) {
    return standin::credentialState(harness.service(), made.id).value_or("");
  }
};

TEST_F(CertificateHandleTest, TheApprovalBodyFollowsTheCredential) {
  struct Case {
    const char* name;
    bool sim;
    bool pinStored;
    bool assignKey;
  };
  const Case cases[] = {
      {"SIM credential with its PIN stored", true, true, true},
      {"SIM credential without a stored PIN", true, false, true},
      {"key held by the service", false, false, true},
      {"no key assignment", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.pinStored) {
      storeSimPin();
    } else {
      // The first case has already stored the PIN and the cases share one keystore, so it must be
      // removed explicitly for the cases that go without it.
      UserDefaults::standard().removeObject(VexaKeystore::storageKey("pkiSimPin"));
    }
    CredentialSpec spec;
    spec.iccid = c.sim ? kIccid : "";
    spec.assignKey = c.assignKey;
    auto made = credential(spec);
    // Earlier cases have already sent approvals, so the abandoned case is checked against this
    // count and not against zero.
    const size_t before = sent("/credentials/approve");
    auto answers = approve(made.input);
    // An abandoned approval also leaves the caller without any answer, not even a failure. The
    // checks below need a request and a reply, hence the early continue.
    if (c.sim && !c.pinStored) {
      EXPECT_EQ(answers->count(), 0u) << "abandoned: nothing is sent";
      EXPECT_EQ(sent("/credentials/approve"), before);
      continue;
    }
    ASSERT_EQ(answers->count(), 1u);
    EXPECT_EQ(code(answers), 0) << std::get<1>(answers->first()).dump();
    EXPECT_EQ(state(made), "APPROVED");
    auto entry = harness.service().last("/credentials/approve");
    ASSERT_TRUE(entry);
    const auto& body = entry->parsedBody;
    EXPECT_EQ(body.contains("pkiSimPin"), c.sim);
    EXPECT_EQ(body.contains("assignKeySignature"), c.assignKey);
    EXPECT_TRUE(body["authSignature"].is_string());
    EXPECT_EQ(body["requestID"], made.input["responseID"]) << "the responseID, as given";
    EXPECT_FALSE(entry->requestIDLeadingBlank);
    EXPECT_EQ(header(*entry, "x-cluster-name"), std::nullopt);
    // Searches the raw text because the parsed body cannot show this: JSON reads an escaped slash
    // and a bare one as the same character.
    EXPECT_EQ(entry->body.find("\\/"), std::string::npos) << "\"/\" goes bare: " << entry->body;
    EXPECT_EQ(entry->body.find(kSimPin), std::string::npos) << "the PIN never reaches the journal";
  }
}

TEST_F(CertificateHandleTest, AnApprovedSimCredentialKeepsTheNextCodeAndItsCertificatesInOrder) {
  storeSimPin();
  // An entry that is already there shows that new certificates are appended: the expected list is
  // "earlier" followed by the reply's two, not the two alone.
  DatabaseHelper::shared()->updateData(kIccid, {"earlier"});
  CredentialSpec spec;
  spec.iccid = kIccid;
  auto answers = approve(credential(spec).input);
  ASSERT_EQ(answers->count(), 1u);
  auto [success, reply] = answers->first();
  EXPECT_TRUE(success);
  EXPECT_FALSE(answers->firstOnMain());
  ASSERT_EQ(integerField(reply, "error"), 0) << reply.dump();
  ASSERT_EQ(reply["certificates"].size(), 2u);
  EXPECT_EQ(UserDefaults::standard().string("otpEncrypted"), stringField(reply, "otpEncrypted"));
  const std::vector<std::string> expected{"earlier", reply["certificates"][0], reply["certificates"][1]};
  EXPECT_EQ(DatabaseHelper::shared()->certificates(kIccid), expected);

  // The next approval signs with the code that reply gave.
  auto next = approve(credential().input);
  EXPECT_EQ(code(next), 0);
}

TEST_F(CertificateHandleTest, AnUnreadableApprovalReplyChangesNothingAndGetsNoAnswer) {
  using standin::RawBody;
  struct Case {
    const char* name;
    FaultAction action;
    // Cases that leave this out expect no answer. The huge reply sets it, because size alone does
    // not make a reply unreadable.
    bool answered = false;
  };
  const Case cases[] = {
      {"error as a text", FaultAction::setField("error", "0")},
      {"no errorDescription", FaultAction::removeField("errorDescription")},
      {"not JSON", FaultAction::raw(RawBody::nonJSON)},
      {"an array", FaultAction::raw(RawBody::array)},
      {"truncated JSON", FaultAction::raw(RawBody::truncatedJSON)},
      {"a dropped connection", FaultAction::drop()},
      {"twenty megabytes of a readable reply", FaultAction::raw(RawBody::huge), true},
  };
  // Taken once before the loop, so a code changed by any case would also fail the cases after it.
  const auto storedCode = UserDefaults::standard().string("otpEncrypted");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fault("/credentials/approve", c.action);
    auto answers = approve(credential().input);
    EXPECT_EQ(answers->count(), c.answered ? 1u : 0u);
    EXPECT_EQ(UserDefaults::standard().string("otpEncrypted"), storedCode);
    EXPECT_FALSE(toastText());
  }
  // Checked after the loop for all cases together: a reply that cannot be read must not be taken
  // for a refused token and start a renewal.
  EXPECT_EQ(sent("/login"), 0u);
}

TEST_F(CertificateHandleTest, AnEndedActivationIsOnlyToastedAndAnsweredAsAnyCode) {
  fault("/credentials/approve", FaultAction::reply(3212, "The device was replaced"));
  auto answers = approve(credential().input);
  ASSERT_EQ(answers->count(), 1u);
  // The flag is true although the code is 3212. It does not mean that the approval succeeded, so a
  // caller has to read "error" as well.
  EXPECT_TRUE(std::get<0>(answers->first()));
  EXPECT_EQ(code(answers), 3212);
  EXPECT_EQ(toastText(), "The device was replaced");
  EXPECT_EQ(UserDefaults::standard().boolValue("deviceActivated"), true) << "not reset";
}

TEST_F(CertificateHandleTest, ARefusedTokenRenewsTheSessionOnceAndSendsTheApprovalAgain) {
  auto made = credential();
  // The last argument picks the request that gets the fault, here the first. The approval is
  // refused, one login follows, and the second request reaches the service normally, which gives 2
  // approvals and 1 login.
  fault("/credentials/approve", FaultAction::reply(3208, "The access token has expired"), 1);
  auto answers = approve(made.input);
  ASSERT_EQ(answers->count(), 1u);
  EXPECT_EQ(code(answers), 0) << "the caller hears the resend, never the refusal";
  EXPECT_EQ(sent("/credentials/approve"), 2u);
  EXPECT_EQ(state(made), "APPROVED");
  EXPECT_EQ(sent("/login"), 1u);
  EXPECT_EQ(harness.service().last("/credentials/approve")->verdict, "ok") << "with the renewed token";
  EXPECT_FALSE(toastText());

  // A service that keeps refusing is renewed once: the resend's refusal is the answer.
  auto refused = credential();
  // Unlike the fault above, this rule applies to every further approval. The first send and its
  // resend are both refused, so the totals go from 2 to 4 approvals and from 1 to 2 logins, and
  // the renewal does not loop. It also shows that 3000 counts as a refused token for an approval.
  harness.service().addFault(standin::FaultRule{
      "/credentials/approve", std::nullopt, {}, /*count=*/0, FaultAction::reply(3000, "Refused"), ""});
  answers = approve(refused.input);
  ASSERT_EQ(answers->count(), 1u);
  EXPECT_EQ(code(answers), 3000);
  EXPECT_EQ(sent("/credentials/approve"), 4u);
  EXPECT_EQ(sent("/login"), 2u);
  EXPECT_EQ(state(refused), "PENDING");
}

TEST_F(CertificateHandleTest, WithAnExpiredRefreshTokenTheLoginResumesTheApprovalAndTheCallerHearsNothing) {
  auto made = credential();
  // An expiry time of 0 lies in the past, so the refresh token cannot be used for a silent
  // renewal. The key is per device: it ends in the vendor ID.
  UserDefaults::standard().set(int64_t(0), "refreshTokenExpiresTime" + std::string(AppHarness::vendorID));
  fault("/credentials/approve", FaultAction::reply(3209, "The token is not valid"), 1);
  auto answers = approve(made.input);
  EXPECT_EQ(answers->count(), 0u) << "let go: the login screen resumes the approval by its key";
  EXPECT_EQ(sent("/credentials/approve"), 1u);
  EXPECT_EQ(sent("/login"), 0u);
  auto login = std::dynamic_pointer_cast<userLoginViewController>(harness.driver().topViewController());
  ASSERT_TRUE(login);
  EXPECT_EQ(login->loginFrom, "credentials_approve");
}

TEST_F(CertificateHandleTest, AnAuthorizeKeyAnswerCompletesTheApprovalAlsoAfterARenewal) {
  const CredentialSpec spec = authorizingSimCredential();

  // The caller answers the challenge of the first reply itself.
  auto first = credential(spec);
  auto answers = approve(first.input);
  ASSERT_EQ(code(answers), 3243);
  EXPECT_EQ(sent("/credentials/sendAuthorizeKeySignature"), 0u) << "left to the caller";
  auto answered = answerChallenge(std::get<1>(answers->first()));
  ASSERT_EQ(answered->count(), 1u);
  EXPECT_TRUE(std::get<0>(answered->first()));
  // Waits for the certificates because they may be stored after the answer has been given. Each
  // completed approval adds two under the same iccid, so the waits in this test go 2, 4, 6.
  ASSERT_TRUE(harness.runUntil([&] { return DatabaseHelper::shared()->certificates(kIccid).size() == 2; }));
  EXPECT_EQ(state(first), "APPROVED");

  // After a renewal the caller hears the resend's 3243 and answers it as well.
  auto second = credential(spec);
  // The 2 means the second approve request of this test. The first approval used one, so this hits
  // the first send of the second approval and its resend, request 3, passes. The same count makes
  // it 4 for the third approval.
  fault("/credentials/approve", FaultAction::reply(3209, "The token is not valid"), 2);
  answers = approve(second.input);
  ASSERT_EQ(code(answers), 3243);
  // Still the 1 from the first approval; the second challenge has not been answered yet.
  EXPECT_EQ(sent("/credentials/sendAuthorizeKeySignature"), 1u) << "left to the caller";
  answered = answerChallenge(std::get<1>(answers->first()));
  ASSERT_EQ(answered->count(), 1u);
  EXPECT_TRUE(std::get<0>(answered->first()));
  ASSERT_TRUE(harness.runUntil([&] { return DatabaseHelper::shared()->certificates(kIccid).size() == 4; }));
  EXPECT_EQ(state(second), "APPROVED");

  // A resend nobody waits for is answered by the client itself.
  auto third = credential(spec);
  fault("/credentials/approve", FaultAction::reply(3209, "The token is not valid"), 4);
  // An empty Answer means that no caller could take up the 3243, so the client has to send the
  // signature itself or the credential would stay unfinished.
  client()->approve(screen, third.input, CertificateHandle::Answer());
  ASSERT_TRUE(harness.runUntil([&] { return DatabaseHelper::shared()->certificates(kIccid).size() == 6; }));
  harness.driver().runUntilIdle();
  EXPECT_EQ(state(third), "APPROVED");
  EXPECT_EQ(sent("/credentials/sendAuthorizeKeySignature"), 3u);
  EXPECT_EQ(harness.service().last("/credentials/sendAuthorizeKeySignature")->parsedBody["certificates"], "single");
}

// Unlike an abandoned approval, an unusable challenge is still answered, with false and an empty
// object, so the caller is not left waiting.
TEST_F(CertificateHandleTest, TheChallengeIsAnsweredOnlyFromAnObjectWithItsResponseID) {
  const std::pair<const char*, std::optional<JSON>> cases[] = {
      {"no reply", std::nullopt},
      {"authorizeKeyData as a text", JSON{{"error", 3243}, {"authorizeKeyData", "challenge"}, {"responseID", "R"}}},
      {"no responseID", JSON{{"error", 3243}, {"authorizeKeyData", JSON::object()}}},
  };
  for (const auto& [name, reply] : cases) {
    SCOPED_TRACE(name);
    auto answers = answerChallenge(reply);
    ASSERT_EQ(answers->count(), 1u);
    EXPECT_EQ(answers->first(), std::make_tuple(false, JSON::object()));
  }
  EXPECT_EQ(sent("/credentials/sendAuthorizeKeySignature"), 0u);
}

// One challenge is answered twice: the refusal with 3000 does not use it up. The three signature
// requests are the refused one, the one answered 3209, and its resend after the login.
TEST_F(CertificateHandleTest, OnlyARefusedTokenRenewsTheAuthorizeKeySignature) {
  auto made = credential(authorizingSimCredential());
  auto answers = approve(made.input);
  ASSERT_EQ(code(answers), 3243);
  const JSON challenge = std::get<1>(answers->first());

  fault("/credentials/sendAuthorizeKeySignature", FaultAction::reply(3000, "Wrong answer"));
  auto refused = answerChallenge(challenge);
  ASSERT_EQ(refused->count(), 1u);
  // Here the flag does follow the code, whereas an approval answered with an error code still
  // reports true.
  EXPECT_FALSE(std::get<0>(refused->first()));
  EXPECT_EQ(code(refused), 3000);
  // Lets pending work finish first, so that a login started late would still be counted.
  harness.driver().runUntilIdle();
  EXPECT_EQ(sent("/login"), 0u) << "3000 is not a refused token here";

  fault("/credentials/sendAuthorizeKeySignature", FaultAction::reply(3209, "The token is not valid"));
  auto renewed = answerChallenge(challenge);
  ASSERT_EQ(renewed->count(), 1u);
  EXPECT_TRUE(std::get<0>(renewed->first())) << "the caller hears the resend";
  EXPECT_EQ(code(renewed), 0);
  ASSERT_TRUE(harness.runUntil([&] { return DatabaseHelper::shared()->certificates(kIccid).size() == 2; }));
  harness.driver().runUntilIdle();
  EXPECT_EQ(state(made), "APPROVED");
  EXPECT_EQ(sent("/login"), 1u);
  EXPECT_EQ(sent("/credentials/sendAuthorizeKeySignature"), 3u);
}

}  // namespace
