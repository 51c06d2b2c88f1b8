/*
 * Puts a device into the activated state in one call, without the activation screens. It makes two
 * keys, gives the public half of the RSA one to `registerKey`, and writes the reply through the
 * functions of ActivatedState. The steps pass their results on through shared objects, chiefly the
 * key store and the RSA helper, so their order matters.
 */
#include "KORVANE_PELLIX/activation/ActivatedDeviceSeed.h"

#include "KORVANE_PELLIX/activation/ActivatedState.h"
#include "KORVANE_PELLIX/applock/AppPinStore.h"
#include "KORVANE_PELLIX/applock/SetupAuthenticator.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/crypto/SwKeyConvert.h"
#include "KORVANE_PELLIX/crypto/VexaECDSAHelper.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/crypto/VexaRSAHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/UserDefaults.h"

namespace {

bool fail(const std::string& reason) {
  log("seedActivatedDevice: " + reason, LogLevel::error);
  return false;
}

}  // namespace

bool seedActivatedDevice(const ActivatedDeviceSeed& seed, const RegisterDeviceKey& registerKey) {
  auto keystore = VexaKeystore::shared();
  // Needed in memory before persistActivatedIdentity runs below, which writes out whatever these
  // two fields hold by then.
  keystore->username = seed.username;
  keystore->deviceUUID = seed.deviceUUID;
  if (!VexaECDSAHelper::shared()->prepareDeviceKey()) return fail("no device EC key");
  auto rsa = VexaRSAHelper::shared();
  if (!rsa->generateKeyPair()) return fail("no key-authentication key");
  auto publicKey = SwKeyConvert::exportPublicKey(rsa->privateKey->key);
  if (!publicKey) return fail("the key-authentication key does not export");

  auto reply = registerKey(*publicKey);
  if (!reply) return fail("the service did not take the device");
  auto accessToken = stringField(*reply, "accessToken");
  auto refreshToken = stringField(*reply, "refreshToken");
  // Checked before the reply is stored: storeActivationSession silently skips a missing
  // "accessToken", and the flags would then be set without a token from this reply.
  if (!accessToken || !refreshToken) return fail("the reply lacks a token");

  // Keeps the pair whose public half was just registered; a failure returns before this run writes
  // "deviceActivated".
  if (!rsa->saveKakPrivateKey()) return fail("the key-authentication key was not kept");

  auto session = SecurityToken::shared();
  session->isShowingTransaction = false;
  session->isSecurityWillShow = false;
  SetupAuthenticator::shared()->setDeviceFlag(SetupAuthenticator::requireAuth, true);
  // The refresh token is saved from bytes, so the parsed reply is serialized again; if that fails,
  // empty data is passed and the run goes on.
  storeActivationSession(*reply, JSONSerialization::data(*reply).value_or(Data()));
  UserDefaults::standard().removeObject("pkiSimPin");
  storeActivationFlags();
  persistActivatedIdentity();
  UserDefaults::standard().set(false, "login_with_biometrics");
  storeOwnerInfo(*reply, OwnerInfoEntries::emptyWhenMissing);
  log("Security did begin", LogLevel::info);

  // What the recovery-code screen stores once the activation is accepted.
  if (!AppPinStore::shared()->setPin(seed.pin)) return fail("the keychain refused the PIN");
  UserDefaults::standard().set(seed.ssoEnable, "ssoEnable");
  return true;
}
