#include "KORVANE_PELLIX/applock/PinSercurity.h"
#include "KORVANE_PELLIX/applock/SecurityNoneAPI.h"
#include "KORVANE_PELLIX/applock/SetupAuthenticator.h"
#include "KORVANE_PELLIX/credentials/screens/CertListController.h"
#include "KORVANE_PELLIX/credentials/screens/InfoCertAC.h"
#include "KORVANE_PELLIX/credentials/screens/RenewController.h"
#include "KORVANE_PELLIX/credentials/screens/TableViewExtensions.h"
#include "KORVANE_PELLIX/credentials/screens/UpgradeCert.h"
#include "KORVANE_PELLIX/credentials/service/UpgradeCertHandler.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/orders/OrderInformation.h"
#include "KORVANE_PELLIX/pkisim/DatabaseHelper.h"
#include "KORVANE_PELLIX/session/userLoginViewController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/styled/OpenerButtons.h"
#include "KORVANE_PELLIX/ui/styled/OrderRows.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/localauthentication/LAContext.h"
#include "platform/render/ScriptPlayer.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UILabel.h"
#include "service/routes/Approvals.h"
#include "service/routes/Orders.h"
#include "tests/KORVANE_PELLIX/applock/SignOffTestSupport.h"
#include "tests/KORVANE_PELLIX/credentials/ManagementTestSupport.h"

#include <algorithm>
#include <filesystem>

namespace {

using standin::FaultAction;
using standin::FaultRule;

constexpr char kInitialize[] = "/credentials/upgrade/initialize";
constexpr char kUpgradeRequest[] = "/credentials/upgrade/request";
constexpr char kRenewRequest[] = "/credentials/renew/request";
constexpr char kResponse[] = "/credentials/upgrade/response";
constexpr char kAuthorizeKey[] = "/credentials/sendAuthorizeKeySignature";
constexpr char kSigning[] = "/systems/getSigningProfiles";
constexpr char kCertificateProfiles[] = "/systems/getCertificateProfiles";
constexpr char kAuthorities[] = "/systems/getCertificateAuthorities";
// One SIM ties three things together: the credential, the PIN the service expects for it, and the
// certificates the device stores under it.
constexpr char kIccid[] = "8984000000000000777";
constexpr char kSimPin[] = "86421357";

/// The upgrade and renewal screens as the owner reaches them, from a credential's detail screen,
/// against the stand-in.
class UpgradeTest : public ManagementTest {
 protected:
  // The defaults for these tests are no sign-off before the response and no app lock, so a tap on
  // confirm goes straight to the service. Tests about the PIN switch one of the two on again.
  void SetUp() override {
    ManagementTest::SetUp();
    SetupAuthenticator::shared()->setDeviceFlag(SetupAuthenticator::requireAuth, false);
    UserDefaults::standard().set(std::string("NOLOCK"), "checkLocked");
  }
  void TearDown() override {
    // A test may end with a request still held. It is released before the base class tears down,
    // so that nothing is left waiting.
    harness.service().releaseHeld();
    ManagementTest::TearDown();
  }

  // The upgrade tests start from a trial credential, the renewal tests from a plain one. The
  // caller's seed is taken by value, so setting the flag does not change it.
  int64_t trial(standin::CredentialSeed spec = {}) {
    spec.trialEnabled = true;
    return credential(std::move(spec));
  }
  // The PIN is given to both sides: the service, to check against, and the keystore, under the
  // name the response body also uses. With only one of them the response could not be accepted.
  int64_t simTrial() {
    standin::CredentialSeed spec;
    spec.authMode = "IMPLICIT/BIP-CATTP";
    spec.iccid = kIccid;
    standin::setSimPin(harness.service(), kIccid, kSimPin);
    EXPECT_TRUE(VexaKeystore::shared()->store(kSimPin, "pkiSimPin"));
    return trial(spec);
  }

  // The upgrade form stays hidden until its lists are in, so visibility is enough.
  static bool formShown(const UpgradeCert& upgrade) { return !upgrade.viewMain.lock()->isHidden(); }
  // The renewal form can be visible while a list is still empty, so the authorities and
  // certificate profiles are checked too. Signing profiles are not covered here; callers that need
  // them ask separately.
  static bool formShown(const RenewController& renew) {
    return !renew.viewMain.lock()->isHidden() && !renew.ca_arr.empty() && !renew.cp_arr.empty();
  }

