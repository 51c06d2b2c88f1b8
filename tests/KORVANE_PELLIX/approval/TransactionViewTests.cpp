#include "KORVANE_PELLIX/approval/TransactionView.h"

#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/applock/SetupAuthenticator.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPHandler.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/styled/CustomProgressBar.h"
#include "platform/localauthentication/LAContext.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/urlloading/URLOpener.h"
#include "tests/KORVANE_PELLIX/applock/SignOffTestSupport.h"
#include "tests/KORVANE_PELLIX/approval/TransactionViewTestSupport.h"

#include <array>
#include <map>
#include <optional>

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

void setBiometrics(bool usable) {
  auto state = LocalAuthenticationStandIn::shared()->state();
  state.biometryEnrolled = usable;
  LocalAuthenticationStandIn::shared()->setState(state);
}

void setFaceSupport(bool supported) {
  UserDefaults::standard().set(supported, std::string(AppHarness::vendorID) + "-Identity-Authenticate-Scanner-Support");
}

TEST_F(TransactionViewTest, EachPolicyOffersItsOwnSignOff) {
  struct Case {
    const char* policy;
    bool biometrics = true;
    bool face = false;
    std::optional<bool> requireAuth;
    // Shown: C confirm, P PIN, B biometrics, I face check, S slider, X cannot confirm.
    const char* visible;
  };
  const Case cases[] = {
      {"TAP", true, false, {}, "C"},      {"SWIPE", true, false, {}, "S"},     {"PIN", true, false, {}, "PB"},
      {"PIN", false, false, {}, "P"},     {"BIOMETRIC", true, false, {}, "B"}, {"BIOMETRIC", false, false, {}, "X"},
      {"IDENTITY", true, false, {}, "X"}, {"IDENTITY", true, true, {}, "I"},   {"", true, false, false, "C"},
      {"", true, false, true, "B"},       {"", false, false, true, "P"},       {"tap", true, false, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.policy + "\"");
    setBiometrics(c.biometrics);
    setFaceSupport(c.face);
    if (c.requireAuth) SetupAuthenticator::shared()->setDeviceFlag(SetupAuthenticator::requireAuth, *c.requireAuth);
    auto approval = open(signRequest(c.policy, twoDigests()));
    std::string visible;
    if (shown(approval->btn_confirm)) visible += 'C';
    if (shown(approval->btn_confirmPin)) visible += 'P';
    if (shown(approval->btn_biometric)) visible += 'B';
    if (shown(approval->btn_identity)) visible += 'I';
    if (approval->slide()->superview() && UITestDriver::isVisible(*approval->slide())) visible += 'S';
    if (resultText(*approval) == localizedText("result.requestinfo.cannot.confirm")) {
      visible += 'X';
      EXPECT_FALSE(shown(approval->btn_approveLater));
      EXPECT_TRUE(shown(approval->btn_cancel)) << "refusing stays possible";
    }
    EXPECT_EQ(visible, c.visible);
    approval->goBack();
    harness.driver().runUntilIdle();
  }
}

TEST_F(TransactionViewTest, TapSwipeAndBiometricsConfirmAndAQuickSecondTapSendsNothing) {
  const auto digests = twoDigests();
  {
    const auto id = signRequest("TAP", digests);
    auto approval = open(id);
    ASSERT_TRUE(tap("btn_confirm"));
    harness.driver().runUntilIdle();
    EXPECT_FALSE(enabled(approval->btn_confirm)) << "for a second";
    tap("btn_confirm");  // the second, quick tap
    ASSERT_TRUE(waitForCall("/requests/confirm", 0, [&] { return !resultText(*approval).empty(); }));
    EXPECT_EQ(sent("/requests/confirm"), 1u);
    EXPECT_EQ(state(id), "CONFIRMED");
    expectOutcomeCentred(approval->image_view_result, approval->lbl_result);
    harness.advance(2.0);
  }
  {
    const auto id = signRequest("SWIPE", digests);
    auto approval = open(id);
    auto slide = approval->slide();
    ASSERT_TRUE(slide->isEnabled());
    auto thumb = slide->thumnailImageView;
    auto centre = thumb->convertPointTo({thumb->bounds().midX(), thumb->bounds().midY()}, nullptr);
    harness.driver().swipe(centre, {slide->bounds().width(), 0});
    ASSERT_TRUE(waitForCall("/requests/confirm", 1, [&] { return !resultText(*approval).empty(); }))
        << harness.driver().dumpViews();
    EXPECT_EQ(state(id), "CONFIRMED");
    harness.advance(2.0);
  }
  {
    // Tapped from the confirmation: the biometric sign-off screen, then the device's match.
    const auto id = signRequest("BIOMETRIC", digests);
    auto approval = open(id);
    LocalAuthenticationStandIn::shared()->enqueue({});
    ASSERT_TRUE(tap("btn_biometric"));
    ASSERT_TRUE(waitForCall("/requests/confirm", 2, [&] { return !resultText(*approval).empty(); }))
        << harness.driver().dumpControllers();
    EXPECT_EQ(state(id), "CONFIRMED");
    EXPECT_EQ(resultText(*approval), localizedText("prompt.requestinfo.confirmed"));
  }
}

