#include "KORVANE_PELLIX/credentials/service/UpgradeRequestData.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/crypto/VexaAuthData.h"
#include "platform/foundation/JSON.h"

#include <tuple>
#include <utility>

namespace {

/// The subject attributes shown, in their order, with the key of their title ("" for the
/// attribute's own name).
constexpr std::pair<const char*, const char*> kSubjectRows[] = {
    {"UID", ""},
    {"CN", "label.certificate.subject.cn"},
    {"T", "label.certificate.subject.title"},
    {"E", "label.certificate.subject.email"},
    {"telephoneNumber", "label.certificate.subject.telephonenumber"},
    {"OU", "label.certificate.subject.ou"},
    {"O", "label.certificate.subject.o"},
    {"L", "label.certificate.subject.locality"},
    {"ST", "label.certificate.subject.st"},
    {"C", "label.certificate.subject.c"},
};

std::string signatureOver(const JSON& json, std::string_view key) {
  auto challenge = objectField(json, key);
  if (!challenge) return "";
  return signWithDeviceKey(VexaAuthData(*challenge)).value_or("");
}

}  // namespace

UpgradeRequestData::UpgradeRequestData(const JSON& json)
    : responseID(stringField(json, "responseID").value_or("")),
      authSignBase64(signatureOver(json, "authData")),
      assignKeyBase64(signatureOver(json, "assignKeyData")),
      iccidString(stringField(json, "iccid").value_or("")) {
  std::tie(left_sub, right_sub) = subjectRows(json);
}

std::pair<std::vector<std::string>, std::vector<std::string>> UpgradeRequestData::subjectRows(const JSON& json) {
  std::pair<std::vector<std::string>, std::vector<std::string>> rows;
  auto subject = objectField(json, "subject");
  if (!subject) return rows;
  for (auto [name, titleKey] : kSubjectRows) {
    auto values = arrayField(*subject, name);
    if (!values || !values->is_array()) continue;
    for (const auto& value : *values) {
      auto text = stringValue(value);
      if (!text) continue;
      rows.first.push_back(*titleKey ? localizedText(titleKey) : std::string(name));
      rows.second.push_back(*text);
    }
  }
  return rows;
}
