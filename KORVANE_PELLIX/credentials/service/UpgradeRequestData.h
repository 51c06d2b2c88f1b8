#pragma once

#include "platform/foundation/JSON.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// A credential's upgrade, renewal or approval data as the service sends it: the answer it waits
/// for ("responseID"), the rows of the future certificate's subject, issuer and alternative
/// names, its profile and validity, the PKI SIM that holds the key, and the device-key
/// signatures over the service's challenges, made while the reply is read.
class UpgradeRequestData {
 public:
  /// Reads `json`; a member that is absent or of another type leaves its field at its default.
  /// Signs "authData", then "assignKeyData", with the device key on the calling thread, each only
  /// when the reply carries it as an object.
  explicit UpgradeRequestData(const JSON& json);

  /// The subject's rows of `json` alone (`left_sub`, `right_sub`), nothing signed.
  static std::pair<std::vector<std::string>, std::vector<std::string>> subjectRows(const JSON& json);

  /// "error"; 0 when absent.
  int64_t error_code = 0;
  std::string error_des;
  std::string responseID;
  /// Base64 signatures over "authData" and "assignKeyData"; empty without the challenge or when
  /// the key cannot sign it.
  std::string authSignBase64;
  std::string assignKeyBase64;
  /// The ICCID of the PKI SIM holding the credential's key; empty for a key the service holds.
  std::string iccidString;
  int64_t keyID = 0;
  std::string subjectAlternativeName;
  /// "subject" and "issuer" as received; empty objects without them.
  JSON subject = JSON::object();
  /// The subject's texts of each attribute ("UID", "CN", "T", "E", "telephoneNumber", "OU", "O",
  /// "L", "ST", "C").
  std::vector<std::string> sub_uid, sub_cn, sub_title, sub_email, sub_phone, sub_ou, sub_o, sub_l, sub_st, sub_c;
  JSON issuer = JSON::object();
  /// The certificate profile's "name" and "description".
  std::string p_name;
  std::string p_des;
  /// "validFrom" and "validTo" as local dates "dd/MM/yyyy"; empty when unreadable.
  std::string notBefore;
  std::string notAfter;
  /// "duration" in decimal.
  std::string duration;
  std::string san_email, san_dns, san_ips, san_others;
  /// Display rows, entry i of each left list labelling entry i of its right list: the subject's,
  /// the issuer's and the alternative names'.
  std::vector<std::string> left_sub, right_sub;
  std::vector<std::string> left_issuer, right_issuer;
  std::vector<std::string> left_san, right_san;
};