TEST_F(TransactionViewTest, TheTrueCodeLandsOnEachButtonAboutEquallyOften) {
  UserDefaults::standard().set(true, "switch_req_matched_verification_code");
  auto approval = open(signRequest("TAP", twoDigests()));
  std::map<std::string, int> landed;
  for (int draw = 0; draw < 3000; ++draw) {
    approval->showVerificationCode("ABCD-1234");
    ++landed[buttonShowing(*approval, "ABCD-1234")];
  }
  for (const char* button : {"btn_vc1", "btn_vc2", "btn_vc3"}) {
    EXPECT_GE(landed[button], 870) << button;
    EXPECT_LE(landed[button], 1130) << button;
  }
  EXPECT_EQ(landed[""], 0);
  // The decoys have the code's shape.
  for (auto& code : {codeOn(approval->btn_vc1), codeOn(approval->btn_vc2), codeOn(approval->btn_vc3)}) {
    ASSERT_EQ(code.size(), 9u);
    for (size_t i = 0; i < code.size(); ++i)
      EXPECT_TRUE(i == 4 ? code[i] == '-' : std::string("ABCDEF0123456789").find(code[i]) != std::string::npos) << code;
  }
}

TEST_F(TransactionViewTest, ARefusalReachesTheServiceAndNeverTakesTheCountBelowZero) {
  pendingRequestCount() = 0;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const auto id = signRequest("TAP", twoDigests());
    auto approval = open(id);
    const size_t before = sent("/requests/cancel");
    ASSERT_TRUE(tap("btn_cancel"));
    ASSERT_TRUE(waitForCall("/requests/cancel", before, [&] { return !resultText(*approval).empty(); }));
    EXPECT_EQ(harness.service().last("/requests/cancel")->parsedBody["denyReason"], "Not accept this transaction");
    EXPECT_EQ(state(id), "CANCELLED");
    EXPECT_EQ(resultText(*approval), localizedText("prompt.requestinfo.canceled"));
    EXPECT_FALSE(shown(approval->btn_cancel));
    EXPECT_EQ(pendingRequestCount().load(), 0);
    harness.advance(2.0);
    EXPECT_FALSE(isPresented(approval));
  }
  EXPECT_EQ(sent("/requests/confirm"), 0u);
}

TEST_F(TransactionViewTest, ARequestTimesOutOnTheFirstTickPastItsEndAndSendsNothing) {
  pendingRequestCount() = 1;
  auto below = open(signRequest("TAP", twoDigests()));
  const auto id = signRequest("TAP", twoDigests(), /*lifetime=*/60);
  harness.advance(30);
  auto approval = open(id);
  // Half of the validity is gone; open() let one tick pass.
  EXPECT_NEAR(approval->progressView.lock()->progress(), 0.5, 0.001);
  int ticks = 1;
  while (resultText(*approval).empty() && ticks < 40) {
    harness.advance(1.0);
    ++ticks;
  }
  EXPECT_GE(ticks, 31);
  EXPECT_LE(ticks, 32);
  EXPECT_EQ(resultText(*approval), localizedText("prompt.requestinfo.timeout"));
  expectOutcomeCentred(approval->image_view_result, approval->lbl_result);
  EXPECT_FALSE(shown(approval->btn_confirm));
  EXPECT_FALSE(approval->timer.isValid());
  EXPECT_EQ(pendingRequestCount().load(), 0);
  harness.advance(2.0);
  EXPECT_FALSE(isPresented(approval));
  EXPECT_FALSE(isPresented(below)) << "the approval screen below goes too";
  EXPECT_EQ(sent("/requests/confirm") + sent("/requests/cancel"), 0u);
}

