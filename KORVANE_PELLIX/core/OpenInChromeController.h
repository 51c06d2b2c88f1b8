#pragma once

#include "platform/foundation/URL.h"

#include <memory>
#include <optional>

/// Opens web addresses in Chrome through its URL scheme. One per process.
class OpenInChromeController {
 public:
  /// The process's instance, made on the first call (once, also when several threads race).
  static std::shared_ptr<OpenInChromeController> sharedInstance();

  /// Whether the system can open "googlechrome:".
  bool isChromeInstalled() const;

  /// Only when Chrome is installed and `url` is http or https (any case): opens "googlechrome:"
  /// (http) or "googlechromes:" (https) + the absolute address after its first ":". Gives
  /// whether it opened.
  bool openInChrome(const URL& url);
  /// The same: the callback address and the new-tab flag have no effect.
  bool openInChrome(const URL& url, const std::optional<URL>& callbackURL, bool createNewTab);
};
