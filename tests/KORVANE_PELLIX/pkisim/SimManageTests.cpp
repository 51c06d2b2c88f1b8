#include "KORVANE_PELLIX/pkisim/SimManage.h"

#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/RandomString.h"
#include "KORVANE_PELLIX/core/RequestIdentifier.h"
#include "KORVANE_PELLIX/crypto/VexaAuthData.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "tests/KORVANE_PELLIX/pkisim/SimTestSupport.h"

#include <set>

namespace {

using standin::FaultAction;
using Answers = Calls<std::optional<Data>>;
using Operation = std::function<void(SimManage&, const std::shared_ptr<UIViewController>&, SimManage::Reply)>;

// `path` does more than label a call: the tests use it to place faults on the request and to find
// it again in the service's record.
struct Call {
  const char* path;
  Operation send;
};

/// The five operations, each with the values a caller passes.
std::vector<Call> operations() {
  // The order is part of the contract. The tests pick entries by position, such as 0 for
  // activateInitialize and 4 for reloadResponse, and the table of expected bodies is matched to it
  // index by index.
  return {
      {kInitializePath, [](SimManage& c, auto& s, auto r) { c.activateInitialize(s, kMsisdn, std::move(r)); }},
      {kRequestPath,
       [](SimManage& c, auto& s, auto r) { c.activateRequest(s, "response-1", "123-456", "01234567", std::move(r)); }},
      {kResponsePath, [](SimManage& c, auto& s,
                         auto r) { c.activateResponse(s, "response-2", "654321", "c2lnbmF0dXJl", std::move(r)); }},
      {kReloadRequestPath,
       [](SimManage& c, auto& s, auto r) { c.reloadRequest(s, "8984000", "76543210", std::move(r)); }},
      {kReloadResponsePath,
       [](SimManage& c, auto& s, auto r) { c.reloadResponse(s, "response-3", "111222", "c2ln", std::move(r)); }},
  };
}

class SimManageTest : public SimTest {
 protected:
  // The answers are shared with the recorder because the reply comes after this function has
  // returned.
  std::shared_ptr<Answers> send(const Call& call) {
    auto answers = std::make_shared<Answers>();
    call.send(*SimManage::shared(), screen, recorder(answers, call.path));
    return answers;
  }
};

TEST_F(SimManageTest, TheFiveBodiesAreAsTheServiceReadsThem) {
  struct Expected {
    bool leadingBlank;
    std::optional<std::string> requestID;  // the caller's, else the request identifier
    std::vector<std::string> members;
    std::optional<JSON> uiccEnabled;
  };
  // Same order as operations(). The type of uiccEnabled matters: the second request carries the
  // boolean false and the fourth the string "false", and these do not compare equal as JSON.
  const Expected expected[] = {
      {true, std::nullopt, {"msisdn"}, std::nullopt},
      {false, "response-1", {"otp", "pkiSimPin"}, JSON(false)},
      {false, "response-2", {"otp", "authSignature"}, std::nullopt},
      {false, std::nullopt, {"iccid", "pkiSimPin"}, JSON("false")},
      {false, "response-3", {"otp", "authSignature"}, std::nullopt},
  };
  const auto calls = operations();
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(calls[i].path);
    auto answers = send(calls[i]);
    ASSERT_TRUE(settle(answers));
    ASSERT_EQ(answers->count(), 1u);
    // The reply does not arrive on the main thread, so a caller that touches views has to switch
    // to it first.
    EXPECT_FALSE(answers->firstOnMain()) << "on the session's queue";
    EXPECT_TRUE(std::get<0>(answers->first())) << "a reply body, whatever it says";
    auto entry = harness.service().last(calls[i].path);
    ASSERT_TRUE(entry);
    const JSON& body = entry->parsedBody;
    EXPECT_EQ(entry->requestIDLeadingBlank, expected[i].leadingBlank);
    const std::string requestID = body.value("requestID", "");
    // Only the first row has the blank, giving " " plus the identifier. The fourth expects the
    // identifier alone, and the others carry the caller's own ID, which value_or prefers over this
    // string.
    const std::string identifier = (expected[i].leadingBlank ? " " : "") + requestIdentifier();
    EXPECT_EQ(requestID, expected[i].requestID.value_or(identifier));
    EXPECT_EQ(body.value("lang", ""), currentLanguageCode());
    for (const auto& member : expected[i].members) {
      EXPECT_TRUE(body.contains(member)) << member;
    }
    // Keeps a member that is absent apart from one that is present and false, which reading it
    // with a default would blur.
    EXPECT_EQ(body.contains("uiccEnabled") ? std::optional<JSON>(body["uiccEnabled"]) : std::nullopt,
              expected[i].uiccEnabled);
    if (i == 0) {
      EXPECT_EQ(body.value("msisdn", ""), kMsisdn);
    }
    EXPECT_FALSE(spinnerShown());
    EXPECT_FALSE(toastText()) << "a reply, even a refusal, is the caller's";
  }
}