TEST_F(TransactionViewTest, AnUnreadableCreationTimeRunsTheCountdownOnSixtySeconds) {
  fault("/requests/info", FaultAction::setField("createdDt", "2026-13-45"));
  auto approval = open(signRequest("TAP", twoDigests()));
  EXPECT_EQ(approval->maxDuration, 60);
  EXPECT_EQ(approval->duration, 60);
  for (int tick = 0; tick < 62 && resultText(*approval).empty(); ++tick) harness.advance(1.0);
  EXPECT_EQ(resultText(*approval), localizedText("prompt.requestinfo.timeout"));
}

TEST_F(TransactionViewTest, ApproveLaterLeavesAtOnceWithoutACall) {
  // The home screen's own refresh has counted its list (it asks for the messages next).
  ASSERT_TRUE(harness.runUntil([&] { return !harness.service().requests("/messages/list").empty(); }));
  harness.driver().runUntilIdle();
  pendingRequestCount() = 2;
  const auto id = signRequest("TAP", twoDigests());
  auto approval = open(id);
  const size_t calls = harness.service().requests().size();
  ASSERT_TRUE(tap("btn_approveLater"));
  harness.driver().runUntilIdle();
  EXPECT_FALSE(isPresented(approval));
  EXPECT_FALSE(approval->timer.isValid());
  EXPECT_EQ(state(id), "PENDING");
  EXPECT_EQ(pendingRequestCount().load(), 2);
  harness.advance(1.0);
  EXPECT_EQ(harness.service().requests().size(), calls);

  // Without the setting the button is not offered.
  UserDefaults::standard().set(false, "approveLater");
  approval = open(signRequest("TAP", twoDigests()));
  EXPECT_FALSE(shown(approval->btn_approveLater));
}

TEST_F(TransactionViewTest, ConfirmationBodiesFollowTheRequestType) {
  auto keystore = VexaKeystore::shared();
  auto approval = open(signRequest("TAP", twoDigests()));
  auto field = approval->otpTextField.lock();
  auto body = [&] { return approval->makeConfirmPayload().value_or(JSON()); };

  // A code of four characters is no typed code: the device's own goes.
  field->setText("1234");
  EXPECT_EQ(body()["otp"], keystore->currentOTP().value());
  field->setText("12345");
  EXPECT_EQ(body()["otp"], "12345");
  field->setText("");
  EXPECT_EQ(body()["authSignature"], approval->authSignature);
  EXPECT_FALSE(approval->authSignature.empty());
  EXPECT_EQ(body()["transactionID"], approval->transactionID);
  EXPECT_EQ(body()["lang"], currentLanguageCode());

  approval->credentialID = 0;
  EXPECT_FALSE(body().contains("credentialID"));
  approval->credentialID = 7;
  EXPECT_EQ(body()["credentialID"], 7);

  approval->confirmationReason = "IDENTITY";
  EXPECT_FALSE(body().contains("identityEvidence")) << "no face-check token";
  approval->jwtString = "header.payload.signature";
  EXPECT_EQ(body()["identityEvidence"], "header.payload.signature");
  approval->confirmationReason = "TAP";
  EXPECT_FALSE(body().contains("identityEvidence"));

  approval->typeConfirm = "AUTHENTICATION";
  approval->sendingAttributeArr = {"EMAIL"};
  EXPECT_EQ(body()["attributeTypesAllow"], JSON::array({"EMAIL"}));

  approval->typeConfirm = "APPROVE_CERT";
  approval->assignBase64String = "c2lnbmF0dXJl";
  EXPECT_EQ(body()["assignKeySignature"], "c2lnbmF0dXJl");
  EXPECT_FALSE(body().contains("pkiSimPin")) << "a key the service holds";

  keystore->store("482913", "pkiSimPin");
  approval->typeConfirm = "SIGN_PKI_SIM";
  EXPECT_EQ(body()["pkiSimPin"], "482913");
  approval->transactionID = "";
  EXPECT_FALSE(approval->makeConfirmPayload()) << "no request";
}

