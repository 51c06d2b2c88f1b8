/*
 * Hands a web address to Chrome by swapping its scheme for Chrome's own and asking the system to
 * open the result. The shared instance holds no state, and every call checks again that Chrome is
 * available.
 */
#include "KORVANE_PELLIX/core/OpenInChromeController.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/String.h"
#include "platform/urlloading/URLOpener.h"

std::shared_ptr<OpenInChromeController> OpenInChromeController::sharedInstance() {
  return Environment::current().shared<OpenInChromeController>(
      [] { return std::make_shared<OpenInChromeController>(); });
}

bool OpenInChromeController::isChromeInstalled() const {
  auto probe = URL::make("googlechrome:");
  return probe && URLOpener::shared()->canOpenURL(*probe);
}

bool OpenInChromeController::openInChrome(const URL& url) {
  if (!isChromeInstalled()) return false;
  const std::string scheme = lowercased(url.scheme().value_or(""));
  // Other schemes leave the prefix null and are refused.
  const char* prefix = scheme == "http" ? "googlechrome:" : scheme == "https" ? "googlechromes:" : nullptr;
  if (!prefix) return false;
  const std::string address = url.absoluteString();
  const auto colon = address.find(':');
  if (colon == std::string::npos) return false;
  auto target = URL::make(prefix + address.substr(colon + 1));
  return target && URLOpener::shared()->open(*target);
}

bool OpenInChromeController::openInChrome(const URL& url, const std::optional<URL>& /*callbackURL*/,
                                          bool /*createNewTab*/) {
  return openInChrome(url);
}
