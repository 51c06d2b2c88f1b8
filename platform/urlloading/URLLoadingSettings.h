#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

/// Per-process settings of URL loading that tests and the demo set: which address a host name
/// reaches (so test hosts land on 127.0.0.1 with their own name for SNI and the host check).
class URLLoadingSettings {
 public:
  static std::shared_ptr<URLLoadingSettings> shared();

  /// Connections to `host` go to `address` (an IP literal); the URL, SNI and host check keep `host`.
  void mapHost(const std::string& host, const std::string& address);
  std::optional<std::string> addressForHost(const std::string& host) const;

 private:
  mutable std::mutex mutex_;  // guards hosts_
  std::map<std::string, std::string> hosts_;
};
