#pragma once

#include "platform/foundation/JSON.h"

#include <optional>
#include <string>

/// A challenge of the service for a device key, as a reply carries it ("authData",
/// "assignKeyData", "authorizeKeyData" ...).
struct VexaAuthData {
  std::optional<std::string> hashAlgorithmOID;
  std::optional<std::string> signAlgo;
  std::optional<std::string> signAlgoParams;  // present, even empty: RSASSA-PSS for the RSA key
  std::optional<std::string> challenge;       // standard Base64
  JSON dict = JSON::object();                 // always empty; no signer reads it

  VexaAuthData() = default;
  /// Each field from a JSON string under its own name; any other type leaves it absent. Never fails.
  explicit VexaAuthData(const JSON& dict);
  explicit VexaAuthData(const nlohmann::json& dict);
};
