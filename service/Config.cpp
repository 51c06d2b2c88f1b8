/*
 * Supplies the clock, the keys and the client settings for a run. forTests fills a Config with
 * fresh random keys and the caller's clock, and vexaapiPlist writes those same keys with the
 * addresses derived from a base URL, so client and service share one set of values.
 */
#include "service/Config.h"

#include "service/DeviceCrypto.h"
#include "service/Values.h"

#include <cctype>
#include <chrono>
#include <utility>

namespace standin {

double systemNow() {
  using namespace std::chrono;
  // A duration of double keeps the fraction of a second that whole-second arithmetic would drop.
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

Config Config::forTests(std::function<double()> now) {
  Config config;
  std::string access = base64(randomBytes(15));
  // Fifteen bytes make exactly 20 base64 characters without padding. Letters become capitals and
  // the two symbols become X, so the access key is "AK" and 20 capitals or digits.
  for (char& c : access) c = std::isalnum(static_cast<unsigned char>(c)) ? std::toupper(c) : 'X';
  config.accessKey = "AK" + access;
  config.secretKey = base64(randomBytes(30));
  config.apiKey = newToken();
  config.now = std::move(now);
  return config;
}

std::string Config::vexaapiPlist(const std::string& baseURL) const {
  std::string host = baseURL;
  if (auto scheme = host.find("://"); scheme != std::string::npos) host = host.substr(scheme + 3);
  // The port stays in the host: localhost:8443/vexa/v1 gives localhost:8443. Without a slash, find
  // returns npos and the whole text is kept.
  host = host.substr(0, host.find('/'));
  // Cuts the service path off when the URL ends with it, because the list carries it under its own
  // key. The size test comes first since the subtraction is unsigned and would wrap for a shorter
  // URL. A URL that ends otherwise, even by one more slash, is kept whole.
  std::string base = baseURL.substr(
      0, baseURL.size() - (baseURL.size() >= servicePath.size() && baseURL.compare(baseURL.size() - servicePath.size(),
                                                                                   servicePath.size(), servicePath) == 0
                               ? servicePath.size()
                               : 0));
  // The keys the application's configuration reader takes; all strings.
  const std::pair<const char*, std::string> entries[] = {{"url", base},
                                                         {"servicePath", servicePath},
                                                         {"host", host},
                                                         {"region", region},
                                                         {"service", serviceName},
                                                         {"accessKey", accessKey},
                                                         {"secretKey", secretKey},
                                                         {"apiKey", apiKey},
                                                         {"version", version}};
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n";
  // The key names are literals without markup characters, so the values alone go through
  // markupText.
  for (auto& [key, value] : entries)
    out += "\t<key>" + std::string(key) + "</key>\n\t<string>" + markupText(value) + "</string>\n";
  return out + "</dict>\n</plist>\n";
}

}  // namespace standin
