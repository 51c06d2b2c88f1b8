/*
 * Keeps boolean flags in user defaults under keys that begin with the device's vendor identifier;
 * reading and writing build the key the same way, so a flag is found again only while that
 * identifier stays the same.
 */
#include "KORVANE_PELLIX/applock/SetupAuthenticator.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/UserDefaults.h"

std::shared_ptr<SetupAuthenticator> SetupAuthenticator::shared() {
  return Environment::current().shared<SetupAuthenticator>([] { return std::make_shared<SetupAuthenticator>(); });
}

std::optional<std::string> SetupAuthenticator::flagKey(std::string_view key) {
  auto vendor = Environment::current().device().identifierForVendor;
  // An empty identifier counts as missing, since it would give a key such as "-requireAuth" that
  // is tied to no device.
  if (!vendor || vendor->empty()) return std::nullopt;
  return *vendor + "-" + std::string(key);
}

bool SetupAuthenticator::getDeviceFlag(std::string_view key) const {
  auto stored = flagKey(key);
  return stored && UserDefaults::standard().boolValue(*stored);
}

void SetupAuthenticator::setDeviceFlag(std::string_view key, bool value) {
  auto stored = flagKey(key);
  if (!stored) {
    log("No vendor identifier: the device flag " + std::string(key) + " is not stored", LogLevel::error);
    return;
  }
  UserDefaults::standard().set(value, *stored);
}
