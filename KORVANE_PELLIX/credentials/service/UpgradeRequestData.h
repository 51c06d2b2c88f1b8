#pragma once

#include "platform/foundation/JSONFwd.h"

#include <string>
#include <utility>
#include <vector>

/// A credential's add, upgrade or approval data as the service sends it: the answer it waits
/// for ("responseID"), the device-key signatures over its challenges, made while it is read, the
/// PKI SIM that holds the key and the subject's rows.
/// FIXME: the issuer and alternative-name rows, the profile, the validity and the reply's code.
class UpgradeRequestData {
 public:
  /// Reads `json`; a member that is absent or of another type leaves its field empty. Signs
  /// "authData" and "assignKeyData" with the device key on the calling thread.
  explicit UpgradeRequestData(const JSON& json);

  /// The subject's rows of `json` alone (`left_sub`, `right_sub`), nothing signed.
  static std::pair<std::vector<std::string>, std::vector<std::string>> subjectRows(const JSON& json);

  std::string responseID;
  /// Base64 signatures over "authData" and "assignKeyData"; empty without the challenge or when
  /// the key cannot sign it.
  std::string authSignBase64;
  std::string assignKeyBase64;
  /// The ICCID of the PKI SIM holding the credential's key; empty for a key the service holds.
  std::string iccidString;
  /// The subject's rows, entry i of one belonging to entry i of the other: for each attribute
  /// in the order UID, CN, T, E, telephoneNumber, OU, O, L, ST, C, one row per text of its
  /// array, titled with the attribute's localised name ("UID" as it is).
  std::vector<std::string> left_sub;
  std::vector<std::string> right_sub;
};
