/*
 * Flattens the nested reply into the texts and flags a screen can show directly. Each lookup
 * yields an optional that falls back to a default, so a partial reply gives a partly filled object
 * instead of an error. The credential's own details are read inside the "cert" block, while the
 * error, the authorization contacts and the multisign count are read with or without it.
 */
#include "KORVANE_PELLIX/credentials/service/CertInfoDataSource.h"

#include "KORVANE_PELLIX/asn1/X509Certificate.h"
#include "KORVANE_PELLIX/core/DateHelpers.h"
#include "KORVANE_PELLIX/credentials/service/RecordFields.h"
#include "platform/foundation/JSON.h"

namespace {

// The standard object identifier of the common name attribute, looked up in both the subject and
// the issuer.
constexpr std::string_view kCommonName = "2.5.4.3";

}  // namespace

CertInfoDataSource::CertInfoDataSource(const JSON& json) {
  errorCode = integerField(json, "error").value_or(0);
  errorDes = stringField(json, "errorDescription").value_or("");
  const bool trial = boolField(json, "trialEnabled").value_or(false);
  str_authMode = stringField(json, "authMode").value_or("");
  if (auto cert = objectField(json, "cert")) {
    credentialID = stringField(*cert, "credentialID").value_or("");
    if (auto authority = objectField(*cert, "certificateAuthority")) {
      ca_name = stringField(*authority, "name").value_or("");
      ca_des = stringField(*authority, "description").value_or("");
    }
    str_status = stringField(*cert, "status").value_or("");
    // At most one flag is set: "expired" without "trialEnabled" gives renewal, with it true an
    // upgrade, and a status such as "revoked" gives neither.
    if (str_status == "valid" || str_status == "expired") {
      isValidUpgrade = trial;
      isValidRenew = !trial;
    }
    auto certificates = arrayField(*cert, "certificates");
    auto first = certificates && certificates->is_array() && !certificates->empty() ? stringValue(certificates->front())
                                                                                    : std::nullopt;
    // Skipping unknown characters lets Base64 text that is broken over several lines decode. A
    // failure here or in the parsing leaves just the two names empty.
    auto bytes = first ? dataFromBase64(*first, Base64DecodingOptions::ignoreUnknownCharacters) : std::nullopt;
    if (auto certificate = bytes ? X509Certificate::parse(*bytes) : std::nullopt) {
      if (auto names = certificate->subject(kCommonName); names && !names->empty()) str_subdn = names->front();
      str_issuer = certificate->issuer(kCommonName).value_or("");
    }
    if (auto validTo = serviceTimestampTexts(stringField(*cert, "validTo"))) str_valid_to = validTo->first;
    str_scal = decimalField(json, "SCAL").value_or("");
    if (auto profile = objectField(*cert, "certificateProfile")) {
      profileType = stringField(*profile, "type").value_or("");
      str_profile_name = stringField(*profile, "name").value_or("");
      str_profile_des = stringField(*profile, "description").value_or("");
    }
  }
  str_res_auth_email = stringField(json, "authorizationEmail").value_or("");
  str_res_auth_phone = stringField(json, "authorizationPhone").value_or("");
  str_multisign = decimalField(json, "multisign").value_or("");
}
