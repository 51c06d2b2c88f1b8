/*
 * Checks that seeding an activated device leaves the stored values, the keys and the session that
 * later tests start from, and that the service accepts that device. The first test compares
 * storage and then proves the link by signature, one-time code and session call. The second
 * restarts the process to separate what is persisted from what lives in memory. The last feeds
 * unusable registration replies and expects nothing to be stored.
 */
#include "KORVANE_PELLIX/activation/ActivatedDeviceSeed.h"

#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/crypto/VexaAuthData.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/crypto/VexaRSAHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

/// The device answers a fresh challenge of the service with its key-authentication key.
bool serviceKnowsTheDevice(AppHarness& harness, const std::string& deviceUUID) {
  // The service makes the challenge for this identifier, the device signs it, and the service
  // verifies the result for the same identifier. The answer is false both when no signature could
  // be made and when it does not verify.
  VexaAuthData challenge(harness.service().makeChallenge(deviceUUID));
  auto signature = VexaRSAHelper::shared()->calculateSignature(challenge);
  return signature && harness.service().verifyDeviceSignature(deviceUUID, *signature);
}

TEST(ActivatedDeviceSeedTest, LeavesWhatAnActivationLeavesAndTheServiceKnowsTheDevice) {
  AppHarness harness;
  const ActivatedDeviceSeed seed;
  auto issued = harness.seedActivatedDevice(seed);
  ASSERT_TRUE(issued);

  auto& defaults = UserDefaults::standard();
  // The typed readers also check the kind of value: `deviceActivated` is a boolean, while
  // `activationAccount` holds the text "true".
  EXPECT_EQ(defaults.typedBool("deviceActivated"), true);
  EXPECT_EQ(defaults.typedString("activationAccount"), "true");
  EXPECT_EQ(defaults.typedString("checkLocked"), "NOLOCK");
  EXPECT_EQ(defaults.typedString("pinStatus"), "on");
  EXPECT_EQ(defaults.typedString("fullname"), seed.fullName);
  // An explicit false is expected here; a missing entry would not compare equal to it.
  EXPECT_EQ(defaults.typedBool("ssoEnable"), false);
  EXPECT_EQ(defaults.typedBool("login_with_biometrics"), false);
  EXPECT_EQ(defaults.typedBool(std::string(AppHarness::vendorID) + "-requireAuth"), true);
  auto expiry = defaults.typedInteger(std::string("refreshTokenExpiresTime") + AppHarness::vendorID);
  ASSERT_TRUE(expiry);
  const double lifetime = harness.service().config().refreshTokenLifetime;
  // The expiry is stored in milliseconds. With a clock at 1000 s and a lifetime of 600 s it would
  // be 1600000, and the tolerance of 1000 allows one second between the seeding and this check.
  EXPECT_NEAR(static_cast<double>(*expiry), (Date().timeIntervalSince1970() + lifetime) * 1000, 1000);

  auto keystore = VexaKeystore::shared();
  EXPECT_EQ(keystore->load("username"), seed.username);
  EXPECT_EQ(keystore->load("deviceUUID"), seed.deviceUUID);
  // The refresh token goes to the keystore, while the access token is checked in the in-memory
  // `SecurityToken` below.
  EXPECT_EQ(keystore->load("refreshToken"), issued->refreshToken);
  EXPECT_EQ(keystore->load("owner_cccd_type"), seed.identificationType);
  EXPECT_EQ(keystore->load("owner_cccd"), seed.identification);
  EXPECT_EQ(AppPinStore::shared()->currentPin(), seed.pin);
  EXPECT_EQ(SecurityToken::shared()->accessToken, issued->accessToken);

  // The service knows the device: its key answers challenges, its one-time code is the device's,
  // and its session token passes a signed, pinned call.
  EXPECT_TRUE(serviceKnowsTheDevice(harness, seed.deviceUUID));
  auto otp = keystore->currentOTP();
  ASSERT_TRUE(otp);
  EXPECT_EQ(harness.service().checkDeviceOTP(seed.deviceUUID, *otp, /*rotate=*/false), standin::OTPCheck::ok);
  // The route returns the owner that the service ties to the token, so the comparison below proves
  // whose session it is, not just that the call was let through.
  harness.service().addRoute("/requests/list",
                             {standin::TokenForm::bearer,
                              "session",
                              standin::Presence::optional,
                              {{"requestID", standin::JSONType::string}},
                              [](standin::Call& call, standin::StandIn&) {
                                return standin::Reply{200, standin::JSON{{"error", 0}, {"owner", call.token->owner}}};
                              }});
  auto outcome = harness.sendAndWait("/requests/list", serviceBody(),
                                     ServiceAuth::accessToken(SecurityToken::shared()->accessToken));
  ASSERT_TRUE(outcome.isSuccess());
  EXPECT_EQ((*outcome.reply)["owner"], seed.username);
}

TEST(ActivatedDeviceSeedTest, WhatItStoresOutlivesTheProcessButTheSessionDoesNot) {
  AppHarness harness;
  ActivatedDeviceSeed seed;
  seed.username = "second.owner";
  // Differs from the false that the default seed stores, so the check after the restart shows that
  // the seed's own choice was written.
  seed.ssoEnable = true;
  ASSERT_TRUE(harness.seedActivatedDevice(seed));
  harness.restartProcess();
  EXPECT_EQ(UserDefaults::standard().typedBool("deviceActivated"), true);
  EXPECT_EQ(UserDefaults::standard().typedBool("ssoEnable"), true);
  EXPECT_EQ(AppPinStore::shared()->currentPin(), seed.pin);
  EXPECT_TRUE(SecurityToken::shared()->accessToken.empty());
  EXPECT_TRUE(VexaKeystore::shared()->username.empty()) << "the in-memory name is the process's";
  // The field above is empty, yet `load` still finds the name, because it reads the persisted
  // entry.
  EXPECT_EQ(VexaKeystore::shared()->load("username"), seed.username);
  EXPECT_TRUE(serviceKnowsTheDevice(harness, seed.deviceUUID)) << "the persisted key answers after a restart";
}

TEST(ActivatedDeviceSeedTest, ARefusedRegistrationActivatesNothing) {
  // No service is started, since the callback below supplies the registration replies itself.
  AppHarness harness(AppHarness::Options{AppHarness::defaultDevice(), /*startService=*/false});
  // No reply at all, a reply lacking the refresh token, and one whose access token is a number.
  // The last two report error 0, so a success code alone must not activate the device.
  const std::optional<JSON> replies[] = {std::nullopt, JSON{{"error", 0}, {"accessToken", "only-one"}},
                                         JSON{{"error", 0}, {"accessToken", 5}, {"refreshToken", "r"}}};
  // The three replies share one harness, so anything stored after one of them would also show up
  // in the following rounds.
  for (const auto& reply : replies) {
    EXPECT_FALSE(seedActivatedDevice({}, [&](const std::string&) { return reply; }));
    EXPECT_FALSE(UserDefaults::standard().typedBool("deviceActivated"));
    EXPECT_FALSE(AppPinStore::shared()->currentPin());
    EXPECT_TRUE(SecurityToken::shared()->accessToken.empty());
  }
}

}  // namespace
