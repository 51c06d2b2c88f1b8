/*
 * Wraps a web address as the query value of a Firefox URL and opens it through the opener taken at
 * construction, provided the system can open Firefox's scheme.
 */
#include "KORVANE_PELLIX/core/OpenInFirefoxController.h"

#include "platform/foundation/CharacterSet.h"

OpenInFirefoxController::OpenInFirefoxController() : basicURL(*URL::make("firefox://")), app(URLOpener::shared()) {}

bool OpenInFirefoxController::openInFirefox(const URL& url) {
  const auto scheme = url.scheme().value_or("");
  if (scheme != "http" && scheme != "https") return false;
  if (!app || !app->canOpenURL(basicURL)) return false;
  // The address is one query value: its own "&", "=", "?" and "#" must not end it.
  const CharacterSet allowed = CharacterSet::urlQueryAllowed().subtracting(CharacterSet::characters("&=?#"));
  // "%" is not in the allowed set either, so an existing "%20" becomes "%2520" and survives one
  // decoding unchanged.
  auto encoded = addingPercentEncoding(url.absoluteString(), allowed);
  if (!encoded) return false;
  auto target = URL::make("firefox://open-url?url=" + *encoded);
  return target && app->open(*target);
}
