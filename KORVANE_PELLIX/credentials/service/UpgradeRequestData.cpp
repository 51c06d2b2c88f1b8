/*
 * Turns a service reply into texts for display and signatures to send back, all within the
 * constructor. Name objects go through `DNDisplayRows`, which yields label and value lists of
 * matching order, and timestamps become local days. The two challenges are signed last through
 * `signatureOver`, so constructing an object uses the device key whenever a challenge is present.
 * `subjectRows` takes only the subject's rows and never reaches the signing.
 */
#include "KORVANE_PELLIX/credentials/service/UpgradeRequestData.h"

#include "KORVANE_PELLIX/core/DateHelpers.h"
#include "KORVANE_PELLIX/credentials/service/DNDisplayRows.h"
#include "KORVANE_PELLIX/crypto/VexaAuthData.h"

namespace {

std::string signatureOver(const JSON& json, std::string_view key) {
  // No challenge and a failed signature both end as "", so a caller cannot tell them apart from
  // the text alone.
  auto challenge = objectField(json, key);
  if (!challenge) return "";
  return signWithDeviceKey(VexaAuthData(*challenge)).value_or("");
}

std::string localDay(const JSON& json, std::string_view key) {
  auto texts = serviceTimestampTexts(stringField(json, key));
  return texts ? texts->first : std::string();
}

}  // namespace

UpgradeRequestData::UpgradeRequestData(const JSON& json)
    : error_code(integerField(json, "error").value_or(0)),
      error_des(stringField(json, "errorDescription").value_or("")),
      responseID(stringField(json, "responseID").value_or("")) {
  if (auto received = objectField(json, "subject")) {
    subject = std::move(*received);
    // Built from the member, because `received` has just been moved from.
    auto built = DNDisplayRows::fromAttributeMap(subject);
    left_sub = std::move(built.rows.labels);
    right_sub = std::move(built.rows.values);
    // The order must match that of `attributeValues` in `DNDisplayRows`, since entries are paired
    // by index alone.
    std::vector<std::string>* lists[DNDisplayRows::rowCount] = {&sub_uid, &sub_cn, &sub_title, &sub_email, &sub_phone,
                                                                &sub_ou,  &sub_o,  &sub_l,     &sub_st,    &sub_c};
    for (size_t row = 0; row < DNDisplayRows::rowCount; ++row) *lists[row] = std::move(built.attributeValues[row]);
  }
  if (auto received = objectField(json, "issuer")) {
    issuer = std::move(*received);
    auto built = DNDisplayRows::fromAttributeMap(issuer);
    left_issuer = std::move(built.rows.labels);
    right_issuer = std::move(built.rows.values);
  }
  if (auto profile = objectField(json, "certificateProfile")) {
    p_name = stringField(*profile, "name").value_or("");
    p_des = stringField(*profile, "description").value_or("");
  }
  notBefore = localDay(json, "validFrom");
  notAfter = localDay(json, "validTo");
  // 365 becomes "365"; without an integer the text stays empty rather than "0".
  if (auto days = integerField(json, "duration")) duration = std::to_string(*days);
  if (auto names = objectField(json, "subjectAlternativeName")) {
    auto built = DNDisplayRows::fromAlternativeNames(*names);
    left_san = std::move(built.labels);
    right_san = std::move(built.values);
  }
  authSignBase64 = signatureOver(json, "authData");
  assignKeyBase64 = signatureOver(json, "assignKeyData");
  iccidString = stringField(json, "iccid").value_or("");
}

std::pair<std::vector<std::string>, std::vector<std::string>> UpgradeRequestData::subjectRows(const JSON& json) {
  auto subject = objectField(json, "subject");
  if (!subject) return {};
  auto built = DNDisplayRows::fromAttributeMap(*subject);
  return {std::move(built.rows.labels), std::move(built.rows.values)};
}