TEST_F(TransactionViewTest, AConfirmationWithoutTheSimPinSendsNothingAndToastsBelow) {
  auto approval = open(signRequest("TAP", twoDigests()));
  approval->typeConfirm = "SIGN_PKI_SIM";
  approval->confirmRequest();
  harness.driver().runUntilIdle();
  harness.advance(1.0);
  EXPECT_FALSE(isPresented(approval));
  EXPECT_EQ(toastText(home), localizedText("result.sim.reload.message"));
  EXPECT_EQ(sent("/requests/confirm"), 0u);
}

TEST_F(TransactionViewTest, ACredentialRequestIsConfirmedWithBothSignatures) {
  RequestSpec spec;
  spec.type = "ISSUE-PKI-SIM";
  spec.details = {{"confirmationPolicy", "TAP"}};
  const auto id = createRequest(spec);
  auto approval = open(id);
  EXPECT_EQ(approval->typeConfirm, "APPROVE_CERT");
  EXPECT_FALSE(approval->assignBase64String.empty());
  ASSERT_TRUE(tap("btn_confirm"));
  ASSERT_TRUE(waitForCall("/requests/confirm", 0, [&] { return !resultText(*approval).empty(); }));
  auto body = harness.service().last("/requests/confirm")->parsedBody;
  EXPECT_TRUE(body.contains("assignKeySignature"));
  EXPECT_FALSE(body.contains("pkiSimPin"));
  EXPECT_EQ(state(id), "CONFIRMED");
}

TEST_F(TransactionViewTest, AMovedClusterIsWhereTheAnswersGo) {
  RequestSpec spec;
  spec.clusterName = "cluster-a";
  spec.details = {{"confirmationPolicy", "TAP"}, {"xClusterName", "cluster-b"}};
  for (const char* answer : {"btn_confirm", "btn_cancel"}) {
    SCOPED_TRACE(answer);
    const auto id = createRequest(spec);
    auto approval = open(id, "cluster-a");
    EXPECT_EQ(approval->clusterName, "cluster-b");
    const std::string path = answer == std::string("btn_confirm") ? "/requests/confirm" : "/requests/cancel";
    const size_t before = sent(path);
    ASSERT_TRUE(tap(answer));
    ASSERT_TRUE(waitForCall(path, before, [&] { return !resultText(*approval).empty(); }));
    EXPECT_EQ(header(*harness.service().last(path), "x-cluster-name"), "cluster-b");
    EXPECT_NE(state(id), "PENDING");
    harness.advance(2.0);
  }
}

