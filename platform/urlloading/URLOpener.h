#pragma once

#include "platform/foundation/URL.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

/// The platform's settings URL string (UIApplicationOpenSettingsURLString).
inline constexpr const char* UIApplicationOpenSettingsURLString = "app-settings:";

/// What the system does with a URL the application hands over: the registry of installed URL
/// schemes and the record of what was opened. Tests say which schemes are installed; http and
/// https always are (the browser). UIApplication's canOpenURL and open reach it.
class URLOpener {
 public:
  static std::shared_ptr<URLOpener> shared();

  /// Installs (or removes) an application that answers `scheme` (compared case-insensitively).
  void setSchemeInstalled(const std::string& scheme, bool installed);
  bool canOpenURL(const URL& url) const;

  /// Records the URL and answers on a later turn of the main queue: true when its scheme is
  /// installed, false (and nothing recorded) otherwise. The completion may be empty.
  void open(const URL& url, const std::map<std::string, std::string>& options, std::function<void(bool)> completion);
  /// The synchronous form of older systems.
  bool open(const URL& url);

  std::vector<URL> openedURLs() const;

 private:
  bool installed(const URL& url) const;

  mutable std::mutex mutex_;  // guards schemes_, opened_
  std::set<std::string> schemes_{"http", "https"};
  std::vector<URL> opened_;
};
