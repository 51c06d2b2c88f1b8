#include "KORVANE_PELLIX/activation/ActivateConfirmPin.h"
#include "KORVANE_PELLIX/activation/ActivateCreatePin.h"
#include "KORVANE_PELLIX/activation/ActivationViewController.h"
#include "KORVANE_PELLIX/activation/CheckLoginController.h"
#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/crypto/VexaAuthData.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/crypto/VexaRSAHelper.h"
#include "KORVANE_PELLIX/session/SecondLoginViewController.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/shell/AppDelegate.h"
#include "KORVANE_PELLIX/shell/HomeController.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/shell/SceneDelegate.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/OTPHandler.h"
#include "KORVANE_PELLIX/ui/styled/SwitchRows.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "platform/vendor/messaging/PushMessaging.h"
#include "service/Database.h"
#include "tests/KORVANE_PELLIX/support/ActivationRoad.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include <gtest/gtest.h>

namespace {

// Every launch makes new application and scene delegates. Running until idle lets the start finish
// before a test looks for its first screen.
void launch() {
  UIApplication::shared()->launch(std::make_shared<AppDelegate>(), [] { return std::make_shared<SceneDelegate>(); });
  UITestDriver().runUntilIdle();
}

/// What the stand-in registered for the device: its key-authentication key and push address.
struct Registered {
  std::string key;
  std::string firebase;
};
// No row for the device gives nothing at all, while a row whose column holds no text gives an
// empty string, so callers can tell an unknown device from one without a push address.
std::optional<Registered> registered(AppHarness& harness, const std::string& deviceUUID) {
  auto rows = harness.service().database().query("SELECT key, firebase FROM devices WHERE uuid = ?", {deviceUUID});
  if (rows.empty()) return std::nullopt;
  return Registered{standin::textOf(rows[0][0]).value_or(""), standin::textOf(rows[0][1]).value_or("")};
}

/// The device answers a fresh challenge of the service with the key it persisted.
bool serviceKnowsTheDevice(AppHarness& harness, const std::string& deviceUUID) {
  // The challenge is made for this device, signed with the key on the phone and verified by the
  // service. A signature that cannot be made counts as false, just like one that is refused.
  VexaAuthData challenge(harness.service().makeChallenge(deviceUUID));
  auto signature = VexaRSAHelper::shared()->calculateSignature(challenge);
  return signature && harness.service().verifyDeviceSignature(deviceUUID, *signature);
}

TEST(ActivationRoadTest, AnOwnerActivatesThePhoneThroughTheScreensAndItStaysActivated) {
  AppHarness harness;
  ActivationRoad road(harness);
  const ActivatedDeviceSeed& seed = road.seed();
  launch();
  auto& driver = road.driver();
  auto start = road.top<NewMainController>();
  ASSERT_TRUE(start) << "a fresh install shows the start screen\n" << driver.dumpControllers();
  // Entries none of this road's business.
  const std::string requireAuth = std::string(AppHarness::vendorID) + "-requireAuth";
  // Both entries are planted before the activation and read back after it, to show that this road
  // leaves them as they were.
  UserDefaults::standard().set(std::string("1234"), "pkiSimPin");
  UserDefaults::standard().set(false, requireAuth);

  ASSERT_TRUE(driver.tap(start->btn_continue.lock()));
  auto names = road.waitFor<CheckLoginController>();
  ASSERT_TRUE(names);
  auto cont = names->btn_continue.lock();
  // The name is typed in three parts to stop on both sides of the limit: 3 characters keep the
  // button disabled, the fourth enables it, and the rest completes the name.
  ASSERT_TRUE(road.typeInto(names->user_textField.lock(), seed.username.substr(0, 3)));
  EXPECT_FALSE(cont->isEnabled()) << "3 characters";
  driver.type(seed.username.substr(3, 1));
  EXPECT_TRUE(cont->isEnabled()) << "4 characters";
  driver.type(seed.username.substr(4));
  driver.tap(cont);
  auto login = road.waitFor<SecondLoginViewController>();
  ASSERT_TRUE(login);
  ASSERT_TRUE(road.typeInto(login->txt_password.lock(), AppHarness::ownerPassword));
  driver.tap(login->btn_login.lock());

  auto code = road.waitFor<ActivationViewController>();
  ASSERT_TRUE(code);
  EXPECT_EQ(code->txt_activationCode.lock()->separator, "-") << "the stand-in's XXX-XXX";
  EXPECT_EQ(code->txt_activationCode.lock()->leng, 7);
  EXPECT_EQ(OTPHandler::shared()->getDurationFromStore(identifyTimer::activationDevice, false, seed.username), 62);
  EXPECT_TRUE(code->btn_recovery.lock()->uiCustomSwitch->isOn) << "the recovery row starts on";
  auto home = road.activateFrom(*code);
  ASSERT_TRUE(home);

  // What the road stores.
  auto& defaults = UserDefaults::standard();
  // The typed readers give an empty optional for a missing entry, so a comparison with false fails
  // unless false was really written. The kinds matter too: deviceActivated is a boolean, while
  // activationAccount is the text "true".
  EXPECT_EQ(defaults.typedBool("ssoEnable"), false);
  EXPECT_EQ(defaults.typedString("pinStatus"), "on");
  EXPECT_EQ(defaults.typedBool("deviceActivated"), true);
  EXPECT_EQ(defaults.typedString("activationAccount"), "true");
  EXPECT_EQ(defaults.typedBool("switch_req_pin_or_biometrics"), false);
  EXPECT_EQ(defaults.typedBool("switch_req_matched_verification_code"), false);
  EXPECT_EQ(defaults.typedString("checkLocked"), "NOLOCK");
  // Checks that a value is there, not what it is; the same goes for the refresh token below.
  EXPECT_TRUE(defaults.typedString("otpEncrypted"));
  EXPECT_EQ(defaults.typedString("fullname"), seed.fullName);
  auto keystore = VexaKeystore::shared();
  EXPECT_EQ(keystore->load("username"), seed.username);
  EXPECT_EQ(keystore->load("deviceUUID"), seed.deviceUUID);
  EXPECT_TRUE(keystore->load("refreshToken"));
  EXPECT_EQ(keystore->load("owner_cccd_type"), seed.identificationType);
  EXPECT_EQ(keystore->load("owner_cccd"), seed.identification);
  EXPECT_EQ(AppPinStore::shared()->currentPin(), seed.pin);
  EXPECT_FALSE(SecurityToken::shared()->accessToken.empty());
  // ...and what it leaves to the roads with a recovery code.
  EXPECT_EQ(defaults.typedString("pkiSimPin"), "1234");
  EXPECT_EQ(defaults.typedBool(requireAuth), false);
  EXPECT_FALSE(defaults.object("login_with_biometrics"));

  // The stand-in holds the key the device sent, and the launch's push registration.
  auto device = registered(harness, seed.deviceUUID);
  ASSERT_TRUE(device);
  auto sent = harness.service().last("/activate/sendDevice");
  ASSERT_TRUE(sent);
  // The service must hold the key exactly as the device send carried it.
  EXPECT_EQ(device->key, sent->parsedBody.value("kakPublicKey", ""));
  EXPECT_EQ(device->firebase, PushMessaging::messaging()->registeredToken().value_or("<none>"));

  // From here on the app has to find its activation in what it stored, as the screens of the first
  // run are gone.
  harness.restartProcess();
  launch();
  EXPECT_TRUE(road.waitFor<HomeController>()) << "the device starts activated\n" << driver.dumpControllers();
  EXPECT_TRUE(serviceKnowsTheDevice(harness, seed.deviceUUID));
  // The one-time code is checked besides the signature, because a good key alone does not show
  // that the code on the phone agrees with the service.
  auto otp = keystore->currentOTP();
  ASSERT_TRUE(otp);
  EXPECT_EQ(harness.service().checkDeviceOTP(seed.deviceUUID, *otp, /*rotate=*/false), standin::OTPCheck::ok);
}

TEST(ActivationRoadTest, TheFixtureLeavesADeviceTheServiceKnows) {
  AppHarness harness;
  ASSERT_TRUE(activateDeviceForReal(harness));
  // The fixture has to have activated this default seed, since its deviceUUID is what the row is
  // looked up by.
  const ActivatedDeviceSeed seed;
  auto device = registered(harness, seed.deviceUUID);
  ASSERT_TRUE(device);
  EXPECT_FALSE(device->firebase.empty()) << "the push token stays registered";
  EXPECT_TRUE(serviceKnowsTheDevice(harness, seed.deviceUUID));
}

/// What the service receives on the road, with and without a push registration.
TEST(ActivationRoadTest, TheWireFormOfEachCall) {
  struct Case {
    const char* name;
    std::optional<std::string> pushToken;
  };
  // A token holding a quote, a backslash and a slash must arrive as it is.
  const Case cases[] = {{"with a push token", std::string("pm:a/b\"c\\d")}, {"without one", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness for each case, so that the recorded requests of one are not read as those of
    // the other.
    AppHarness harness;
    // The registration has to be done before the road reaches the device send, whose body carries
    // the token.
    if (c.pushToken) {
      PushMessaging::messaging()->scriptToken(c.pushToken);
      PushMessaging::configure();
      PushMessaging::messaging()->setAPNSToken(Data(32, 0x5C));
    }
    // A plain controller takes the place of the app's launch here, so the push set-up is the one
    // the case scripted.
    auto start = UIViewController::make<UIViewController>();
    harness.show(start);
    ActivationRoad road(harness);
    road.openUserNameScreen(*start);
    auto code = road.logIn();
    ASSERT_TRUE(code);
    ASSERT_TRUE(road.activateFrom(*code));

    auto& service = harness.service();
    for (const char* path : {"/activate/retrieveActivationCode", "/activate/initialize", "/activate/sendDevice"}) {
      auto entry = service.last(path);
      ASSERT_TRUE(entry) << path;
      // The comparison is true for the initialize call alone, so it also checks that the other two
      // calls have no leading blank.
      EXPECT_EQ(entry->requestIDLeadingBlank, std::string(path) == "/activate/initialize") << path;
      EXPECT_EQ(entry->requestIDVendor, AppHarness::vendorID) << path;
    }
    auto send = service.last("/activate/sendDevice");
    // Looks at the text as sent: once parsed, an escaped slash and a bare one are the same.
    EXPECT_EQ(send->body.find("\\/"), std::string::npos) << "slashes go bare";
    const auto& body = send->parsedBody;
    EXPECT_EQ(body.value("clientUUID", ""), AppHarness::vendorID);
    // The flag travels as the text "true" and not as a JSON boolean.
    EXPECT_EQ(body.value("rememberMe", ""), "true");
    EXPECT_EQ(body.value("osType", ""), "IOS");
    if (c.pushToken) {
      EXPECT_EQ(body.value("firebaseID", ""), *c.pushToken);
      // In the body the quote and the backslash are each escaped once and the slash is left bare,
      // so pm:a/b"c\d is written as pm:a/b\"c\\d.
      EXPECT_NE(send->body.find(R"("pm:a/b\"c\\d")"), std::string::npos) << send->body;
    } else {
      // Without a token the field is left out, not sent empty or null.
      EXPECT_FALSE(body.contains("firebaseID"));
    }
    // Asks whether the field exists, so one sent with an empty value would fail as well.
    for (const char* absent : {"kakPrivateEncrypted", "recoveryCode"}) EXPECT_FALSE(body.contains(absent)) << absent;
  }
}

}  // namespace