TEST_F(TransactionViewTest, ConfirmRepliesAreHandledByTheirCode) {
  struct Case {
    const char* name;
    std::optional<FaultAction> fault;
    const char* outcome;  // "confirmed", "toast", "start", "stays"
  };
  const Case cases[] = {
      {"accepted", std::nullopt, "confirmed"},
      {"session expired, renewed", FaultAction::reply(3209, "Token expired"), "confirmed"},
      {"device deactivated", FaultAction::reply(3211, "The device is deactivated"), "start"},
      {"3000 is a failure text", FaultAction::reply(3000, "Try again later"), "toast"},
      {"another code", FaultAction::reply(3904, "Wrong code"), "toast"},
      {"unreadable", FaultAction::raw(standin::RawBody::nonJSON), "stays"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto id = signRequest("TAP", twoDigests());
    auto approval = open(id);
    if (c.fault) fault("/requests/confirm", *c.fault);
    const size_t before = sent("/requests/confirm");
    ASSERT_TRUE(tap("btn_confirm"));
    const std::string outcome = c.outcome;
    ASSERT_TRUE(waitForCall("/requests/confirm", before, [&] {
      if (outcome == "confirmed") return !resultText(*approval).empty();
      if (outcome == "stays") return !approval->view()->viewWithTag(kSpinnerOverlayTag);
      return !isPresented(approval) || top() != approval;
    })) << harness.driver().dumpControllers();
    harness.driver().runUntilIdle();
    if (outcome == "confirmed") {
      EXPECT_EQ(state(id), "CONFIRMED");
      EXPECT_EQ(resultText(*approval), localizedText("prompt.requestinfo.confirmed"));
      harness.advance(2.0);
    } else if (outcome == "toast") {
      EXPECT_FALSE(isPresented(approval));
      EXPECT_FALSE(approval->timer.isValid());
      harness.advance(0.5);  // the window's push back
      EXPECT_TRUE(toastText(home)) << "the service's text below";
    } else if (outcome == "start") {
      EXPECT_EQ(top()->className(), "NewMainController");
      home->dismiss(false);  // back home for the next case
      harness.advance(0.5);
    } else {
      EXPECT_TRUE(isPresented(approval));
      EXPECT_TRUE(resultText(*approval).empty());
      approval->goBack();
      harness.advance(0.5);
    }
  }
}

TEST_F(TransactionViewTest, CancelRepliesAreHandledByTheirCode) {
  struct Case {
    const char* name;
    std::optional<FaultAction> fault;
    bool canceled;
  };
  const Case cases[] = {
      {"accepted", std::nullopt, true},
      // 3000 on a refusal is a refused session: renewed, then refused again.
      {"3000 renews", FaultAction::reply(3000, "Session"), true},
      {"3208 renews", FaultAction::reply(3208, "Token expired"), true},
      {"another code", FaultAction::reply(3905, "Not pending"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto id = signRequest("TAP", twoDigests());
    auto approval = open(id);
    if (c.fault) fault("/requests/cancel", *c.fault);
    const size_t before = sent("/requests/cancel");
    ASSERT_TRUE(tap("btn_cancel"));
    ASSERT_TRUE(waitForCall("/requests/cancel", before, [&] {
      return c.canceled ? !resultText(*approval).empty() : !isPresented(approval);
    })) << harness.driver().dumpControllers();
    if (c.canceled) {
      EXPECT_EQ(state(id), "CANCELLED");
      EXPECT_EQ(sent("/requests/cancel"), before + (c.fault ? 2 : 1));
      harness.advance(2.0);
    } else {
      EXPECT_EQ(state(id), "PENDING");
    }
    EXPECT_FALSE(isPresented(approval) && c.canceled);
  }
}

TEST_F(TransactionViewTest, AfterUnlockingTheLockScreenSendsTheRefusedConfirmationOrRefusalAgain) {
  struct Case {
    const char* unlock;  // "PIN", "TOUCHID", or "login" (the refresh token has run out)
    const char* button;
    const char* path;
    int code;
    const char* key;
    const char* state;
  };
  const Case cases[] = {
      {"PIN", "btn_confirm", "/requests/confirm", 3209, "request_confirm", "CONFIRMED"},
      {"PIN", "btn_cancel", "/requests/cancel", 3000, "request_cancel", "CANCELLED"},
      {"TOUCHID", "btn_confirm", "/requests/confirm", 3208, "request_confirm", "CONFIRMED"},
      {"TOUCHID", "btn_cancel", "/requests/cancel", 3210, "request_cancel", "CANCELLED"},
      {"login", "btn_confirm", "/requests/confirm", 3210, "request_confirm", "CONFIRMED"},
      {"login", "btn_cancel", "/requests/cancel", 3209, "request_cancel", "CANCELLED"},
  };
  auto biometrics = LocalAuthenticationStandIn::shared();
  auto& defaults = UserDefaults::standard();
  const std::string refreshExpiry = std::string("refreshTokenExpiresTime") + AppHarness::vendorID;
  for (const auto& c : cases) {
    const std::string unlock = c.unlock;
    SCOPED_TRACE(unlock + " " + c.key);
    const auto id = signRequest("TAP", twoDigests());
    auto approval = open(id);
    defaults.set(unlock == "login" ? "NOLOCK" : unlock, "checkLocked");
    if (unlock == "login") defaults.set(int64_t(0), refreshExpiry);
    if (unlock == "TOUCHID") biometrics->enqueue({});
    fault(c.path, FaultAction::reply(c.code, "Session expired"));
    const size_t prompts = biometrics->evaluations().size();
    const size_t before = sent(c.path);
    ASSERT_TRUE(tap(c.button));
    if (unlock == "PIN") {
      std::shared_ptr<PinSercurity> lock;
      ASSERT_TRUE(harness.runUntil([&] {
        lock = std::dynamic_pointer_cast<PinSercurity>(approval->presentedViewController());
        return lock != nullptr;
      })) << harness.driver().dumpControllers();
      harness.driver().runUntilIdle();
      EXPECT_EQ(lock->typeSercurity, c.key);
      enterDigits(harness, seed.pin);
    } else if (unlock == "login") {
      std::shared_ptr<userLoginViewController> login;
      ASSERT_TRUE(harness.runUntil([&] {
        login = std::dynamic_pointer_cast<userLoginViewController>(approval->presentedViewController());
        return login != nullptr;
      })) << harness.driver().dumpControllers();
      harness.driver().runUntilIdle();
      EXPECT_EQ(login->loginFrom, c.key);
      ASSERT_TRUE(tap("password"));
      ASSERT_TRUE(harness.driver().type(AppHarness::ownerPassword));
      ASSERT_TRUE(tap("btn_login"));
    }
    ASSERT_TRUE(waitForCall(c.path, before + 1, [&] { return !resultText(*approval).empty(); }))
        << harness.driver().dumpControllers();
    EXPECT_EQ(sent(c.path), before + 2);
    EXPECT_EQ(state(id), c.state);
    EXPECT_EQ(biometrics->evaluations().size(), prompts + (unlock == "TOUCHID" ? 1 : 0));
    EXPECT_FALSE(approval->presentedViewController()) << "the lock screen has gone";
    EXPECT_EQ(top(), approval);
    harness.advance(2.0);
    EXPECT_FALSE(isPresented(approval));
  }
}

TEST_F(TransactionViewTest, DetailRepliesAreRoutedByTheirCode) {
  // A refused session renews once and reads the request again.
  fault("/requests/info", FaultAction::reply(3209, "Token expired"));
  auto approval = open(signRequest("TAP", twoDigests()), "", /*waitForLayout=*/false);
  ASSERT_TRUE(harness.runUntil([&] { return approval->timer.isValid(); }));
  EXPECT_EQ(sent("/requests/info"), 2u);

  // 3211 is a failure text like any other: the screen closes with it, no reset.
  approval->goBack();
  harness.advance(0.5);
  fault("/requests/info", FaultAction::reply(3211, "The device is deactivated"));
  approval = open(signRequest("TAP", twoDigests()), "", /*waitForLayout=*/false);
  ASSERT_TRUE(harness.runUntil([&] { return !isPresented(approval); }));
  harness.advance(0.5);
  EXPECT_EQ(toastText(home), "The device is deactivated");
  EXPECT_EQ(top(), home);
  EXPECT_TRUE(UserDefaults::standard().boolValue("deviceActivated"));

  // A SIGN_PKI_SIM request without a stored SIM PIN closes at once and leaves no countdown.
  RequestSpec spec;
  spec.type = "SIGN_PKI_SIM";
  spec.details = {{"iccid", "8984012345678901234"}, {"confirmationPolicy", "TAP"}};
  approval = open(createRequest(spec), "", /*waitForLayout=*/false);
  ASSERT_TRUE(harness.runUntil([&] { return !isPresented(approval); }));
  harness.driver().runUntilIdle();
  EXPECT_EQ(toastText(home), localizedText("result.sim.reload.message"));
  EXPECT_FALSE(approval->timer.isValid());
  EXPECT_FALSE(approval->authSignature.empty()) << "the reply was still read";
}

TEST_F(TransactionViewTest, AfterALinkAFailureHandsTheOwnerBackToTheBrowser) {
  struct Case {
    WebBrowser browser;
    const char* installed;  // the schemes installed
    const char* nextStep;
    std::optional<std::string> opened;
  };
  const Case cases[] = {
      {WebBrowser::safari, "https", "https://rp.example/done", "https://rp.example/done"},
      {WebBrowser::safari, "", "https://rp.example/done", std::nullopt},
      {WebBrowser::chorme, "googlechrome googlechromes", "https://rp.example/done", "googlechromes://rp.example/done"},
      {WebBrowser::chorme, "https", "https://rp.example/done", "https://rp.example/done"},
      {WebBrowser::firefox, "firefox", "https://rp.example/done", "firefox://open-url?url=https://rp.example/done"},
      {WebBrowser::firefox, "https", "https://rp.example/done", std::nullopt},
      {WebBrowser::safari, "http", "http://rp.example/done", std::nullopt},
      {WebBrowser::safari, "javascript", "javascript:alert(1)", std::nullopt},
  };
  auto opener = URLOpener::shared();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.installed) + " " + c.nextStep);
    for (const std::string scheme : {"https", "http", "googlechrome", "googlechromes", "firefox", "javascript"})
      opener->setSchemeInstalled(scheme,
                                 (" " + std::string(c.installed) + " ").find(" " + scheme + " ") != std::string::npos);
    scene->isOpenFromURLScheme = true;
    scene->openFromBrowser = c.browser;
    scene->urlForNextStep = c.nextStep;
    const size_t openedBefore = opener->openedURLs().size();
    const size_t exitsBefore = harness.env().exits().size();
    fault("/requests/info", FaultAction::reply(3905, "The request is no longer pending"));
    auto approval = open(signRequest("TAP", twoDigests()), "", /*waitForLayout=*/false);
    ASSERT_TRUE(harness.runUntil([&] { return harness.driver().topAlert() != nullptr; }));
    harness.advance(0.5);  // shown
    auto alert = harness.driver().topAlert();
    EXPECT_EQ(alert->message(), "The request is no longer pending");
    EXPECT_TRUE(isPresented(approval)) << "nothing is dismissed";
    ASSERT_TRUE(harness.driver().tapAlertAction(localizedText("text.register.prompt.sendcapture.ok")));
    harness.advance(0.5);  // the alert goes, then its action runs
    auto opened = opener->openedURLs();
    if (c.opened) {
      ASSERT_EQ(opened.size(), openedBefore + 1);
      EXPECT_EQ(opened.back().absoluteString(), *c.opened);
    } else {
      EXPECT_EQ(opened.size(), openedBefore);
    }
    EXPECT_EQ(harness.env().exits().size(), exitsBefore) << "not yet";
    harness.advance(1.0);
    ASSERT_EQ(harness.env().exits().size(), exitsBefore + 1);
    EXPECT_EQ(harness.env().exits().back().code, -1);
    approval->dismiss(false);
    harness.advance(0.5);
  }
  EXPECT_EQ(logLinesWith("URL is invalid"), 2u);
}

