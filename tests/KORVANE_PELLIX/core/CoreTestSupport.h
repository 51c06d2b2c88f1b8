#pragma once

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Environment.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace coretest {

inline constexpr const char* kVendorID = "6F1C2B8E-3D4A-4F5B-9C6D-7E8F9A0B1C2D";

inline std::shared_ptr<Environment> makeEnvironment() {
  Environment::Options options;
  options.device.identifierForVendor = kVendorID;
  options.device.systemVersion = "16.4";
  options.device.modelName = "iPhone14,2";
  return Environment::make(std::move(options));
}

/// An XML property list of a dictionary; values are written as given (so "<integer>1</integer>"
/// can stand for a value that is not a text).
inline std::string plistXML(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  for (const auto& [key, value] : entries) {
    out += "<key>" + key + "</key>";
    out += value.rfind("<", 0) == 0 ? value : "<string>" + value + "</string>";
    out += "\n";
  }
  return out + "</dict>\n</plist>\n";
}

inline bool replaceResource(const std::string& path, const std::string& contents) {
  return BundleOverrides::replaceResource(path, dataFromString(contents));
}

/// A "vexaapi" list for `url` and the keys given.
inline std::vector<std::pair<std::string, std::string>> vexaapiEntries(
    const std::string& url, const std::string& accessKey = "AKTESTACCESS",
    const std::string& secretKey = "test-secret-key-0123456789", const std::string& apiKey = "test-api-key-4567",
    const std::string& servicePath = "/vexa/v1", const std::string& version = "1.0") {
  return {{"url", url},
          {"servicePath", servicePath},
          {"region", "ap-southeast-1"},
          {"service", "execute-api"},
          {"accessKey", accessKey},
          {"secretKey", secretKey},
          {"apiKey", apiKey},
          {"version", version}};
}

}  // namespace coretest
