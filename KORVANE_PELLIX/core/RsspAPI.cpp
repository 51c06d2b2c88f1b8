/*
 * Turns the bundle's property lists into typed records. Both loaders read a dictionary, pass it
 * through the all-texts check and then copy field by field, so a list is either refused whole or
 * accepted with "" for absent keys. The configuration reader also derives values: the joined
 * service link, the host when none is given, and the language-dependent page links.
 */
#include "KORVANE_PELLIX/core/RsspAPI.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/URL.h"

#include <map>

namespace {

// A dictionary whose values are all texts, as a plain map; nothing otherwise.
std::optional<std::map<std::string, std::string, std::less<>>> texts(const PropertyListValue::Dictionary& list) {
  std::map<std::string, std::string, std::less<>> out;
  for (const auto& [key, value] : list) {
    auto text = value.string();
    // One value of another type, such as a number, refuses the whole list rather than dropping
    // that key.
    if (!text) return std::nullopt;
    out.emplace(key, *text);
  }
  return out;
}

// A missing key and a key with an empty text look the same to callers; both give "".
std::string field(const std::map<std::string, std::string, std::less<>>& list, std::string_view key) {
  auto found = list.find(key);
  return found == list.end() ? std::string() : found->second;
}

// Every REST path starts with "/": a "url" or "servicePath" ending in one would put "//" in every
// path, which a service routes apart from "/".
std::string withoutTrailingSlashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::optional<AWSV4Info> RsspAPI::awsv4Info(const PropertyListValue::Dictionary& list,
                                            const std::string& languageCode) {
  auto values = texts(list);
  if (!values) return std::nullopt;
  AWSV4Info info;
  info.mainURL = withoutTrailingSlashes(field(*values, "url"));
  info.servicePath = withoutTrailingSlashes(field(*values, "servicePath"));
  // Joined without a separator, so the service path has to bring its own leading "/": "/api/" was
  // trimmed to "/api", and a lone "/" to "".
  info.link = info.mainURL + info.servicePath;
  info.host = field(*values, "host");
  // A configured host wins. Otherwise it comes from the link, with the port only when the link
  // names one: host "h" and port 8443 give "h:8443". If the link does not parse, the host stays
  // empty and the record is still returned.
  if (info.host.empty()) {
    if (auto url = URL::make(info.link); url && url->host()) {
      info.host = *url->host();
      if (url->port()) info.host += ":" + std::to_string(*url->port());
    }
  }
  info.region = field(*values, "region");
  info.service = field(*values, "service");
  info.apiKey = field(*values, "apiKey");
  info.kAccess = field(*values, "accessKey");
  info.kSecret = field(*values, "secretKey");
  info.dorvVer = field(*values, "version");
  info.paymentTerminalCode = field(*values, "paymentTerminalCode");
  // Every code other than "EN" falls to "vi", the same rule loadCAInfomation uses to pick its
  // list.
  const std::string language = languageCode == "EN" ? "en" : "vi";
  info.termLink = info.mainURL + "/" + language + "/terms";
  info.privacyLink = info.mainURL + "/" + language + "/privacy";
  info.helpLink = info.mainURL + "/" + language + "/faq";
  return info;
}

std::optional<AWSV4Info> RsspAPI::loadAWSV4Info() {
  auto list = Bundle::main().propertyListDictionary("vexaapi");
  if (!list) return std::nullopt;
  return awsv4Info(*list, currentLanguageCode());
}

std::optional<VexaCAInfomation> RsspAPI::loadCAInfomation() {
  auto list = Bundle::main().propertyListDictionary(currentLanguageCode() == "EN" ? "en-ContactInfomation"
                                                                                  : "vi-ContactInfomation");
  if (!list) return std::nullopt;
  auto values = texts(*list);
  if (!values) return std::nullopt;
  VexaCAInfomation info;
  info.company = field(*values, "company");
  info.address = field(*values, "address");
  info.taxcode = field(*values, "taxcode");
  info.email = field(*values, "email");
  info.hotline = field(*values, "hotline");
  info.term = field(*values, "term");
  info.faq = field(*values, "faq");
  info.privacy = field(*values, "privacy");
  info.resetPassword = field(*values, "resetPasswordMessage");
  return info;
}