TEST_F(SimManageTest, AnErrorPageReachesTheCallerAndADroppedTransferIsToastedAndLoggedOnce) {
  const auto reload = operations()[4];
  // A status of 500 is not a failed transfer. The caller gets the body byte for byte and no toast
  // appears, so the error code in it is the caller's to handle.
  fault(reload.path, FaultAction::httpStatus(500, R"({"error":9500,"errorDescription":"Internal"})"));
  startSpinner();
  auto page = send(reload);
  ASSERT_TRUE(settle(page));
  ASSERT_EQ(page->count(), 1u);
  auto body = std::get<0>(page->first());
  ASSERT_TRUE(body);
  EXPECT_EQ(JSONSerialization::jsonObject(*body)->value("error", 0), 9500) << "unchanged";
  EXPECT_FALSE(spinnerShown());
  EXPECT_FALSE(toastText());

  // Taken after the error page, so the comparison at the end counts only what the dropped
  // connection logs.
  const size_t errorsBefore = logLinesWith("[ERROR]");
  fault(reload.path, FaultAction::reset());
  startSpinner();
  auto dropped = send(reload);
  ASSERT_TRUE(settle(dropped));
  ASSERT_EQ(dropped->count(), 1u);
  // An empty optional is how a caller learns that no reply came; the user has by then been told by
  // toast.
  EXPECT_FALSE(std::get<0>(dropped->first()));
  EXPECT_EQ(toastText(), localizedText("result.server.connect.failure"));
  EXPECT_FALSE(spinnerShown());
  EXPECT_EQ(logLinesWith("[ERROR]"), errorsBefore + 1);
}

TEST_F(SimManageTest, ASilentServiceFailsAt60SecondsAndNoConnectionAtTheSessionsTimeOut) {
  struct Case {
    size_t operation;
    bool offline;
    double seconds;  // when the call gives up
  };
  // The first number is the position in operations(). Unreachable networks are tried for all five
  // calls, held replies only for the first and the last. reloadResponse gives up after 60 seconds
  // in both situations, while activateInitialize waits 60 for a held reply but 120 without a
  // network.
  const Case cases[] = {{0, false, 60}, {4, false, 60}, {0, true, 120}, {1, true, 120},
                        {2, true, 120}, {3, true, 120}, {4, true, 60}};
  const auto calls = operations();
  for (const auto& c : cases) {
    const Call& call = calls[c.operation];
    SCOPED_TRACE(std::string(call.path) + (c.offline ? " offline" : " held"));
    if (c.offline)
      harness.env().updateDevice([](DeviceFacts& device) { device.networkReachable = false; });
    else
      fault(call.path, FaultAction::hold());
    auto answers = send(call);
    if (!c.offline) {
      // The clock may move only once the request has reached the service; otherwise the simulated
      // seconds could pass before the call is under way.
      ASSERT_TRUE(harness.runUntil([&] { return harness.service().heldCount() > 0; })) << "the reply is held";
    }
    harness.driver().runUntilIdle();
    // Brackets the limit: for 60 seconds the call must still be waiting at 58 and have answered at
    // 61, for 120 at 118 and 121.
    harness.advance(c.seconds - 2);
    harness.driver().runUntilIdle();
    EXPECT_EQ(answers->count(), 0u) << "still waiting";
    harness.advance(3);
    ASSERT_TRUE(settle(answers));
    ASSERT_EQ(answers->count(), 1u);
    EXPECT_FALSE(std::get<0>(answers->first()));
    harness.service().releaseHeld();
    // A reply left over here would satisfy the next held case's wait for heldCount() > 0 before
    // its own request arrived.
    ASSERT_TRUE(harness.runUntil([&] { return harness.service().heldCount() == 0; }));
    harness.env().updateDevice([](DeviceFacts& device) { device.networkReachable = true; });
    harness.advance(4);  // the toasts of this case go
  }
}

