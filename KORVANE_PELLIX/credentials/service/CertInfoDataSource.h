#pragma once

#include "platform/foundation/JSONFwd.h"

#include <cstdint>
#include <string>

/// The reply of "/credentials/info" as the credential's screen shows it.
class CertInfoDataSource {
 public:
  /// Reads `json`; a member absent or of another type leaves its field at its default. The
  /// common names come from the first of the credential's "certificates" only; one that is no
  /// certificate leaves them empty and the rest is still read. Never fails.
  explicit CertInfoDataSource(const JSON& json);

  /// The credential may be upgraded (a trial) or renewed: its status is exactly "valid" or
  /// "expired", and "trialEnabled" is true, or false or absent.
  bool isValidUpgrade = false;
  bool isValidRenew = false;
  std::string str_authMode;
  std::string str_status;
  /// The first common name of the certificate's subject, and its issuer's.
  std::string str_subdn;
  std::string str_issuer;
  /// "validTo" as a local date "dd/MM/yyyy".
  std::string str_valid_to;
  /// The reply's "SCAL" in decimal, read only beside a "cert" object.
  std::string str_scal;
  std::string str_profile_name;
  std::string str_profile_des;
  std::string str_res_auth_email;
  std::string str_res_auth_phone;
  std::string str_multisign;
  bool isValidManage = false;
  bool isValidBulk = false;
  int64_t errorCode = 0;
  std::string errorDes;
  std::string profileType;
  std::string ca_name;
  std::string ca_des;
  std::string credentialID;
};
