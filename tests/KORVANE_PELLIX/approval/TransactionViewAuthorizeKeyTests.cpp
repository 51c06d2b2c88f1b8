/*
 * Drives the approval screen through a confirmation that the service answers with a challenge,
 * which the app signs and sends in a second call to the authorize-key path. The fixture puts the
 * SIM PIN in the service and the keystore, creates the request, taps confirm and waits on call
 * counts and screen state. The tests then compare the service's verdicts, the text on the screen
 * and what was stored on the device.
 */
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/pkisim/DatabaseHelper.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "tests/KORVANE_PELLIX/approval/TransactionViewTestSupport.h"

#include <optional>

namespace {

using standin::FaultAction;

constexpr char kIccid[] = "8984000000000000077";
constexpr char kSimPin[] = "2468";
constexpr char kAuthorizePath[] = "/credentials/sendAuthorizeKeySignature";

class TransactionViewAuthorizeKeyTest : public TransactionViewTest {
 protected:
  /// A SIM credential request whose confirmation the service answers 3243, its PIN on both sides,
  /// two certificates issued once the key is authorised.
  std::string authorizingRequest() {
    standin::setSimPin(harness.service(), kIccid, kSimPin);
    EXPECT_TRUE(VexaKeystore::shared()->store(kSimPin, "pkiSimPin"));
    standin::RequestSpec spec;
    spec.type = "ENROLL_CERT";
    spec.details = {{"iccid", kIccid}, {"confirmationPolicy", "TAP"}, {"_authorizeKey", true}, {"_certificates", 2}};
    return createRequest(spec);
  }

  /// Taps confirm and waits until the screen has dealt with what came back: `calls` authorize-key
  /// calls beyond those before, then `done`.
  bool confirmAndWait(size_t calls, const std::function<bool()>& done) {
    // The count is taken before the tap because the service's log keeps calls from earlier
    // confirmations; a count taken afterwards could already include the new one.
    const size_t before = sent(kAuthorizePath);
    if (!tap("btn_confirm")) return false;
    // Both conditions are needed: the call count alone does not show that the screen has handled
    // the reply.
    bool ok = harness.runUntil([&] { return sent(kAuthorizePath) >= before + calls && done(); });
    // Work still queued once the condition holds is run here, so callers check a settled screen.
    harness.driver().runUntilIdle();
    return ok;
  }

