/*
 * Follows a SIM's PIN reload through the screens: the SIM list opens a certificate list, its
 * reload button sends a request, the reply replaces the rows and, if it holds a challenge, brings
 * up a sign-off button, and signing off sends the response and closes the list onto the outcome.
 * Tests on the fixture call openBoundSim() before reload(), as it fills the members they share,
 * and then place faults on one of the two requests. Two further tests do without the fixture: one
 * activates a phone, binds a SIM and reloads it, the other checks which screen each interrupted
 * operation resumes on.
 */
#include "KORVANE_PELLIX/applock/OperationKeys.h"
#include "KORVANE_PELLIX/applock/ResumeTable.h"
#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/pkisim/SimActivationCode.h"
#include "KORVANE_PELLIX/pkisim/SimCertList.h"
#include "KORVANE_PELLIX/pkisim/SimList.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/localauthentication/LAContext.h"
#include "tests/KORVANE_PELLIX/pkisim/SimTestSupport.h"
#include "tests/KORVANE_PELLIX/registration/capture/CaptureTestSupport.h"
#include "tests/KORVANE_PELLIX/support/ActivationRoad.h"

namespace {

using standin::FaultAction;

class SimReloadTest : public SimTest {
 protected:
  /// A bound SIM's certificate list, opened from the SIM list by its row.
  void openBoundSim() {
    // The SIM has to be bound before the list opens, because its row is found by the ICCID it
    // shows.
    sim = boundSim();
    list = open(UIViewController::make<SimList>());
    ASSERT_TRUE(harness.driver().tapText(sim.iccid)) << harness.driver().dumpViews();
    ASSERT_TRUE(waitUntil([&] { return (sims = presentedBy<SimCertList>(*list)) != nullptr; }));
  }

  void reload() {
    // Waits for the reply to be handled, not merely for the tap, so callers can check rows and
    // buttons straight away.
    ASSERT_TRUE(handled("SimCertList handleReloadRequestResponse", [&] { ASSERT_TRUE(tapIdentifier("btn_reload")); }));
  }

  bool visible(const std::weak_ptr<ContinueButton>& button) { return !button.lock()->isHidden(); }

  /// A rule that only records the PIN each matching request carries.
  void recordPins(const std::string& path, std::optional<int> nth, FaultAction action,
                  std::shared_ptr<std::vector<std::string>> pins) {
    standin::FaultRule rule;
    rule.path = path;
    rule.nthCall = nth;
    rule.action = std::move(action);
    // The condition is used for its side effect. It notes the PIN, or an empty text if the body
    // has none, and returns true so that the action still applies. The vector is held by shared
    // pointer because the rule stays with the service after this function returns.
    rule.when = [pins](const JSON& body, const standin::HeaderList&) {
      pins->push_back(body.value("pkiSimPin", ""));
      return true;
    };
    harness.service().addFault(std::move(rule));
  }