// The stand-in as a phone that is not the SIM owner's, or that plays a step again, meets it.
TEST_F(SimManageTest, TheServiceTakesAPinOnlyFromTheOwnerForTheChallengeItSigned) {
  // Sends one step and returns its reply as an object, or an empty object when there is none. The
  // defaults used by the checks rely on that: success is read with -1 and refusal with 0, so a
  // missing reply fails either kind of check.
  auto ask = [&](const std::function<void(SimManage&, SimManage::Reply)>& call) {
    auto answers = std::make_shared<Answers>();
    call(*SimManage::shared(), recorder(answers, "ask"));
    EXPECT_TRUE(settle(answers));
    auto body = answers->count() ? std::get<0>(answers->first()) : std::nullopt;
    auto reply = body ? JSONSerialization::jsonObject(*body) : std::nullopt;
    return reply.value_or(JSON::object());
  };
  // Signs the challenge found in `reply`. The result is empty when no signature can be made, which
  // is why the binding's signature is checked before use.
  auto signature = [](const JSON& reply) {
    return signWithDeviceKey(VexaAuthData(reply.value("authData", JSON::object()))).value_or("");
  };

  standin::PkiSim theirs = standin::makePkiSim(harness.service(), "84987654321");
  // The owner is changed before the SIM is bound, so that the service holds the binding under the
  // other name.
  theirs.owner = "someone.else";
  standin::bindPkiSim(harness.service(), theirs, "22223333");
  JSON refused = ask([&](SimManage& c, auto r) { c.reloadRequest(screen, theirs.iccid, "12345678", std::move(r)); });
  EXPECT_EQ(refused.value("error", 0), standin::approvalCode::notFound) << "another owner's SIM";
  JSON taken = ask([&](SimManage& c, auto r) { c.activateInitialize(screen, theirs.msisdn, std::move(r)); });
  EXPECT_NE(taken.value("error", 0), 0) << "another owner's number";
  EXPECT_TRUE(harness.service().outbox(theirs.msisdn).empty()) << "no code sent to it";

  // A binding of the owner's own SIM, each step as the screens send it.
  JSON initialized = ask([&](SimManage& c, auto r) { c.activateInitialize(screen, kMsisdn, std::move(r)); });
  ASSERT_EQ(initialized.value("error", -1), 0);
  JSON requested = ask([&](SimManage& c, auto r) {
    c.activateRequest(screen, initialized.value("responseID", ""), harness.service().outbox(kMsisdn).back().code,
                      "34567890", std::move(r));
  });
  ASSERT_EQ(requested.value("error", -1), 0);
  // The ID and signature of this one exchange are kept because they are used again below: with one
  // value spoiled, correctly, a second time, and against a different challenge.
  const std::string bindID = requested.value("responseID", "");
  const std::string bindSignature = signature(requested);
  ASSERT_FALSE(bindSignature.empty());
  const std::string iccid = standin::iccidForNumber(kMsisdn);

  struct Refusal {
    const char* name;
    std::string requestID, otp, authSignature;
    int error;
  };
  // Each row spoils one of the three values and keeps the other two right, so the error can only
  // come from the spoiled one.
  const Refusal refusals[] = {
      {"a signature of other bytes", bindID, currentOTP().value_or(""), "c2lnbmF0dXJl",
       standin::approvalCode::badSignature},
      {"a wrong one-time code", bindID, "000000", bindSignature, standin::approvalCode::wrongCode},
      {"an exchange never started", "response-0", currentOTP().value_or(""), bindSignature,
       standin::approvalCode::notFound},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    JSON reply = ask([&](SimManage& c, auto done) {
      c.activateResponse(screen, r.requestID, r.otp, r.authSignature, std::move(done));
    });
    EXPECT_EQ(reply.value("error", 0), r.error);
    // The PIN went out with the request, but it must not count until a response has been accepted.
    EXPECT_FALSE(serviceTakes(iccid, "34567890"));
  }
  // The two refusals that used bindID did not use up the exchange: the same ID still succeeds
  // here.
  JSON bound = ask([&](SimManage& c, auto r) {
    c.activateResponse(screen, bindID, currentOTP().value_or(""), bindSignature, std::move(r));
  });
  ASSERT_EQ(bound.value("error", -1), 0);
  EXPECT_TRUE(serviceTakes(iccid, "34567890"));

  // The same response played again, and a reload answered with the binding's signature.
  JSON replayed = ask([&](SimManage& c, auto r) {
    c.activateResponse(screen, bindID, currentOTP().value_or(""), bindSignature, std::move(r));
  });
  // An accepted response closes its exchange, so the second attempt gets the same answer as an ID
  // that never existed.
  EXPECT_EQ(replayed.value("error", 0), standin::approvalCode::notFound);
  JSON reloading = ask([&](SimManage& c, auto r) { c.reloadRequest(screen, iccid, "45678901", std::move(r)); });
  ASSERT_EQ(reloading.value("error", -1), 0);
  // The ID and one-time code are right and the signature is genuine, but it was made over the
  // binding's challenge. A signature counts only for the exchange whose challenge it signed.
  JSON wrongChallenge = ask([&](SimManage& c, auto r) {
    c.reloadResponse(screen, reloading.value("responseID", ""), currentOTP().value_or(""), bindSignature, std::move(r));
  });
  EXPECT_EQ(wrongChallenge.value("error", 0), standin::approvalCode::badSignature);
  EXPECT_TRUE(serviceTakes(iccid, "34567890")) << "the PIN of the binding stands";
  EXPECT_FALSE(serviceTakes(iccid, "45678901"));
  EXPECT_TRUE(standin::simPinMatches(harness.service(), theirs.iccid, "22223333"));
}

