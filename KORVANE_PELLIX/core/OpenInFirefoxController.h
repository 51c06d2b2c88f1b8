#pragma once

#include "platform/foundation/URL.h"
#include "platform/urlloading/URLOpener.h"

#include <memory>
#include <string>

/// Opens web addresses in Firefox through its URL scheme.
class OpenInFirefoxController {
 public:
  OpenInFirefoxController();

  /// Only for http and https, and only when Firefox is installed: opens
  /// "firefox://open-url?url=" + the percent-encoded absolute address. Gives whether it opened.
  bool openInFirefox(const URL& url);

  std::string firefoxScheme = "firefox:";
  URL basicURL;
  std::shared_ptr<URLOpener> app;  // what the shared application hands URLs to
};