  standin::PkiSim sim;
  std::shared_ptr<SimList> list;
  std::shared_ptr<SimCertList> sims;
};

TEST_F(SimReloadTest, AReloadSignedOffWithThePinStoresItsPinAndCertificatesAndClosesOntoTheOutcome) {
  // Sign-off is required but no biometry is enrolled, which makes the list offer btn_pin. Tests
  // that leave these settings alone get btn_confirm instead.
  SetupAuthenticator::shared()->setDeviceFlag(SetupAuthenticator::requireAuth, true);
  auto state = LocalAuthenticationStandIn::shared()->state();
  state.biometryEnrolled = false;
  LocalAuthenticationStandIn::shared()->setState(state);
  openBoundSim();
  EXPECT_EQ(sims->iccid, sim.iccid);
  EXPECT_EQ(sims->arrayName.size(), 2u) << "the stored certificates";
  EXPECT_TRUE(sims->btn_reload.lock()->isHidden() == false);
  EXPECT_TRUE(visible(sims->btn_add_certificate));
  for (auto* button : {&sims->btn_pin, &sims->btn_touch, &sims->btn_confirm, &sims->btn_identity})
    EXPECT_FALSE(visible(*button)) << "no sign-off before a reload";

  reload();
  // The rows go from two to four because store and reply are read by different rules: a
  // certificate without a common name gets no row from the store, but one with an empty name from
  // a reply.
  EXPECT_EQ(sims->arrayName.size(), 4u) << "the reply's certificates";
  EXPECT_TRUE(visible(sims->btn_pin));
  EXPECT_TRUE(sims->btn_reload.lock()->isHidden());
  // Read before signing off, to be compared afterwards with what the phone stored and what the
  // service accepts.
  const std::string pin = sims->pkiSimPinString;
  EXPECT_EQ(pin.size(), 8u);

  ASSERT_TRUE(tapIdentifier("btn_pin"));
  ASSERT_TRUE(waitUntil([&] { return presentedBy<SecurityNoneAPI>(*sims) != nullptr; }));
  // These are the digits of the app's own PIN, not of the new SIM PIN drawn for the reload.
  for (char digit : seed.pin) ASSERT_TRUE(tapIdentifier(std::string("btn_") + digit));
  std::shared_ptr<ResultController> outcome;
  ASSERT_TRUE(waitUntil([&] { return (outcome = presentedBy<ResultController>(*list)) != nullptr; }))
      << harness.driver().dumpControllers();
  EXPECT_EQ(outcome->resultStatus, "ReloadPKISim") << "over the SIM list, the certificate list closed";
  EXPECT_EQ(storedPin(), pin);
  EXPECT_TRUE(serviceTakes(sim.iccid, pin));
  EXPECT_FALSE(serviceTakes(sim.iccid, "11112222")) << "the PIN before is gone";
  EXPECT_EQ(DatabaseHelper::shared()->certificates(sim.iccid), sim.certificates);
}

TEST_F(SimReloadTest, AReplyWithoutAChallengeOnlyRefreshesTheRows) {
  standin::PkiSimSwitches switches;
  // Without authData there is nothing to sign, so no sign-off button may appear and the reload
  // button has to stay for another try.
  switches.authData = false;
  standin::setPkiSimSwitches(harness.service(), switches);
  openBoundSim();
  reload();
  EXPECT_EQ(sims->arrayName.size(), 4u);
  for (auto* button : {&sims->btn_pin, &sims->btn_touch, &sims->btn_confirm, &sims->btn_identity})
    EXPECT_FALSE(visible(*button));
  EXPECT_FALSE(sims->btn_reload.lock()->isHidden());
}

TEST_F(SimReloadTest, ARequestRefusedWith3000IsToastedAndAResponseRefusedWith3000Renews) {
  openBoundSim();
  // The same code means different things in the two steps. On the request, 3000 is an ordinary
  // refusal whose text is shown; on the response below, it leads to a login and a second sending.
  fault(kReloadRequestPath, FaultAction::reply(3000, "Refused"));
  reload();
  EXPECT_EQ(shownToastText(*sims), "Refused");
  EXPECT_EQ(sent("/login"), 0u);
  harness.advance(4);

  reload();
  // Placed after the second reload() and good for one request, so the first response is refused
  // and the repeated one gets through: one login, two responses.
  fault(kReloadResponsePath, FaultAction::reply(3000, "Session refused"));
  ASSERT_TRUE(tapIdentifier("btn_confirm"));
  std::shared_ptr<ResultController> outcome;
  ASSERT_TRUE(waitUntil([&] { return (outcome = presentedBy<ResultController>(*list)) != nullptr; }))
      << harness.driver().dumpControllers();
  EXPECT_EQ(sent("/login"), 1u) << "renewed";
  EXPECT_EQ(sent(kReloadResponsePath), 2u) << "and sent again";
}

TEST_F(SimReloadTest, AServiceThatKeepsRefusingTheResponseGetsOneRenewalThenTheLoginScreen) {
  openBoundSim();
  reload();
  // The count of 2 covers the first response and its repeat after the renewal, so the renewed
  // session is refused as well.
  fault(kReloadResponsePath, FaultAction::reply(3000, "Session refused"), 2);
  ASSERT_TRUE(tapIdentifier("btn_confirm"));
  ASSERT_TRUE(waitUntil([&] { return presentedBy<userLoginViewController>(*sims) != nullptr; }))
      << harness.driver().dumpControllers();
  // Gives a further retry or a second login screen time to show up before the counts are taken.
  harness.advance(5);
  EXPECT_EQ(sent("/login"), 1u);
  EXPECT_EQ(sent(kReloadResponsePath), 2u);
  auto login = presentedBy<userLoginViewController>(*sims);
  EXPECT_EQ(login->loginFrom, OperationKey::sim_reload_response);
  EXPECT_FALSE(login->presentedViewController()) << "one login screen";
}

TEST_F(SimReloadTest, AReloadSentAgainAfterARenewalDrawsANewPin) {
  openBoundSim();
  auto pins = std::make_shared<std::vector<std::string>>();
  // The first request is refused and the second passes with an added field that serves only to
  // give the rule an action, so both PINs are recorded.
  recordPins(kReloadRequestPath, 1, FaultAction::reply(3209, "Expired"), pins);
  recordPins(kReloadRequestPath, 2, FaultAction::setField("note", "seen"), pins);
  // The wait inside reload() can already be met by the refused reply. This outer one holds out for
  // the reply with error 0, which belongs to the second request.
  ASSERT_TRUE(handled("SimCertList handleReloadRequestResponse error 0", [&] { reload(); }));
  ASSERT_EQ(pins->size(), 2u);
  EXPECT_EQ((*pins)[0].size(), 8u);
  EXPECT_NE((*pins)[0], (*pins)[1]);
  // The PIN kept by the screen has to be the one sent last, since that is the one the service will
  // put into force.
  EXPECT_EQ(sims->pkiSimPinString, (*pins)[1]);
  EXPECT_TRUE(visible(sims->btn_confirm));
}

TEST_F(SimReloadTest, EveryStoredSimHasARowAndTheRowsStayAfterItsCertificates) {
  constexpr char kEmpty[] = "8984000000000000099";
  sim = boundSim();
  // An empty list still creates an entry for the SIM, and that entry alone must be enough for a
  // row.
  DatabaseHelper::shared()->updateData(kEmpty, {});
  list = open(UIViewController::make<SimList>());
  // A copy, so the comparison at the end is with the rows as they were before the certificate list
  // was opened. Despite its name the member holds ICCIDs here.
  const auto rows = list->arr_phone_number;
  EXPECT_EQ(list->table_sim.lock()->numberOfRows(0), 2);
  EXPECT_NE(std::find(rows.begin(), rows.end(), kEmpty), rows.end()) << "a SIM without certificates too";
  ASSERT_TRUE(harness.driver().tapText(kEmpty));
  ASSERT_TRUE(waitUntil([&] { return (sims = presentedBy<SimCertList>(*list)) != nullptr; }));
  EXPECT_EQ(sims->iccid, kEmpty);
  EXPECT_FALSE(sims->btn_reload.lock()->isHidden()) << "list mode";
  EXPECT_FALSE(sims->lbl_noCert.lock()->isHidden());
  ASSERT_TRUE(tapNavigationBack(harness.driver(), *sims));
  ASSERT_TRUE(waitUntil([&] { return !list->presentedViewController(); }));
  EXPECT_EQ(list->arr_phone_number, rows);
  EXPECT_EQ(list->table_sim.lock()->numberOfRows(0), 2);
}

TEST_F(SimReloadTest, OfflineNothingIsSentAndAResponseRefusedOtherwiseClosesOntoTheSimList) {
  openBoundSim();
  harness.env().updateDevice([](DeviceFacts& device) { device.networkReachable = false; });
  // Tapped directly instead of through reload(), which would wait for a reply that cannot come.
  ASSERT_TRUE(tapIdentifier("btn_reload"));
  harness.driver().runUntilIdle();
  EXPECT_EQ(shownToastText(*sims), localizedText("result.interet.not.available"));
  EXPECT_EQ(sent(kReloadRequestPath), 0u);
  harness.env().updateDevice([](DeviceFacts& device) { device.networkReachable = true; });
  harness.advance(4);

  reload();
  // Any code that does not lead to a renewal closes the certificate list, so the message has to
  // appear on the SIM list beneath it.
  fault(kReloadResponsePath, FaultAction::reply(4242, "The SIM does not answer"));
  ASSERT_TRUE(tapIdentifier("btn_confirm"));
  ASSERT_TRUE(waitUntil([&] { return !list->presentedViewController(); })) << harness.driver().dumpControllers();
  EXPECT_EQ(shownToastText(*list), "The SIM does not answer");
  // The new PIN is stored only once a response was accepted. After this refusal the phone has none
  // and the service keeps the one from before.
  EXPECT_FALSE(storedPin());
  EXPECT_TRUE(serviceTakes(sim.iccid, "11112222")) << "the PIN before stands";
  EXPECT_EQ(sent("/login"), 0u);
}

// A phone activated through its screens binds a SIM and reloads it, each signed off as its
// settings ask after the activation: with the fingerprint.
TEST(SimActivatedRoadTest, APhoneActivatedForRealBindsASimAndReloadsIt) {
  AppHarness harness;
  const ActivatedDeviceSeed seed;
  auto home = activateDeviceForReal(harness, seed);
  ASSERT_TRUE(home);
  UITestDriver driver;
  auto top = [&] { return driver.topViewController(); };
  auto tapId = [&](const std::string& identifier) { return driver.tap(driver.findIdentifier(identifier)); };
  auto signOff = [&] {
    // The fingerprint result has to be queued before the tap that asks for it.
    LocalAuthenticationStandIn::shared()->enqueue({});
    ASSERT_TRUE(tapId("btn_touch")) << driver.dumpViews();
    ASSERT_TRUE(harness.runUntil([&] { return std::dynamic_pointer_cast<ResultController>(top()) != nullptr; }))
        << driver.dumpControllers();
  };
  auto openSimList = [&] {
    auto list = UIViewController::make<SimList>();  // as the settings screen will open it
    animateTransitionFromRight(*home);
    presentOverFullScreen(*home, list);
    driver.runUntilIdle();
    return list;
  };

  auto list = openSimList();
  ASSERT_TRUE(tapId("btn_add_sim"));
  driver.runUntilIdle();
  ASSERT_TRUE(tapId("text_phone"));
  // The code is later looked up in the outbox under kMsisdn, so this text and that constant must
  // stand for the same number.
  ASSERT_TRUE(driver.type("0912345678"));
  driver.hideKeyboard();
  ASSERT_TRUE(tapId("btn_continue"));
  // The code screen once its code request was answered and its spinner gone.
  ASSERT_TRUE(harness.runUntil([&] {
    auto screen = std::dynamic_pointer_cast<SimActivationCode>(top());
    return screen && !screen->response_id.empty() && !harness.window()->viewWithTag(kSpinnerOverlayTag);
  })) << driver.dumpControllers();
  driver.runUntilIdle();
  std::string code = harness.service().outbox(kMsisdn).back().code;
  // The dash is left out when typing: a code sent as 123-456 is entered as 123456.
  std::erase(code, '-');
  ASSERT_TRUE(tapId("txt_authorization_code"));
  ASSERT_TRUE(driver.type(code));
  driver.hideKeyboard();
  ASSERT_TRUE(tapId("btn_continue"));
  std::shared_ptr<SimCertList> binding;
  ASSERT_TRUE(harness.runUntil([&] { return (binding = std::dynamic_pointer_cast<SimCertList>(top())) != nullptr; }))
      << driver.dumpControllers();
  driver.runUntilIdle();
  // Binding ends on the certificate list screen too, so the same sign-off works for it and for the
  // reload.
  signOff();
  const std::string iccid = standin::iccidForNumber(kMsisdn);
  EXPECT_TRUE(standin::simPinMatches(harness.service(), iccid, binding->pkiSimPinString));
  // The outcome screen closes by itself within this time and leaves the certificate list on top.
  harness.advance(3);
  ASSERT_TRUE(harness.runUntil([&] { return top() == binding; }));
  EXPECT_EQ(binding->arrayName.size(), 2u) << "the stored certificates";

  // Back to home and the SIM list again, which reads the store when it opens.
  ASSERT_TRUE(tapNavigationBack(driver, *binding));
  driver.runUntilIdle();
  ASSERT_TRUE(tapNavigationBack(driver, *list));
  driver.runUntilIdle();
  ASSERT_EQ(top(), home);
  list = openSimList();
  ASSERT_TRUE(driver.tapText(iccid)) << driver.dumpViews();
  driver.runUntilIdle();
  auto sims = std::dynamic_pointer_cast<SimCertList>(top());
  ASSERT_TRUE(sims);
  ASSERT_TRUE(tapId("btn_reload"));
  // The reload button disappears once the challenge has been dealt with, which makes it the signal
  // that signing off is possible and that pkiSimPinString holds the new PIN.
  ASSERT_TRUE(harness.runUntil([&] { return sims->btn_reload.lock()->isHidden(); })) << "the challenge signed";
  driver.runUntilIdle();
  const std::string pin = sims->pkiSimPinString;
  signOff();
  EXPECT_EQ(list->presentedViewController(), top()) << "the outcome over the SIM list";
  EXPECT_EQ(VexaKeystore::shared()->load("pkiSimPin"), pin);
  EXPECT_TRUE(standin::simPinMatches(harness.service(), iccid, pin));
}

TEST(SimResumeRowsTest, TheSimOperationsResumeOnTheirScreensAfterTheBackPush) {
  // Nothing is sent here; only the resume table is read, so the service is not started.
  AppHarness harness(AppHarness::Options{.startService = false});
  auto code = UIViewController::make<SimActivationCode>();
  auto sims = UIViewController::make<SimCertList>();
  // The two steps before the PIN exchange resume on the code screen, the three others on the
  // certificate list. The raw pointers stay valid because `code` and `sims` own both screens until
  // the end of the test.
  const std::pair<const char*, UIViewController*> rows[] = {
      {OperationKey::activate_sim_init, code.get()},     {OperationKey::activate_sim_request, code.get()},
      {OperationKey::activate_sim_response, sims.get()}, {OperationKey::sim_reload_request, sims.get()},
      {OperationKey::sim_reload_response, sims.get()},
  };
  for (const auto& [key, screen] : rows) {
    SCOPED_TRACE(key);
    const ResumeRow* row = findResumeRow(key);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->back);
    ASSERT_TRUE(row->expects);
    EXPECT_TRUE(row->expects(*screen));
    // Takes whichever screen the row does not name, so a predicate that accepts everything would
    // fail. The cast gives both arms of the conditional a common pointer type.
    UIViewController* other = screen == code.get() ? static_cast<UIViewController*>(sims.get()) : code.get();
    EXPECT_FALSE(row->expects(*other));
  }
}

}  // namespace
