/*
 * Supplies the texts that identify this device and process to the service, plus the push token.
 * The request identifier and device description are built through processValue, while the token
 * holder and the AppSecurity record are shared objects of the current Environment. The token can
 * change at run time, so its getter and setter meet in one holder and take its mutex.
 */
#include "KORVANE_PELLIX/core/RequestIdentifier.h"

#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/ProcessValue.h"

#include <mutex>

namespace {

struct RequestIdentifierTag {};
struct DeviceDescriptionTag {};

struct PushToken {
  std::mutex mutex;  // guards token
  std::optional<std::string> token;
};

std::shared_ptr<PushToken> pushToken() {
  return Environment::current().shared<PushToken>([] { return std::make_shared<PushToken>(); });
}

}  // namespace

// Both dashes stay when a part is empty: system version "17.0" with no configuration and no vendor
// identifier gives "-17.0-".
std::string requestIdentifier() {
  return processValue<RequestIdentifierTag, std::string>([] {
    auto info = AWSV4Info::shared();
    auto device = Environment::current().device();
    return (info ? info->dorvVer : std::string()) + "-" + device.systemVersion + "-" +
           device.identifierForVendor.value_or("");
  });
}

const DeviceDescription& DeviceDescription::current() {
  return processValue<DeviceDescriptionTag, DeviceDescription>([] {
    auto device = Environment::current().device();
    return DeviceDescription{device.systemVersion, device.modelName};
  });
}

std::optional<std::string> pushRegistrationToken() {
  auto holder = pushToken();
  // The result is copied out before the lock is released, so a concurrent setter cannot change it
  // halfway.
  std::lock_guard lock(holder->mutex);
  return holder->token;
}

void setPushRegistrationToken(std::optional<std::string> token) {
  auto holder = pushToken();
  std::lock_guard lock(holder->mutex);
  holder->token = std::move(token);
}

std::shared_ptr<AppSecurity> AppSecurity::shared() {
  return Environment::current().shared<AppSecurity>([] {
    auto security = std::make_shared<AppSecurity>();
    security->uuid = Environment::current().device().identifierForVendor.value_or("");
    return security;
  });
}
