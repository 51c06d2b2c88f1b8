#include "KORVANE_PELLIX/approval/TransactionView.h"

#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/ui/styled/CustomProgressBar.h"
#include "platform/localauthentication/LAContext.h"
#include "tests/KORVANE_PELLIX/applock/SignOffTestSupport.h"
#include "tests/KORVANE_PELLIX/approval/TransactionViewTestSupport.h"

#include <array>
#include <map>

namespace {

using standin::FaultAction;
using standin::RequestSpec;

TEST_F(TransactionViewTest, ARequestSignedOffByPinIsConfirmedWithTheDeviceSignatureAndTheScreenCloses) {
  UserDefaults::standard().set(true, "switch_req_matched_verification_code");
  const auto digests = twoDigests();
  const auto id = signRequest("PIN", digests);
  auto approval = open(id);

  // Three codes, one of them the relying party's; nothing can be signed off before a pick.
  std::array<std::string, 3> codes{codeOn(approval->btn_vc1), codeOn(approval->btn_vc2), codeOn(approval->btn_vc3)};
  EXPECT_EQ(std::count(codes.begin(), codes.end(), digests.code), 1);
  for (auto& code : codes) EXPECT_EQ(code.size(), 9u) << code;
  EXPECT_TRUE(shown(approval->lbl_please_select));
  EXPECT_TRUE(shown(approval->btn_confirmPin));
  EXPECT_FALSE(shown(approval->btn_confirm));
  EXPECT_FALSE(enabled(approval->btn_confirmPin));

  // A wrong pick sends nothing and says why.
  const std::string right = buttonShowing(*approval, digests.code);
  const std::string wrong = right == "btn_vc1" ? "btn_vc2" : "btn_vc1";
  ASSERT_TRUE(tap(wrong));
  EXPECT_TRUE(enabled(approval->btn_confirmPin));
  ASSERT_TRUE(tap("btn_confirmPin"));
  harness.driver().runUntilIdle();
  EXPECT_EQ(errorText(*approval), localizedText("result.error.verifi.code"));
  EXPECT_FALSE(std::dynamic_pointer_cast<SecurityNoneAPI>(harness.driver().topViewController()));
  EXPECT_EQ(sent("/requests/confirm"), 0u);

  // The right code, the PIN button and the activation PIN on the keypad.
  ASSERT_TRUE(tap(right));
  EXPECT_EQ(errorText(*approval), "");
  ASSERT_TRUE(tap("btn_confirmPin"));
  harness.driver().runUntilIdle();
  ASSERT_TRUE(std::dynamic_pointer_cast<SecurityNoneAPI>(harness.driver().topViewController()))
      << harness.driver().dumpControllers();
  pendingRequestCount() = 3;
  enterDigits(harness, seed.pin);
  ASSERT_TRUE(waitForCall("/requests/confirm", 0, [&] { return !resultText(*approval).empty(); }))
      << harness.driver().dumpControllers();

  // The stand-in checked the signature over its challenge and the one-time code.
  EXPECT_EQ(harness.service().last("/requests/confirm")->verdict, "ok");
  EXPECT_EQ(state(id), "CONFIRMED");
  EXPECT_EQ(resultText(*approval), localizedText("prompt.requestinfo.confirmed"));
  EXPECT_FALSE(shown(approval->btn_confirmPin));
  EXPECT_FALSE(shown(approval->btn_cancel));
  EXPECT_EQ(pendingRequestCount().load(), 2);
  EXPECT_EQ(UserDefaults::standard().string("otpEncrypted").has_value(), true);
  EXPECT_TRUE(isPresented(approval));

  // Two seconds later the screen goes and home refreshes.
  const size_t refreshes = logLinesWith("HomeController-fetchRequestsOrOpenTransaction Did begin");
  harness.advance(2.0);
  EXPECT_FALSE(isPresented(approval));
  EXPECT_EQ(logLinesWith("HomeController-fetchRequestsOrOpenTransaction Did begin"), refreshes + 1);
  EXPECT_FALSE(approval->timer.isValid());
}

TEST_F(TransactionViewTest, TheNextConfirmationCarriesTheCodeTheLastOneReturned) {
  const auto digests = twoDigests();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const auto id = signRequest("TAP", digests);
    auto approval = open(id);
    // The activation's default: the code is only shown, on the middle button, and confirm works.
    EXPECT_EQ(codeOn(approval->btn_vc2), digests.code);
    EXPECT_FALSE(shown(approval->btn_vc1));
    EXPECT_FALSE(shown(approval->btn_vc3));
    EXPECT_FALSE(enabled(approval->btn_vc2));
    EXPECT_TRUE(enabled(approval->btn_confirm));
    const size_t before = sent("/requests/confirm");
    ASSERT_TRUE(tap("btn_confirm"));
    ASSERT_TRUE(waitForCall("/requests/confirm", before, [&] { return !resultText(*approval).empty(); }));
    EXPECT_EQ(state(id), "CONFIRMED");
    harness.advance(2.0);
    EXPECT_FALSE(isPresented(approval));
  }
}

}  // namespace
