#pragma once

#include "platform/foundation/JSONFwd.h"

#include <memory>
#include <optional>
#include <string>

/// Signs the identity tokens (JWTs) the framework hands out as evidence, with ES256 under a P-256
/// key made fresh for each run. The signing service's stand-in verifies them with the public key.
class EvidenceSigner {
 public:
  /// A signer with a new key.
  static std::shared_ptr<EvidenceSigner> make();
  /// A signer with the P-256 private key of `pem` (a demo service's, kept across its runs);
  /// null when it is no such key.
  static std::shared_ptr<EvidenceSigner> fromPrivateKeyPEM(const std::string& pem);
  ~EvidenceSigner();
  EvidenceSigner(const EvidenceSigner&) = delete;
  EvidenceSigner& operator=(const EvidenceSigner&) = delete;

  /// header.payload.signature, Base64url without padding; the header names "ES256" and the key id.
  std::string sign(const JSON& claims) const;
  /// The public key as PEM (SubjectPublicKeyInfo).
  std::string publicKeyPEM() const;
  const std::string& keyID() const { return keyID_; }

 private:
  EvidenceSigner() = default;
  struct Key;
  std::unique_ptr<Key> key_;
  std::string keyID_;
};

/// The claims of `token` when its ES256 signature verifies under `publicKeyPEM` and its header
/// names ES256; nothing for any other token (unsigned "none" tokens included). Expiry is the
/// caller's to check against its clock.
std::optional<JSON> verifyEvidenceToken(const std::string& token, const std::string& publicKeyPEM);
