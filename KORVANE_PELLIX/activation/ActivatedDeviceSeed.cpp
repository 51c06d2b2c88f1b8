#include "KORVANE_PELLIX/activation/ActivatedDeviceSeed.h"

#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/crypto/SwKeyConvert.h"
#include "KORVANE_PELLIX/crypto/VexaECDSAHelper.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/crypto/VexaRSAHelper.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/UserDefaults.h"

namespace {

bool fail(const std::string& reason) {
  log("seedActivatedDevice: " + reason, LogLevel::error);
  return false;
}

std::string vendorIdentifier() { return Environment::current().device().identifierForVendor.value_or(""); }

}  // namespace

bool seedActivatedDevice(const ActivatedDeviceSeed& seed, const RegisterDeviceKey& registerKey) {
  auto keystore = VexaKeystore::shared();
  keystore->username = seed.username;
  keystore->deviceUUID = seed.deviceUUID;
  if (!VexaECDSAHelper::shared()->prepareDeviceKey()) return fail("no device EC key");
  auto rsa = VexaRSAHelper::shared();
  rsa->generateKeyPair();
  if (!rsa->privateKey) return fail("no key-authentication key");
  auto publicKey = SwKeyConvert::exportPublicKey(rsa->privateKey->key);
  if (!publicKey) return fail("the key-authentication key does not export");

  auto reply = registerKey(*publicKey);
  if (!reply) return fail("the service did not take the device");
  auto accessToken = stringField(*reply, "accessToken");
  auto refreshToken = stringField(*reply, "refreshToken");
  if (!accessToken || !refreshToken) return fail("the reply lacks a token");

  rsa->saveKakPrivateKey();
  auto& defaults = UserDefaults::standard();
  if (auto otp = stringField(*reply, "otpEncrypted")) defaults.set(*otp, "otpEncrypted");

  auto session = SecurityToken::shared();
  session->accessToken = *accessToken;
  session->isShowingTransaction = false;
  session->isSecurityWillShow = false;
  defaults.set(true, vendorIdentifier() + "-requireAuth");

  LoginHelper::shared()->saveRefreshToken(JSONSerialization::data(*reply));

  defaults.set("on", "pinStatus");
  defaults.removeObject("pkiSimPin");
  defaults.set(false, "switch_req_pin_or_biometrics");
  defaults.set(false, "switch_req_matched_verification_code");
  defaults.set(true, "deviceActivated");
  defaults.set("true", "activationAccount");
  defaults.set("NOLOCK", "checkLocked");
  keystore->store(keystore->deviceUUID, "deviceUUID");
  keystore->store(keystore->username, "username");
  defaults.set(false, "login_with_biometrics");
  if (auto owner = objectField(*reply, "ownerInfo")) {
    defaults.set(stringField(*owner, "fullName").value_or(""), "fullname");
    keystore->store(stringField(*owner, "identificationType").value_or(""), "owner_cccd_type");
    keystore->store(stringField(*owner, "identification").value_or(""), "owner_cccd");
  }
  log("Security did begin", LogLevel::info);

  // What the recovery-code screen stores once the activation is accepted.
  if (!AppPinStore::shared()->setPin(seed.pin)) return fail("the keychain refused the PIN");
  defaults.set(seed.ssoEnable, "ssoEnable");
  return true;
}
