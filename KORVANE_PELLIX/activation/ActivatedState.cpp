/*
 * Spreads the outcome of an accepted activation over user defaults, the key store and the
 * in-memory session record. The functions do not call each other and report no failure, so a
 * caller has to check the reply and fill the key store's user name and device UUID beforehand.
 */
#include "KORVANE_PELLIX/activation/ActivatedState.h"

#include "KORVANE_PELLIX/applock/LockType.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/session/LoginHelper.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/UserDefaults.h"

void storeActivationFlags() {
  auto& defaults = UserDefaults::standard();
  // The value types are mixed: "pinStatus" and "activationAccount" hold texts, "deviceActivated" a
  // boolean, and readers depend on that.
  defaults.set("on", "pinStatus");
  defaults.set(true, "deviceActivated");
  defaults.set("true", "activationAccount");
  defaults.set(false, "switch_req_pin_or_biometrics");
  defaults.set(false, "switch_req_matched_verification_code");
  defaults.set(std::string(rawValue(LockType::NOLOCK)), checkLockedKey);
}

void persistActivatedIdentity() {
  auto keystore = VexaKeystore::shared();
  keystore->store(keystore->username, "username");
  keystore->store(keystore->deviceUUID, "deviceUUID");
}

// `reply` and `data` must be the same reply. Without a text "accessToken" the session record keeps
// its earlier token.
void storeActivationSession(const JSON& reply, const Data& data) {
  if (auto otp = stringField(reply, "otpEncrypted")) storeOtpEncrypted(*otp);
  if (auto token = stringField(reply, "accessToken")) SecurityToken::shared()->accessToken = *token;
  LoginHelper::shared()->saveRefreshToken(data);
}

std::optional<std::string> storeOwnerInfo(const JSON& reply, OwnerInfoEntries entries) {
  auto owner = objectField(reply, "ownerInfo");
  if (!owner) return std::nullopt;
  auto keystore = VexaKeystore::shared();
  const bool fill = entries == OwnerInfoEntries::emptyWhenMissing;
  auto entry = [&](const char* member) {
    auto text = stringField(*owner, member);
    // Reads as (text || !fill) ? text : "". With "identification" missing, textsOnly yields
    // nothing and the earlier entry stays, while emptyWhenMissing yields "" and overwrites it.
    return text || !fill ? text : std::optional<std::string>("");
  };
  auto fullName = entry("fullName");
  if (fullName) UserDefaults::standard().set(*fullName, "fullname");
  if (auto type = entry("identificationType")) keystore->store(*type, "owner_cccd_type");
  if (auto identification = entry("identification")) keystore->store(*identification, "owner_cccd");
  return fullName;
}