  static bool spinnerShown(TransactionView& approval) {
    return approval.view()->viewWithTag(kSpinnerOverlayTag) != nullptr;
  }
};

TEST_F(TransactionViewAuthorizeKeyTest, TheChallengeIsSignedAndTheSimCertificatesAreStoredInOrder) {
  const auto id = authorizingRequest();
  auto approval = open(id);
  // One authorize-key call is enough here, and the result text is empty until the outcome has been
  // shown.
  ASSERT_TRUE(confirmAndWait(1, [&] { return !resultText(*approval).empty(); })) << harness.driver().dumpControllers();

  auto& service = harness.service();
  EXPECT_EQ(service.last("/requests/confirm")->verdict, "ok");
  auto authorized = service.last(kAuthorizePath);
  ASSERT_TRUE(authorized);
  EXPECT_EQ(authorized->verdict, "ok") << authorized->reply;
  EXPECT_EQ(state(id), "CONFIRMED");
  EXPECT_EQ(resultText(*approval), localizedText("prompt.requestinfo.confirmed"));

  // The two certificates the service issued, appended for that SIM in the reply's order.
  auto reply = JSON::parse(authorized->reply, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a malformed reply parses to a discarded value, which is_object rejects
  // before the index is evaluated. The assertion then fails with the reply's text in place of an
  // exception.
  ASSERT_TRUE(reply.is_object() && reply["certificates"].is_array()) << authorized->reply;
  ASSERT_EQ(reply["certificates"].size(), 2u);
  // Comparing whole vectors also catches a swapped order, a duplicate or an extra certificate
  // under this SIM.
  EXPECT_EQ(DatabaseHelper::shared()->certificates(kIccid),
            (std::vector<std::string>{reply["certificates"][0], reply["certificates"][1]}));
  // The result stays up for a moment and the screen then closes on its own; two seconds on the
  // test clock are enough for that.
  harness.advance(2.0);
  EXPECT_FALSE(isPresented(approval));

  // The code the authorize-key call carried was only checked: the next confirmation uses it.
  auto next = open(signRequest("TAP", twoDigests()));
  // The first confirmation is already in the log, so waiting from zero could accept that old call;
  // the current count makes the wait apply to the new one.
  const size_t before = sent("/requests/confirm");
  ASSERT_TRUE(tap("btn_confirm"));
  ASSERT_TRUE(waitForCall("/requests/confirm", before, [&] { return !resultText(*next).empty(); }));
  EXPECT_EQ(service.last("/requests/confirm")->verdict, "ok");
  EXPECT_EQ(resultText(*next), localizedText("prompt.requestinfo.confirmed"));
  harness.advance(2.0);
}

TEST_F(TransactionViewAuthorizeKeyTest, AuthorizeKeyRepliesAreHandledByTheirCode) {
  struct Case {
    const char* name;
    const char* path;
    FaultAction fault;
    const char* outcome;  // "renewed", "start", "toast", "nothing sent"
  };
  const Case cases[] = {
      {"session expired", kAuthorizePath, FaultAction::reply(3209, "Token expired"), "renewed"},
      {"device removed", kAuthorizePath, FaultAction::reply(3212, "The device was removed"), "start"},
      {"another code", kAuthorizePath, FaultAction::reply(3905, "Not waiting"), "toast"},
      {"no challenge", "/requests/confirm", FaultAction::removeField("authorizeKeyData"), "nothing sent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string outcome = c.outcome;
    auto approval = open(authorizingRequest());
    fault(c.path, c.fault);
    const size_t before = sent(kAuthorizePath);
    // An expired session needs two calls, the refused one and the resend. With before at 0 in that
    // case, the wait holds until the count reaches 2.
    ASSERT_TRUE(confirmAndWait(outcome == "nothing sent" ? 0
                               : outcome == "renewed"    ? 2
                                                         : 1,
                               [&] {
                                 if (outcome == "renewed") return !resultText(*approval).empty();
                                 if (outcome == "start") return top()->className() == "NewMainController";
                                 return !spinnerShown(*approval) && sent("/requests/confirm") > 0;
                               }))
        << harness.driver().dumpControllers();
    if (outcome == "renewed") {
      // The resend after the renewal is the same answer to the same challenge.
      auto calls = harness.service().requests(kAuthorizePath);
      // The size is asserted first because the next lines index before and before + 1.
      ASSERT_EQ(calls.size(), before + 2);
      EXPECT_EQ(calls[before].parsedBody, calls[before + 1].parsedBody);
      EXPECT_EQ(calls[before + 1].verdict, "ok");
      EXPECT_EQ(resultText(*approval), localizedText("prompt.requestinfo.confirmed"));
      harness.advance(2.0);
    } else if (outcome == "start") {
      EXPECT_FALSE(UserDefaults::standard().typedBool("deviceActivated"));
      return;  // the device is no longer activated: nothing further to answer
    } else if (outcome == "toast") {
      EXPECT_TRUE(isPresented(approval));
      EXPECT_EQ(toastText(approval), "Not waiting");
      EXPECT_TRUE(resultText(*approval).empty());
      approval->goBack();
      harness.advance(0.5);
    } else {
      EXPECT_EQ(sent(kAuthorizePath), before);
      EXPECT_TRUE(isPresented(approval));
      EXPECT_FALSE(spinnerShown(*approval));
      approval->goBack();
      harness.advance(0.5);
    }
  }
}

}  // namespace