  /// The upgrade screen of `id` from its detail screen's row, once its lists are in.
  std::shared_ptr<UpgradeCert> openUpgrade(int64_t id) {
    // Returns null after recording a failure when the screen did not open, so callers assert the
    // pointer. The final layout gives the controls their frames before the first tap.
    auto upgrade = openFromDetail<UpgradeCert>(id, "button.title.certificate.upgrade");
    EXPECT_TRUE(upgrade) << harness.driver().dumpControllers();
    if (upgrade) {
      EXPECT_TRUE(advancingUntil([&] { return formShown(*upgrade); })) << harness.driver().dumpControllers();
      harness.driver().layout();
    }
    return upgrade;
  }
  // With `wait` false the screen is returned as soon as it is open. The test that holds back the
  // catalogue needs this, as the form cannot fill before the replies are released.
  std::shared_ptr<RenewController> openRenew(int64_t id, bool wait = true) {
    auto renew = openFromDetail<RenewController>(id, "button.title.certificate.renew");
    EXPECT_TRUE(renew) << harness.driver().dumpControllers();
    if (renew && wait) {
      EXPECT_TRUE(advancingUntil([&] { return formShown(*renew) && !renew->sp_arr.empty(); }))
          << harness.driver().dumpControllers();
      harness.driver().layout();
    }
    return renew;
  }
  /// Continue on the upgrade screen, and the confirmation that takes its place.
  std::shared_ptr<InfoCertAC> requestUpgrade(UpgradeCert& upgrade) {
    // The confirmation may be on top before it has anything to show, so the wait also asks for its
    // first group of values. Without that, a test could confirm too early.
    tap(upgrade.btn_confirm.lock());
    EXPECT_TRUE(advancingUntil([&] { return top<InfoCertAC>() && !top<InfoCertAC>()->rightdata[0].empty(); }))
        << harness.driver().dumpControllers();
    return top<InfoCertAC>();
  }
  // The short way to a confirmation for tests that are not about the form. With the first signing
  // profile Continue would stay closed until a count is typed, so the second is chosen.
  std::shared_ptr<InfoCertAC> confirmationOf(int64_t id) {
    auto upgrade = openUpgrade(id);
    if (!upgrade) return nullptr;
    // A profile that takes no count.
    upgrade->didSelectRow(*upgrade->dropDown_signnign_profile.lock(), IndexPath::make(1, 0));
    return requestUpgrade(*upgrade);
  }
  // A hidden label counts as no outcome, whatever text it holds, which lets callers wait for a
  // non-empty result.
  static std::string outcome(InfoCertAC& confirmation) {
    auto label = confirmation.lbl_result.lock();
    return label && !label->isHidden() ? label->text().value_or("") : "";
  }
  // For responses that end on the confirmation itself. Those that end in a toast, a login or an
  // order never show this label, so their tests tap the button themselves.
  std::string confirm(InfoCertAC& confirmation) {
    tap(confirmation.btn_confirm.lock());
    EXPECT_TRUE(waitUntil([&] { return !outcome(confirmation).empty(); })) << harness.driver().dumpControllers();
    return outcome(confirmation);
  }
  // This helper and the three after it lock a weak pointer without checking it, so the screen that
  // owns the control must still exist.
  static std::string label(const std::weak_ptr<UIButtonOpenDropdown>& opener) {
    return opener.lock()->label->text().value_or("");
  }
  static bool enabled(const std::weak_ptr<UIButtonOpenDropdown>& opener) { return opener.lock()->isEnabled(); }
  static bool continueEnabled(const std::weak_ptr<ContinueButton>& button) { return button.lock()->isEnabled(); }
  static CGFloat height(const std::weak_ptr<NSLayoutConstraint>& constraint) { return constraint.lock()->constant(); }
  /// Writes the road's screenshots under KP_CREDENTIAL_SHOTS (else the container) / `name`.
  std::filesystem::path shots(const std::string& name) { return harness.roadFolder("KP_CREDENTIAL_SHOTS", name); }
  // Comparing with an empty list, and not just testing for emptiness, makes a failure print the
  // steps that went wrong.
  void play(const std::string& script, const std::filesystem::path& folder) {
    EXPECT_EQ(harness.playRoad(script, folder).errors, std::vector<std::string>{});
  }
  static std::string text(const char* key) { return localizedText(key); }
};

// MARK: The roads, a screenshot per step

TEST_F(UpgradeTest, TheOwnerUpgradesATrialWithACustomCountSignedOffWithThePin) {
  // Sign-off is required, but no biometry is enrolled, so the confirmation has to offer the PIN.
  // The device state is read, changed in one field and written back, which leaves its other
  // settings alone.
  SetupAuthenticator::shared()->setDeviceFlag(SetupAuthenticator::requireAuth, true);
  auto device = LocalAuthenticationStandIn::shared()->state();
  device.biometryEnrolled = false;
  LocalAuthenticationStandIn::shared()->setState(device);
  const int64_t id = trial();
  // The road starts at the list and not at the detail, because its end is the return to this very
  // list.
  auto list = UIViewController::make<CertListController>();
  presentOverFullScreen(*screen, list);
  ASSERT_TRUE(waitUntil([&] { return list->certsObject.has_value(); }));
  const auto folder = shots("upgrade");
  // The same profile is tapped twice: first to open the list, which the two-year entry proves,
  // then to close it with the one-year profile still chosen. The count is typed as 1000 and shown
  // as 1,000.
  play(
      "tap Credential Owner\n"
      "expect " +
          text("button.title.certificate.upgrade") +
          "\n"
          "tap " +
          text("button.title.certificate.upgrade") +
          "\n"
          "expect A number of signatures you choose\n"
          "expect Personal signing, one year\n"
          "tap Personal signing, one year\n"
          "expect Personal signing, two years\n"
          "tap Personal signing, one year\n"
          "tapid txt_number_signing_profile_value\n"
          "type 1000\n"
          "expect 1,000\n"
          "tap " +
          text("button.title.continue") +
          "\n"
          "wait 1\n"
          "expect Upgraded\n"
          "expect " +
          text("button.title.upgrade.certificate.question") +
          "\n"
          "tap " +
          text("button.title.confirm.pin") + "\n",
      folder);
  // The request was sent by Continue, so the service's record of it can be checked before the PIN
  // is entered. Only the response waits for the PIN.
  auto upgraded = standin::lastUpgradeAsked(harness.service(), id);
  ASSERT_TRUE(upgraded) << (harness.service().last(kUpgradeRequest) ? harness.service().last(kUpgradeRequest)->reply +
                                                                          harness.service().last(kUpgradeRequest)->body
                                                                    : "none");
  EXPECT_EQ(upgraded->certificateProfile, "PERSONAL.1Y");
  EXPECT_EQ(upgraded->signingProfile, "CUSTOM_PROFILE");
  EXPECT_EQ(upgraded->signingProfileValue, "1000") << "sent without its grouping";
  auto pin = top<SecurityNoneAPI>();
  ASSERT_TRUE(pin);
  // Names the step the PIN screen was opened for. The login uses the same text when a refused
  // response leads there.
  EXPECT_EQ(pin->typeSercurity, "credentials_upgrade_response");
  std::string digits;
  // The PIN is entered on the keypad, so each digit becomes a tap of its own: a PIN beginning with
  // 1 and 2 gives the lines "tap 1" and "tap 2".
  for (char digit : std::string(seed.pin)) digits += std::string("tap ") + digit + "\n";
  play(digits + "expect " + text("prompt.requestinfo.confirmed") + "\nshot\n", folder / "done");
  EXPECT_EQ(harness.service().last(kResponse)->verdict, "ok") << "both signatures and the code";
  EXPECT_EQ(standin::credentialProfile(harness.service(), id), "PERSONAL.1Y");

  // 2.0 s later the confirmation and the detail close, and the list under them asks again.
  const size_t listed = sent("/credentials/list");
  harness.advance(2.0);
  // Compares with the list created at the start, so a second list opened on top would not pass.
  // The higher count shows that it loaded again.
  ASSERT_TRUE(waitUntil([&] { return top<CertListController>() == list && sent("/credentials/list") > listed; }))
      << harness.driver().dumpControllers();
  play("expect Credential Owner\n", folder / "list");
}

TEST_F(UpgradeTest, TheOwnerRenewsACredentialChoosingAnotherAuthority) {
  // Two authorities with different profiles, so that the request reveals which one was really
  // chosen.
  standin::setCertificateAuthorities(harness.service(),
                                     JSON::array({JSON{{"name", "STANDIN-CA"}, {"productionEnabled", true}},
                                                  JSON{{"name", "SECOND-CA"}, {"productionEnabled", true}}}));
  // The type matches the credential's; a profile of another type would not be offered for the
  // renewal.
  standin::setCertificateProfiles(
      harness.service(), "SECOND-CA",
      JSON::array({JSON{{"name", "SECOND.1Y"}, {"description", "Second authority, one year"}, {"type", "PERSONAL"}}}));
  const int64_t id = credential();
  detailShown = detail(id);
  const auto folder = shots("renew");
  // After SECOND-CA is tapped its profile is expected without a further tap, so changing the
  // authority also replaces the chosen profile. Choosing the unlimited signatures then opens
  // Continue without a count.
  play("tap " + text("button.title.certificate.renew") +
           "\n"
           "wait 1\n"
           "expect Personal signing, two years\n"
           "expect A number of signatures you choose\n"
           "tap The stand-in's authority\n"
           "expect SECOND-CA\n"
           "tap SECOND-CA\n"
           "expect Second authority, one year\n"
           "tap A number of signatures you choose\n"
           "expect Unlimited signatures\n"
           "tap Unlimited signatures\n"
           "tap " +
           text("button.title.continue") +
           "\n"
           "wait 1\n"
           "expect Renewed\n"
           "expect " +
           text("button.title.renew.certificate.question") +
           "\n"
           "tap " +
           text("button.title.confirm") +
           "\n"
           "expect " +
           text("prompt.requestinfo.confirmed") + "\n",
       folder);
  auto renewed = standin::lastUpgradeAsked(harness.service(), id);
  ASSERT_TRUE(renewed);
  EXPECT_EQ(renewed->path, kRenewRequest);
  EXPECT_EQ(renewed->certificateProfile, "SECOND.1Y");
  EXPECT_EQ(renewed->signingProfile, "UNLIMITED");
  EXPECT_FALSE(renewed->signingProfileValue) << "a profile that takes no count is sent none";
  // Changing the authority asked for certificate profiles again, this time under the new name.
  EXPECT_EQ(harness.service().last(kCertificateProfiles)->parsedBody["caName"], "SECOND-CA");
}

// MARK: The upgrade response

TEST_F(UpgradeTest, TheAuthorizeKeyStepEndsConfirmedAndStoresTheSimsCertificates) {
  const int64_t id = simTrial();
  // The switches decide how the service will answer the response, so they are set before anything
  // is confirmed. Here it first demands a signature to authorise the key and then hands over two
  // certificates.
  standin::setUpgradeSwitches(harness.service(), id, {/*authorizeKey=*/true, /*payFirst=*/false, /*certificates=*/2});
  auto confirmation = confirmationOf(id);
  ASSERT_TRUE(confirmation);
  // The outcome must not appear after the first reply, which only asks for the further signature.
  // It reads as confirmed once that signature has been accepted.
  EXPECT_EQ(confirm(*confirmation), text("prompt.requestinfo.confirmed"));
  // The PIN put into the keystore by simTrial goes along with the response.
  EXPECT_TRUE(harness.service().last(kResponse)->parsedBody.contains("pkiSimPin"));
  EXPECT_EQ(harness.service().last(kResponse)->verdict, "ok") << "the SIM's PIN was right";
  EXPECT_EQ(harness.service().last(kAuthorizeKey)->verdict, "ok");
  EXPECT_EQ(DatabaseHelper::shared()->certificates(kIccid).size(), 2u) << "both, under the SIM";
}

TEST_F(UpgradeTest, EachResponseEndsAsItsCodeSays) {
  struct Case {
    const char* name;
    FaultAction fault;
    std::string outcome;
    // Requests to authorise the key that the row itself may cause.
    size_t authorizeKeySent;
  };
  // A challenge no key can sign: its digest is unknown.
  const JSON unsignable{{"challenge", "AAAA"}, {"hashAlgorithmOID", "1.2.3.4"}};
  // These replies end in the same message but for different reasons: a missing code is not taken
  // for zero, 3074 and 3999 are refusals, and 3243 asks for a further signature that cannot be
  // made. In the last row nothing may be sent to the authorising path.
  const Case cases[] = {
      {"no error is no confirmation", FaultAction::removeField("error"), text("prompt.requestinfo.canceled"), 0},
      {"3074", FaultAction::reply(3074, "Cancelled by the service"), text("prompt.requestinfo.canceled"), 0},
      {"another code", FaultAction::reply(3999, "Something else"), text("prompt.requestinfo.canceled"), 0},
      {"3243 with a challenge that cannot be signed",
       FaultAction::reply(3243, "", JSON{{"authorizeKeyData", unsignable}, {"responseID", "R-1"}}),
       text("prompt.requestinfo.canceled"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a credential of its own, so an earlier row's upgrade cannot affect it.
    const int64_t id = trial();
    auto confirmation = confirmationOf(id);
    ASSERT_TRUE(confirmation);
    fault(kResponse, c.fault);
    // The service's counts run on through the rows, so the difference is compared and not the
    // total.
    const size_t before = sent(kAuthorizeKey);
    EXPECT_EQ(confirm(*confirmation), c.outcome);
    EXPECT_EQ(sent(kAuthorizeKey) - before, c.authorizeKeySent);
    closeAll();
  }
}

TEST_F(UpgradeTest, ASilentServiceFailsTheResponseAtSixtySeconds) {
  auto confirmation = confirmationOf(trial());
  ASSERT_TRUE(confirmation);
  fault(kResponse, FaultAction::hold());
  tap(confirmation->btn_confirm.lock());
  // The clock is moved only once the service holds the request. Advanced earlier, the 59 seconds
  // could pass before the time limit had begun to run.
  ASSERT_TRUE(waitUntil([&] { return harness.service().heldCount(kResponse) == 1; }));
  harness.advance(59);
  harness.driver().runUntilIdle();
  EXPECT_FALSE(toastText(confirmation)) << "still waiting";
  // 59 and 1.5 make 60.5 seconds, just past the limit of sixty.
  harness.advance(1.5);
  ASSERT_TRUE(waitUntil([&] { return toastText(confirmation).has_value(); }));
  EXPECT_EQ(toastText(confirmation), text("result.server.connect.failure"));
  // A time-out is neither confirmed nor cancelled: the label stays empty and the button stays,
  // with the toast as the only sign.
  EXPECT_TRUE(outcome(*confirmation).empty());
  EXPECT_FALSE(confirmation->btn_confirm.lock()->isHidden()) << "the owner may try again";
}

TEST_F(UpgradeTest, AnUpgradeToPayClosesBothScreensAndOpensItsOrder) {
  const int64_t id = trial();
  // With payment first, the response leads to an order and not straight to a certificate.
  standin::setUpgradeSwitches(harness.service(), id, {false, /*payFirst=*/true, 1});
  // List and detail are presented by hand, one over the other, so that the test knows which screen
  // must remain under the order.
  auto list = UIViewController::make<CertListController>();
  presentOverFullScreen(*screen, list);
  ASSERT_TRUE(waitUntil([&] { return list->certsObject.has_value(); }));
  detailShown = UIViewController::make<CertificateInfo>();
  detailShown->credentialID = id;
  detailShown->kakChanged = true;
  presentOverFullScreen(*list, detailShown);
  // The detail's rows come with its reply, and the tap on the upgrade row needs them in place.
  ASSERT_TRUE(waitUntil([&] { return !detailShown->dataSource[3].empty(); }));
  ASSERT_TRUE(harness.driver().tapText(text("button.title.certificate.upgrade")));
  harness.driver().runUntilIdle();
  auto upgrade = top<UpgradeCert>();
  ASSERT_TRUE(upgrade);
  ASSERT_TRUE(advancingUntil([&] { return formShown(*upgrade); }));
  upgrade->didSelectRow(*upgrade->dropDown_signnign_profile.lock(), IndexPath::make(1, 0));
  auto confirmation = requestUpgrade(*upgrade);
  ASSERT_TRUE(confirmation);
  tap(confirmation->btn_confirm.lock());
  ASSERT_TRUE(waitUntil([&] { return top<OrderInformation>() != nullptr; })) << harness.driver().dumpControllers();
  auto order = top<OrderInformation>();
  // Parsing without exceptions turns a malformed reply into a value that is no object. The
  // identifier is then empty, and the assertion below prints the reply itself.
  const JSON answered = JSON::parse(harness.service().last(kResponse)->reply, nullptr, false);
  const std::string uuid = answered.is_object() ? answered.value("orderUUID", "") : "";
  ASSERT_FALSE(uuid.empty()) << harness.service().last(kResponse)->reply;
  EXPECT_EQ(order->orderUUID_string, uuid);
  // Presented by the list directly, the order has neither the detail nor the confirmation beneath
  // it.
  EXPECT_EQ(order->presentingViewController(), list) << "the confirmation and the detail closed";
  // The shared handler also keeps the order's identifier, beyond the life of the confirmation that
  // received it.
  EXPECT_EQ(UpgradeCertHandler::shared()->orderUUID, uuid);
  auto stored = standin::storedOrder(harness.service(), uuid);
  ASSERT_TRUE(stored);
  // trial() was given no subject of its own, so the seed's default is the one to expect.
  EXPECT_EQ((*stored)["certificate"]["subjectDN"], *standin::CredentialSeed{}.subjectDN) << "the upgraded credential's";
  ASSERT_TRUE(waitUntil([&] { return sent("/orders/info") > 0; }));
  EXPECT_EQ(harness.service().last("/orders/info")->verdict, "ok") << "the order is the service's, to pay";
}

TEST_F(UpgradeTest, AResponseRefusedEveryTimeRenewsOnceThenOpensTheLogin) {
  auto confirmation = confirmationOf(trial());
  ASSERT_TRUE(confirmation);
  // The refusal must last. A single one would be cured by the renewal, and the second response
  // would go through.
  always(kResponse, FaultAction::reply(3000, "Refused"));
  const size_t before = renewals();
  tap(confirmation->btn_confirm.lock());
  ASSERT_TRUE(waitUntil([&] { return top<userLoginViewController>() != nullptr; }))
      << harness.driver().dumpControllers();
  // Tells the login which step it was opened for.
  EXPECT_EQ(top<userLoginViewController>()->loginFrom, "credentials_upgrade_response");
  // Counted from `before`, since opening the screens may have renewed the session already. One
  // renewal and two responses show that a second refusal ends the attempts and does not start a
  // loop.
  EXPECT_EQ(renewals() - before, 1u);
  EXPECT_EQ(sent(kResponse), 2u) << "sent again once, after the one renewal";
}

TEST_F(UpgradeTest, AnAuthorizeKeyStepRefusedWithAnEndedLoginIsResumedByTheLogin) {
  const int64_t id = trial();
  standin::setUpgradeSwitches(harness.service(), id, {/*authorizeKey=*/true, false, 1});
  auto confirmation = confirmationOf(id);
  ASSERT_TRUE(confirmation);
  // An expiry time of zero marks the refresh token as long past. The session cannot be renewed in
  // silence, so the refusal has to lead to the login.
  UserDefaults::standard().set(int64_t(0), "refreshTokenExpiresTime" + std::string(AppHarness::vendorID));
  fault(kAuthorizeKey, FaultAction::reply(3209, "The token is not valid"));
  tap(confirmation->btn_confirm.lock());
  ASSERT_TRUE(waitUntil([&] { return top<userLoginViewController>() != nullptr; }))
      << harness.driver().dumpControllers();
  EXPECT_EQ(top<userLoginViewController>()->loginFrom, "cre_upgrade_sendAuthorizeSignature");
  // The owner's password is typed into the real login form, since the step must be resumed by the
  // login itself.
  ASSERT_TRUE(harness.driver().tap(harness.driver().findIdentifier("password")));
  ASSERT_TRUE(harness.driver().type(AppHarness::ownerPassword));
  ASSERT_TRUE(harness.driver().tap(harness.driver().findIdentifier("btn_login")));
  // The confirmation from before the login is still the one that shows the outcome, so it has to
  // stay alive beneath the login.
  ASSERT_TRUE(waitUntil([&] { return !outcome(*confirmation).empty(); })) << harness.driver().dumpControllers();
  EXPECT_EQ(outcome(*confirmation), text("prompt.requestinfo.confirmed"));
  // The refused attempt and the one made after the login. The second is accepted without the owner
  // confirming again.
  EXPECT_EQ(sent(kAuthorizeKey), 2u);
  EXPECT_EQ(harness.service().last(kAuthorizeKey)->verdict, "ok");
}

// MARK: The catalogue

TEST_F(UpgradeTest, RefusedSigningProfilesArriveOnceAfterTheUnlock) {
  struct Case {
    const char* lock;
    bool renewal;
  };
  // Both screens are tried under both lock settings, as each pairing takes its own way back to the
  // list.
  const Case cases[] = {{"PIN", false}, {"PIN", true}, {"NOLOCK", false}, {"NOLOCK", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lock) + (c.renewal ? " renewal" : " upgrade"));
    UserDefaults::standard().set(std::string(c.lock), "checkLocked");
    // Set before the screen opens, because the profiles are asked for as part of opening.
    fault(kSigning, FaultAction::reply(3208, "The token is not valid"));
    const int64_t id = c.renewal ? credential() : trial();
    std::shared_ptr<UIViewController> shown;
    if (c.renewal)
      shown = openFromDetail<RenewController>(id, "button.title.certificate.renew");
    else
      shown = openFromDetail<UpgradeCert>(id, "button.title.certificate.upgrade");
    ASSERT_TRUE(shown);
    // Under "PIN" the refusal brings up the PIN screen and the request goes on after the digits.
    // Under "NOLOCK" it is repeated without the owner doing anything.
    if (std::string(c.lock) == "PIN") {
      ASSERT_TRUE(advancingUntil([&] { return top<PinSercurity>() != nullptr; })) << harness.driver().dumpControllers();
      EXPECT_EQ(top<PinSercurity>()->typeSercurity, "systemsGetSigningProfiles");
      enterDigits(harness, seed.pin);
    }
    // The two screens keep the names in different members. The list is read anew at each call, so
    // the wait below sees it fill.
    auto names = [&] {
      if (auto renew = std::dynamic_pointer_cast<RenewController>(shown)) return renew->sp_arr;
      return std::dynamic_pointer_cast<UpgradeCert>(shown)->request_signing_profile_arr;
    };
    // The names alone are not enough: the PIN screen must also have gone and the catalogue screen
    // be on top again.
    ASSERT_TRUE(advancingUntil([&] { return !names().empty() && top<UIViewController>() == shown; }))
        << harness.driver().dumpControllers();
    // The exact list matters. A repeated reply that was appended a second time would show four
    // names.
    EXPECT_EQ(names(), (std::vector<std::string>{"CUSTOM_PROFILE", "UNLIMITED"}));
    closeAll();
  }
}

TEST_F(UpgradeTest, TheRenewalsThreeRepliesInAnyOrderEndInTheSameChoice) {
  // Written in ascending order. std::next_permutation stops after the last ordering, so starting
  // from the lowest is what makes the loop go through all six.
  const std::vector<std::string> paths{kAuthorities, kCertificateProfiles, kSigning};
  std::vector<std::string> order = paths;
  // The state reached by the first order, against which the other five are compared.
  std::optional<std::vector<std::string>> first;
  const int64_t id = credential();
  do {
    SCOPED_TRACE(order[0] + " " + order[1] + " " + order[2]);
    // Held before the screen opens, so that no reply can arrive before its turn.
    for (const auto& path : paths) fault(path, FaultAction::hold());
    auto renew = openRenew(id, /*wait=*/false);
    ASSERT_TRUE(renew);
    // All three requests reach the service while none has been answered, so none of them waits for
    // another's reply. This is why their replies can come in any order at all.
    ASSERT_TRUE(advancingUntil([&] {
      return std::all_of(paths.begin(), paths.end(),
                         [&](const std::string& path) { return harness.service().heldCount(path) == 1; });
    }));
    // One path is released at a time, and the next follows once the service holds nothing more for
    // it.
    for (const auto& path : order) {
      const size_t held = harness.service().requests(path).size();
      harness.service().releaseHeld(path);
      ASSERT_TRUE(waitUntil([&] { return harness.service().heldCount(path) == 0; }));
      (void)held;
    }
    ASSERT_TRUE(advancingUntil([&] { return formShown(*renew) && !renew->sp_arr.empty(); }));
    harness.driver().layout();
    // What was chosen, what the openers show and whether Continue is open, all as texts, so that
    // one comparison covers the whole form and a mismatch prints it.
    const std::vector<std::string> state{
        renew->ca_name,
        renew->res_profile,
        renew->res_signing_profile_name,
        label(renew->btn_get_ca),
        label(renew->btn_get_profile),
        label(renew->btn_get_signing),
        renew->txt_number_signing_profile_value.lock()->isHidden() ? "no count" : "count",
        continueEnabled(renew->btn_confirm) ? "continue" : "wait"};
    if (!first) {
      first = state;
      // The handed-over description names the authority; its profiles are the credential's type.
      EXPECT_EQ(state, (std::vector<std::string>{"STANDIN-CA", "PERSONAL.2Y", "CUSTOM_PROFILE",
                                                 "The stand-in's authority", "Personal signing, two years",
                                                 "A number of signatures you choose", "count", "wait"}));
    } else {
      EXPECT_EQ(state, *first);
    }
    // The next order needs a newly opened screen; this one has its choices already.
    closeAll();
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(UpgradeTest, TheHiddenCountGivesItsPlaceToContinue) {
  auto renew = openRenew(credential());
  ASSERT_TRUE(renew);
  // The gap under the signing opener to the next shown control, in the form's points.
  auto gapBelowSigning = [&] {
    // Hiding a control changes constraints but not yet frames, so the layout runs before anything
    // is measured.
    harness.driver().layout();
    auto form = renew->viewMain.lock();
    const CGRect signing =
        renew->btn_get_signing.lock()->convertRectTo(renew->btn_get_signing.lock()->bounds(), form.get());
    // Measures to the count field while it is shown and otherwise to the button, as that is then
    // the next visible control. Both are converted into the form's coordinates, because they may
    // lie in different superviews.
    auto count = renew->txt_number_signing_profile_value.lock();
    auto next = count->isHidden() ? std::static_pointer_cast<UIView>(renew->btn_confirm.lock())
                                  : std::static_pointer_cast<UIView>(count);
    return next->convertRectTo(next->bounds(), form.get()).origin.y - signing.maxY();
  };
  EXPECT_FALSE(renew->txt_number_signing_profile_value.lock()->isHidden()) << "a count of one's own";
  // The gap must be 20 points before and after the count is hidden. Half a point is allowed for
  // rounding.
  EXPECT_NEAR(gapBelowSigning(), 20, 0.5);
  play(
      "tap A number of signatures you choose\n"
      "expect Unlimited signatures\n"
      "tap Unlimited signatures\n",
      shots("renew-no-count"));
  ASSERT_TRUE(renew->txt_number_signing_profile_value.lock()->isHidden());
  EXPECT_NEAR(gapBelowSigning(), 20, 0.5) << "continue moves up into the count's place";
}

TEST_F(UpgradeTest, AnAuthorityWithoutProfilesOfTheTypeClosesItsOpenersUntilAnotherIsChosen) {
  standin::setCertificateAuthorities(harness.service(),
                                     JSON::array({JSON{{"name", "STANDIN-CA"}, {"productionEnabled", true}},
                                                  JSON{{"name", "SECOND-CA"}, {"productionEnabled", true}}}));
  standin::setCertificateProfiles(
      harness.service(), "STANDIN-CA",
      JSON::array({JSON{{"name", "ORG"}, {"description", "Organisation"}, {"type", "ORGANIZATION"}},
                   JSON{{"name", "LOWER"}, {"description", "Lower case type"}, {"type", "personal"}},
                   JSON{{"name", "UNTYPED"}, {"description", "No type"}}}));
  // Not opened through openRenew, which waits for certificate profiles, and here there are none to
  // come. None of the three types equals the credential's "PERSONAL": one is another type, one
  // differs in case and one is missing.
  auto renew = openFromDetail<RenewController>(credential(), "button.title.certificate.renew");
  ASSERT_TRUE(renew);
  ASSERT_TRUE(advancingUntil([&] { return !renew->viewMain.lock()->isHidden() && !renew->ca_arr.empty(); }));
  ASSERT_TRUE(waitUntil([&] { return toastText(renew).has_value(); }));
  EXPECT_EQ(toastText(renew), text("result.certificate.profile.not.exist"));
  play("expect " + text("text.certificate.renew.select.cp") + " disabled\n", shots("renew-no-profile"));
  // With nothing to choose, both openers fall back to their prompts and are disabled, the signing
  // one included, although its own list was not touched.
  EXPECT_EQ(label(renew->btn_get_profile), text("text.certificate.renew.select.cp"));
  EXPECT_EQ(label(renew->btn_get_signing), text("text.certificate.renew.select.sp"));
  EXPECT_FALSE(enabled(renew->btn_get_profile));
  EXPECT_FALSE(enabled(renew->btn_get_signing));
  EXPECT_TRUE(enabled(renew->btn_get_ca)) << "another authority may still be chosen";
  // Another layout pass must not open the button again.
  renew->view()->setNeedsLayout();
  harness.driver().layout();
  EXPECT_FALSE(continueEnabled(renew->btn_confirm)) << "no profile, no continue";

  // Taken before the second authority is chosen, so that the wait below cannot be satisfied by the
  // request made on opening.
  const size_t asked = sent(kCertificateProfiles);
  tap(renew->btn_get_ca.lock());
  harness.driver().layout();
  ASSERT_TRUE(harness.driver().tapText("SECOND-CA"));
  ASSERT_TRUE(waitUntil([&] { return sent(kCertificateProfiles) > asked && !renew->cp_arr.empty(); }));
  EXPECT_EQ(harness.service().last(kCertificateProfiles)->parsedBody["caName"], "SECOND-CA");
  EXPECT_EQ(renew->res_profile, "PERSONAL.2Y");
  EXPECT_TRUE(enabled(renew->btn_get_profile));
  EXPECT_TRUE(enabled(renew->btn_get_signing));
  EXPECT_EQ(label(renew->btn_get_signing), "A number of signatures you choose");
}

TEST_F(UpgradeTest, EachCatalogueReplyEndsAsItsCallSays) {
  struct Case {
    const char* name;
    const char* path;
    FaultAction fault;
    // A failure to get the signing profiles closes the screen, and the toast appears on the detail
    // beneath it. The other two calls leave the form open with the toast on it.
    bool screenStays;
    std::optional<std::string> toast;  // on the screen when it stays, else on the detail screen
  };
  const std::string failure = text("result.server.connect.failure");
  // Both replies with status 500 carry a body that says error 0, which shows that the status
  // decides and not the body. The bare number is no object and leads to no toast.
  const Case cases[] = {
      {"signing profiles refused with 3000", kSigning, FaultAction::reply(3000, "Signing refused"), false,
       "Signing refused"},
      {"signing profiles answered 500", kSigning, FaultAction::httpStatus(500, R"({"error":0})"), false, failure},
      {"certificate profiles refused with 3000", kCertificateProfiles, FaultAction::reply(3000, "Profiles refused"),
       true, "Profiles refused"},
      {"certificate profiles answered 500", kCertificateProfiles, FaultAction::httpStatus(500, R"({"error":0})"), true,
       failure},
      {"authorities refused with 3051", kAuthorities, FaultAction::reply(3051, "No authorities"), true,
       "No authorities"},
      {"authorities as a bare number", kAuthorities, FaultAction::raw(standin::RawBody::number), true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fault(c.path, c.fault);
    const size_t before = sent(c.path);
    auto renew = openFromDetail<RenewController>(credential(), "button.title.certificate.renew");
    ASSERT_TRUE(renew);
    // The screen on which this row's toast must appear.
    auto on = [&]() -> std::shared_ptr<UIViewController> {
      if (c.screenStays) return renew;
      return detailShown;
    };
    harness.advance(1.0);
    ASSERT_TRUE(advancingUntil([&] {
      // Settled means that the screen has closed or that its form is visible, as the row demands.
      // The request and, where one is expected, the toast are awaited as well, since they need not
      // come together.
      const bool settled =
          !c.screenStays ? top<UIViewController>() == detailShown : !renew->viewMain.lock()->isHidden();
      return settled && sent(c.path) > before && (!c.toast || toastText(on()).has_value());
    })) <<
        [&] {
          // On failure this lists the status and reply of each request on the path.
          std::string out;
          for (const auto& e : harness.service().requests(c.path))
            out += std::to_string(e.status) + " " + e.reply + "\n";
          return out;
        }();
    // Compared as an optional, so a toast where none belongs fails too.
    EXPECT_EQ(toastText(on()), c.toast);
    closeAll();
  }
}

TEST_F(UpgradeTest, ASigningProfileReplyWithoutProfilesShowsTheFormWithNone) {
  // The reply is otherwise accepted; only its list is gone. The form must still appear, with a
  // signing list of no height.
  fault(kSigning, FaultAction::removeField("profiles"));
  auto upgrade = openFromDetail<UpgradeCert>(trial(), "button.title.certificate.upgrade");
  ASSERT_TRUE(upgrade);
  ASSERT_TRUE(advancingUntil([&] { return formShown(*upgrade); }));
  EXPECT_TRUE(upgrade->request_signing_profile_arr.empty()) << "the one empty profile has no name";
  EXPECT_EQ(height(upgrade->spHeightConstraint), 0);
}

// MARK: The form

TEST_F(UpgradeTest, ListsAreThirtyPointsAnEntryUpToThreeAndSkipProfilesWithoutTexts) {
  struct Case {
    JSON profiles;
    std::vector<std::string> names;
    CGFloat height;
  };
  // Without a description the key is left out altogether, which is what makes the screen skip the
  // profile.
  auto profile = [](std::string name, std::optional<std::string> description = "About it") {
    JSON entry{{"name", name}};
    if (description) entry["description"] = *description;
    return entry;
  };
  // Two entries take 60 points and three take 90, but five take 120 and not 150. The height
  // follows the entries shown: of A, NO_TEXT and B two remain, hence 60.
  const Case cases[] = {
      {JSON::array({profile("A")}), {"A"}, 30},
      {JSON::array({profile("A"), profile("NO_TEXT", std::nullopt), profile("B")}), {"A", "B"}, 60},
      {JSON::array({profile("A"), profile("B"), profile("C")}), {"A", "B", "C"}, 90},
      {JSON::array({profile("A"), profile("B"), profile("C"), profile("D"), profile("E")}),
       {"A", "B", "C", "D", "E"},
       120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names.size());
    // Both lists get the same profiles, so each row checks the certificate and the signing side
    // together.
    standin::setUpgradeProfiles(harness.service(), c.profiles);
    standin::setSigningProfiles(harness.service(), c.profiles);
    auto upgrade = openUpgrade(trial());
    ASSERT_TRUE(upgrade);
    EXPECT_EQ(upgrade->request_cert_profile_arr, c.names);
    EXPECT_EQ(upgrade->request_signing_profile_arr, c.names);
    EXPECT_EQ(height(upgrade->cpHeightConstraint), c.height);
    EXPECT_EQ(height(upgrade->spHeightConstraint), c.height);
    tap(upgrade->btn_signing_profile.lock());
    harness.driver().layout();
    // The height after layout, which shows that the constraint's constant really takes effect on
    // the opened list.
    EXPECT_EQ(upgrade->dropDown_signnign_profile.lock()->bounds().size.height, c.height);
    closeAll();
  }
}

TEST_F(UpgradeTest, TheCountFieldTakesDigitsUnderTwelveCharactersWithoutALeadingZero) {
  auto upgrade = openUpgrade(trial());
  ASSERT_TRUE(upgrade);
  auto field = upgrade->txt_number_signing_profile_value.lock();
  EXPECT_FALSE(field->isHidden()) << "the first signing profile takes a count";
  EXPECT_FALSE(continueEnabled(upgrade->btn_confirm));
  struct Case {
    const char* typed;
    const char* shown;
    bool proceed;
  };
  // A leading zero is refused, so the field stays empty and Continue closed. Nine digits with two
  // separators make eleven characters, the most that fits.
  const Case cases[] = {
      {"0", "", false},
      {"100", "100", true},
      {"123456789", "123,456,789", true},
      {"1234567890", "123,456,789", true},  // a tenth digit would make twelve characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Emptied in code, so that each row is typed into a blank field.
    field->setText("");
    typeInto(field, c.typed);
    EXPECT_EQ(field->text(), c.shown);
    EXPECT_EQ(continueEnabled(upgrade->btn_confirm), c.proceed);
  }
  // The field still holds the last row's text, so an unchanged field shows that not even the
  // digits of the paste were taken.
  harness.driver().paste("12a");
  EXPECT_EQ(field->text(), "123,456,789") << "a paste with a letter is refused whole";
  // Ending the edit copies the text to signNumValue with its separators. They are removed when the
  // request is sent, as the first road shows with 1000.
  upgrade->view()->endEditing(true);
  EXPECT_EQ(upgrade->signNumValue, "123,456,789");

  // Another signing profile takes no count: the field empties and nothing is sent for it.
  upgrade->didSelectRow(*upgrade->dropDown_signnign_profile.lock(), IndexPath::make(1, 0));
  EXPECT_TRUE(field->isHidden());
  // The stored count is reset along with the field, or the earlier number could be sent with a
  // profile that takes none.
  EXPECT_FALSE(upgrade->signNumValue);
  EXPECT_TRUE(continueEnabled(upgrade->btn_confirm));
  requestUpgrade(*upgrade);
  // The key is absent from the body, not sent as an empty value.
  EXPECT_FALSE(harness.service().last(kUpgradeRequest)->parsedBody.contains("signingProfileValue"));
}

TEST_F(UpgradeTest, OneListOpensAtATimeAndATapElsewhereClosesIt) {
  auto upgrade = openUpgrade(trial());
  ASSERT_TRUE(upgrade);
  auto certificates = upgrade->cp_view.lock();
  auto signing = upgrade->sp_view.lock();
  // The signing list opens below the certificate opener, which stays in reach.
  tap(upgrade->btn_signing_profile.lock());
  EXPECT_FALSE(signing->isHidden());
  // The certificate opener is tapped while the signing list is open, so one tap has to close one
  // list and open the other.
  tap(upgrade->btn_cert_profile.lock());
  EXPECT_FALSE(certificates->isHidden());
  EXPECT_TRUE(signing->isHidden()) << "one list at a time";
  tap(upgrade->btn_cert_profile.lock());
  EXPECT_TRUE(certificates->isHidden()) << "the opener toggles its list";
  tap(upgrade->btn_signing_profile.lock());
  harness.driver().layout();
  const CGRect form = upgrade->viewMain.lock()->bounds();
  auto main = upgrade->viewMain.lock();
  // A point in the middle of the form, 20 points above its lower edge and away from the lists. The
  // driver taps in window coordinates, which is what converting to a null view gives.
  ASSERT_TRUE(harness.driver().tap(main->convertPointTo(CGPoint{form.size.width / 2, form.size.height - 20}, nullptr)));
  harness.driver().runUntilIdle();
  EXPECT_TRUE(signing->isHidden());
}

TEST_F(UpgradeTest, RemoveAllConstraintsTakesEveryConstraintThatNamesTheView) {
  auto outer = UIView::make();
  auto inner = UIView::make();
  auto view = UIView::make();
  auto other = UIView::make();
  outer->addSubview(inner);
  inner->addSubview(view);
  inner->addSubview(other);
  // The view is the first item of this constraint and the second item of the next, so both sides
  // have to be compared with it.
  auto naming = view->topAnchor().constraintEqualTo(other->bottomAnchor());
  auto named = other->leadingAnchor().constraintEqualTo(view->leadingAnchor());
  auto beside = other->widthAnchor().constraintEqualToConstant(10);
  auto far = view->trailingAnchor().constraintEqualTo(outer->trailingAnchor());
  // A constraint is held by an ancestor of the views it joins, not by the view itself. Looking
  // through the view's own constraints would miss these, so the search has to climb through its
  // superviews.
  inner->addConstraints({naming, named});
  outer->addConstraint(far);
  other->addConstraint(beside);
  view->addConstraint(view->heightAnchor().constraintEqualToConstant(30));
  removeAllConstraints(*view);
  EXPECT_TRUE(inner->constraints().empty());
  EXPECT_TRUE(outer->constraints().empty()) << "held two levels up";
  EXPECT_TRUE(view->constraints().empty());
  // This constraint concerns a sibling alone and must survive, although its view also took part in
  // two that were removed.
  EXPECT_EQ(other->constraints().size(), 1u) << "another view's own stays";

  // Without a superview there is nothing to climb, and the view's own constraints must still go.
  auto alone = UIView::make();
  alone->addConstraint(alone->widthAnchor().constraintEqualToConstant(5));
  removeAllConstraints(*alone);
  EXPECT_TRUE(alone->constraints().empty());
}

}  // namespace