TEST(RandomStringTest, DrawsOnlyFromTheAlphabetAndKeepsALeadingZero) {
  for (int i = 0; i < 20; ++i) {
    const std::string pin = randomString(8, "1234567890");
    ASSERT_EQ(pin.size(), 8u);
    EXPECT_TRUE(std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; })) << pin;
  }
  bool leadingZero = false;
  // With evenly drawn digits, one draw in ten starts with 0, so missing it in 1000 draws has a
  // chance of about 0.9 to the power of 1000. A PIN passed through a number would lose that zero.
  for (int draw = 0; draw < 1000 && !leadingZero; ++draw) leadingZero = randomString(8, "1234567890")[0] == '0';
  EXPECT_TRUE(leadingZero) << "a PIN may begin with 0, and it stays";
  EXPECT_EQ(randomString(0, "1234567890"), "");
  // An empty alphabet gives an empty string even though four characters were asked for.
  EXPECT_EQ(randomString(4, ""), "");
  std::set<std::string> seen;
  for (int draw = 0; draw < 200; ++draw) {
    // "é" takes two bytes in UTF-8, so the length has to count characters: "éé" is four bytes long
    // but still two characters. Picking single bytes would produce broken text.
    const std::string two = randomString(2, "éa");
    ASSERT_TRUE(two == "éé" || two == "éa" || two == "aé" || two == "aa") << "characters stay whole: " << two;
    seen.insert(two);
  }
  EXPECT_EQ(seen.size(), 4u) << "every character comes";
}

}  // namespace
