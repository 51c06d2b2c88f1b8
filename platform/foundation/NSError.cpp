/*
 * Builds errors and renders them as text; make settles the description once, so description() can
 * print the stored field as it stands.
 */
#include "platform/foundation/NSError.h"

NSError NSError::make(std::string domain, int64_t code, std::string localizedDescription,
                      std::map<std::string, std::any> userInfo) {
  // An explicit text wins, then a std::string in userInfo, then the generic sentence, which has to
  // be built before domain is moved from.
  if (localizedDescription.empty()) {
    auto found = userInfo.find(NSLocalizedDescriptionKey);
    if (found != userInfo.end()) {
      if (auto* text = std::any_cast<std::string>(&found->second)) localizedDescription = *text;
    }
  }
  if (localizedDescription.empty())
    localizedDescription =
        "The operation couldn\u2019t be completed. (" + domain + " error " + std::to_string(code) + ".)";
  return NSError{std::move(domain), code, std::move(localizedDescription), std::move(userInfo)};
}

std::string NSError::stringValue(const std::string& key) const {
  auto found = userInfo.find(key);
  if (found == userInfo.end()) return {};
  if (auto* text = std::any_cast<std::string>(&found->second)) return *text;
  // A stored null pointer gives an empty string, since std::string cannot be built from null.
  if (auto* text = std::any_cast<const char*>(&found->second)) return *text ? *text : "";
  return {};
}

std::string NSError::description() const {
  return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + localizedDescription + "\"";
}

// Description and userInfo do not count; std::any has no equality to compare by.
bool operator==(const NSError& left, const NSError& right) {
  return left.domain == right.domain && left.code == right.code;
}
