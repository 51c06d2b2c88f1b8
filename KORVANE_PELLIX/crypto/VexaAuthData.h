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

/// The device key's signature over the challenge, as standard Base64 without line breaks: the
/// secure-enclave EC key when the key store says it is the key the service knows
/// (`isSendEcKeyToServer`), else the device RSA key. Nothing when the key cannot sign it (the
/// reason is logged by the key's helper).
[[nodiscard]] std::optional<std::string> signWithDeviceKey(const VexaAuthData& authData);
