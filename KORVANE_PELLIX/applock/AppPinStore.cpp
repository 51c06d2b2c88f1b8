#include "KORVANE_PELLIX/applock/AppPinStore.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/SecItem.h"

namespace {

constexpr const char* kAccount = "pinCode";

SecItemAttributes pinQuery() {
  SecItemAttributes query;
  query.itemClass = SecClass::genericPassword;
  query.service = Bundle::main().bundleIdentifier().value_or("");
  query.account = kAccount;
  return query;
}

}  // namespace

std::shared_ptr<AppPinStore> AppPinStore::shared() {
  return Environment::current().shared<AppPinStore>([] { return std::make_shared<AppPinStore>(); });
}

std::optional<std::string> AppPinStore::currentPin() {
  auto& defaults = UserDefaults::standard();
  if (auto legacy = defaults.typedString(kAccount)) {
    if (setPin(*legacy)) defaults.removeObject(kAccount);
  }
  SecItemAttributes query = pinQuery();
  query.returnData = true;
  std::vector<SecItemAttributes> found;
  if (SecItemCopyMatching(query, &found) != errSecSuccess || found.empty() || !found.front().valueData)
    return std::nullopt;
  const Data& bytes = *found.front().valueData;
  return std::string(bytes.begin(), bytes.end());
}

bool AppPinStore::setPin(const std::string& pin) {
  SecItemAttributes changes;
  changes.valueData = dataFromString(pin);
  OSStatus status = SecItemUpdate(pinQuery(), changes);
  if (status == errSecItemNotFound) {
    SecItemAttributes item = pinQuery();
    item.accessible = SecAttrAccessible::whenUnlockedThisDeviceOnly;
    item.valueData = dataFromString(pin);
    status = SecItemAdd(item, nullptr);
  }
  return status == errSecSuccess;
}

void AppPinStore::removePin() { (void)SecItemDelete(pinQuery()); }