TEST_F(TransactionViewTest, AFaceCheckedRequestNeedsTheIdentityServicesEvidence) {
  setFaceSupport(true);
  const auto id = signRequest("IDENTITY", twoDigests());
  auto approval = open(id);
  EXPECT_TRUE(shown(approval->btn_identity));
  // What the face-check screen hands back; a token the identity service did not sign is refused.
  approval->jwtString = "eyJhbGciOiJFUzI1NiJ9.eyJzdWIiOiJ4In0.c2ln";
  approval->confirmRequest();
  ASSERT_TRUE(waitForCall("/requests/confirm", 0, [&] { return !isPresented(approval); }));
  EXPECT_EQ(harness.service().last("/requests/confirm")->parsedBody.contains("identityEvidence"), true);
  EXPECT_EQ(state(id), "PENDING");
  harness.advance(0.5);
  EXPECT_EQ(toastText(home), "The face check's evidence does not verify");
}

TEST_F(TransactionViewTest, TheCodeComesFromTheDigestsOrIsHidden) {
  struct Case {
    const char* name;
    JSON details;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {"no digests: the code over no bytes",
       {{"vcEnabled", true}, {"documentDigests", {{"hashes", JSON::array()}}}},
       standin::verificationCode({})},
      {"a digest that is not Base64",
       {{"vcEnabled", true}, {"documentDigests", {{"hashes", {"not*base64"}}}}},
       std::nullopt},
      {"no code asked for",
       {{"vcEnabled", false}, {"documentDigests", {{"hashes", twoDigests().hashes}}}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RequestSpec spec;
    spec.details = c.details;
    spec.details["confirmationPolicy"] = "TAP";
    auto approval = open(createRequest(spec));
    EXPECT_EQ(approval->verticalCodeFromPush, c.code);
    EXPECT_EQ(shown(approval->verifivcView), c.code.has_value());
    if (c.code) {
      EXPECT_EQ(codeOn(approval->btn_vc2), *c.code);
    }
    EXPECT_TRUE(enabled(approval->btn_confirm)) << "the code check passes";
    approval->goBack();
    harness.advance(0.5);
  }
  EXPECT_EQ(logLinesWith("A document hash of the request is not Base64"), 1u);
}

class SyncRequestTest : public TransactionViewTest {
 protected:
  std::string syncRequest(const std::string& policy, JSON delay = 0) {
    RequestSpec spec;
    spec.type = "SYNC";
    spec.details = {{"otpFormat", "XXXXXX"}, {"confirmationPolicy", policy}};
    if (!delay.is_null()) spec.details["nextOtpDelay"] = delay;
    return createRequest(spec);
  }
  /// The latest code the service sent the owner for a code-entry request.
  std::string sentCode() {
    auto items = harness.service().outbox(seed.username);
    for (auto item = items.rbegin(); item != items.rend(); ++item)
      if (item->kind == "SYNC") return item->code;
    return "";
  }
  /// The owner types `code` into the code field.
  void typeCode(TransactionView& approval, const std::string& code) {
    ASSERT_TRUE(shown(approval.otpView)) << "the code entry shows";
    ASSERT_TRUE(tap("otpTextField"));
    ASSERT_TRUE(harness.driver().type(code));
    harness.driver().runUntilIdle();
    // A number pad has no return key: the owner closes it with a tap beside the field, which
    // uncovers the buttons under it.
    ASSERT_TRUE(tap("img_logo"));
  }
};

TEST_F(SyncRequestTest, TheTypedCodeIsWhatTheConfirmationSends) {
  const auto id = syncRequest("TAP");
  auto approval = open(id);
  EXPECT_EQ(approval->otpduration, 60) << "\"nextOtpDelay\" 0";
  EXPECT_FALSE(enabled(approval->btn_confirm)) << "until the code is complete";
  const std::string code = sentCode();
  ASSERT_EQ(code.size(), 6u);
  typeCode(*approval, code.substr(0, 5));
  EXPECT_FALSE(enabled(approval->btn_confirm));
  ASSERT_TRUE(tap("otpTextField"));
  ASSERT_TRUE(harness.driver().type(code.substr(5)));
  harness.driver().runUntilIdle();
  EXPECT_TRUE(enabled(approval->btn_confirm));
  ASSERT_TRUE(tap("img_logo"));
  ASSERT_TRUE(tap("btn_confirm"));
  ASSERT_TRUE(waitForCall("/requests/confirm", 0, [&] { return !resultText(*approval).empty(); }));
  EXPECT_EQ(state(id), "CONFIRMED");
}

TEST_F(SyncRequestTest, APinSignOffAlsoConfirmsWithTheTypedCode) {
  const auto id = syncRequest("PIN");
  auto approval = open(id);
  typeCode(*approval, sentCode());
  ASSERT_TRUE(tap("btn_confirmPin"));
  harness.driver().runUntilIdle();
  enterDigits(harness, seed.pin);
  ASSERT_TRUE(waitForCall("/requests/confirm", 0, [&] { return !resultText(*approval).empty(); }))
      << harness.driver().dumpControllers();
  EXPECT_EQ(state(id), "CONFIRMED");
}

TEST_F(SyncRequestTest, TheSwipeSendsAtOnce) {
  const auto id = syncRequest("SWIPE");
  auto approval = open(id);
  typeCode(*approval, sentCode());
  auto slide = approval->slide();
  auto thumb = slide->thumnailImageView;
  harness.driver().swipe(thumb->convertPointTo({thumb->bounds().midX(), thumb->bounds().midY()}, nullptr),
                         {slide->bounds().width(), 0});
  ASSERT_TRUE(waitForCall("/requests/confirm", 0, [&] { return !resultText(*approval).empty(); }));
  EXPECT_EQ(state(id), "CONFIRMED");
}

TEST_F(SyncRequestTest, AResendReadsTheRequestAgainWithoutANewLayout) {
  const auto id = syncRequest("TAP", 5);
  auto approval = open(id);
  EXPECT_EQ(approval->otpduration, 5);
  const std::string first = sentCode();
  harness.advance(8);  // the resend countdown of 5 + 2 seconds ends
  const float progress = approval->progressView.lock()->progress();
  const size_t layouts = logLinesWith("Begin setup layout");
  approval->resendAction(*approval->btn_resend.lock());
  ASSERT_TRUE(harness.runUntil([&] { return logLinesWith("Begin setup layout") > layouts; }));
  harness.advance(1.0);
  EXPECT_EQ(sent("/requests/info"), 2u);
  EXPECT_NE(sentCode(), first) << "a new code";
  EXPECT_TRUE(OTPHandler::shared()->isCountingDown(static_cast<int>(identifyTimer::requestInfo), false,
                                                   VexaKeystore::shared()->username))
      << "the resend countdown again";
  EXPECT_GT(approval->progressView.lock()->progress(), progress) << "the request's countdown runs on";
  typeCode(*approval, sentCode());
  ASSERT_TRUE(tap("btn_confirm"));
  ASSERT_TRUE(waitForCall("/requests/confirm", 0, [&] { return !resultText(*approval).empty(); }));
  EXPECT_EQ(state(id), "CONFIRMED") << "with the new code and a signature over the new challenge";
}

}  // namespace
