/*
 * Keeps the app PIN as a single keychain item and moves over a PIN still found in user defaults.
 * Reading, writing and deleting all address the item through pinQuery, so they cannot drift apart.
 * The user-defaults copy takes precedence when currentPin reads, which is why setPin and removePin
 * clear it as well.
 */
#include "KORVANE_PELLIX/applock/AppPinStore.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/SecItem.h"

namespace {

constexpr const char* kAccount = "pinCode";
constexpr const char* kLegacyKey = "pinCode";

// Service and account together identify the item; changing either would leave a stored PIN behind,
// unfound.
SecItemAttributes pinQuery() {
  SecItemAttributes query;
  query.itemClass = SecClass::genericPassword;
  query.service = Bundle::main().bundleIdentifier().value_or("");
  query.account = kAccount;
  return query;
}

void logStatus(const char* what, OSStatus status) {
  log(std::string("App PIN: ") + what + " failed, status " + std::to_string(status), LogLevel::error);
}

/// Writes `pin` as the one item, whatever item was there.
bool writePin(const std::string& pin) {
  SecItemAttributes changes;
  changes.accessible = SecAttrAccessible::whenUnlockedThisDeviceOnly;
  changes.valueData = dataFromString(pin);
  // Update comes first because adding fails when the item already exists. Only "not found" leads
  // to an add; other errors are reported and returned as false.
  OSStatus status = SecItemUpdate(pinQuery(), changes);
  if (status == errSecItemNotFound) {
    SecItemAttributes item = pinQuery();
    // The access class is set on both paths, so a new item and an updated one are equally
    // restricted.
    item.accessible = SecAttrAccessible::whenUnlockedThisDeviceOnly;
    item.valueData = dataFromString(pin);
    status = SecItemAdd(item, nullptr);
  }
  if (status != errSecSuccess) logStatus("writing", status);
  return status == errSecSuccess;
}

}  // namespace

std::shared_ptr<AppPinStore> AppPinStore::shared() {
  return Environment::current().shared<AppPinStore>([] { return std::make_shared<AppPinStore>(); });
}

std::optional<std::string> AppPinStore::currentPin() {
  auto& defaults = UserDefaults::standard();
  if (auto legacy = defaults.typedString(kLegacyKey)) {
    // The order protects the PIN: the old copy goes only after the write succeeds. If the process
    // stops in between, the next read repeats the move with the same value.
    if (!writePin(*legacy)) return legacy;
    defaults.removeObject(kLegacyKey);
  }
  SecItemAttributes query = pinQuery();
  query.returnData = true;
  std::vector<SecItemAttributes> found;
  const OSStatus status = SecItemCopyMatching(query, &found);
  if (status != errSecSuccess) {
    // Not found is the ordinary state before a PIN is set, so it is not logged.
    if (status != errSecItemNotFound) logStatus("reading", status);
    return std::nullopt;
  }
  if (found.empty() || !found.front().valueData) return std::nullopt;
  const Data& bytes = *found.front().valueData;
  return std::string(bytes.begin(), bytes.end());
}

bool AppPinStore::setPin(const std::string& pin) {
  if (!writePin(pin)) return false;
  // Otherwise the next read would move the old legacy PIN over the new one.
  UserDefaults::standard().removeObject(kLegacyKey);
  return true;
}

void AppPinStore::removePin() {
  const OSStatus status = SecItemDelete(pinQuery());
  if (status != errSecSuccess && status != errSecItemNotFound) logStatus("deleting", status);
  // The old copy must go too, or the next currentPin would write it back into the keychain.
  UserDefaults::standard().removeObject(kLegacyKey);
}
