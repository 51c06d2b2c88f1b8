/*
 * Keeps a mutex-guarded table from host name to address, reached through the current Environment;
 * mapping a host again replaces its address.
 */
#include "platform/urlloading/URLLoadingSettings.h"

#include "platform/foundation/Environment.h"

std::shared_ptr<URLLoadingSettings> URLLoadingSettings::shared() {
  return Environment::current().shared<URLLoadingSettings>([] { return std::make_shared<URLLoadingSettings>(); });
}

void URLLoadingSettings::mapHost(const std::string& host, const std::string& address) {
  std::lock_guard lock(mutex_);
  hosts_[host] = address;
}

std::optional<std::string> URLLoadingSettings::addressForHost(const std::string& host) const {
  std::lock_guard lock(mutex_);
  // Names match exactly, case included; an unmapped host gives nothing.
  auto found = hosts_.find(host);
  if (found == hosts_.end()) return std::nullopt;
  return found->second;
}
