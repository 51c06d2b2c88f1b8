#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;

namespace standin {

using Bytes = std::vector<uint8_t>;
using PublicKey = std::shared_ptr<EVP_PKEY>;

/// Standard Base64 without line breaks.
std::string base64(const Bytes& bytes);
/// Strict: nothing on a character outside the alphabet or a wrong length.
std::optional<Bytes> unbase64(std::string_view text);
Bytes randomBytes(size_t count);
/// 32 random bytes as unpadded base64url: the form of every token the stand-in issues.
std::string newToken();
/// A random (version 4) UUID in upper case, as the service writes its identifiers.
std::string newUUID();

/// A device public key from DER: SubjectPublicKeyInfo (RSA or P-256), a PKCS#1 RSAPublicKey, or
/// the bare uncompressed P-256 point (04 || X || Y).
PublicKey parsePublicKey(const Bytes& der);
/// The same from Base64.
PublicKey parsePublicKey(std::string_view base64Text);

/// The digest that a challenge's hashAlgorithmOID names, or nothing for an unknown OID.
/// Known: 1.3.14.3.2.26 (SHA-1), 2.16.840.1.101.3.4.2.1/.2/.3/.4 (SHA-256/384/512/224).
std::optional<std::string> digestNameForOID(std::string_view oid);

/// The device's answer to a challenge. RSA: the decoded challenge hashed with the OID's digest,
/// PKCS#1 v1.5, or PSS (salt = digest length, MGF1 with the same hash) when `pss`. EC: the
/// decoded challenge is the digest itself; the signature is a DER ECDSA-Sig-Value.
bool verifyChallengeSignature(const PublicKey& key, std::string_view hashOID, bool pss, const Bytes& challenge,
                              const Bytes& signature);

/// The device's one-time code for the key: RSA-OAEP (SHA-256, MGF1-SHA256, empty label), or for a
/// P-256 key the ECIES form (cofactor ECDH with an ephemeral key, X9.63 KDF over SHA-256 with the
/// ephemeral point as shared info, 16-byte AES key and 16-byte IV, AES-128-GCM; point || ciphertext || tag).
std::optional<Bytes> encryptForDevice(const PublicKey& key, const Bytes& plaintext);

/// The signing input and the decoded payload of a compact JWS ("header.payload.signature", each
/// base64url without padding) whose header names "ES256", when its signature (r || s, 64 bytes)
/// verifies under the P-256 public key in `publicKeyPEM`; nothing for any other token. The
/// header's other members and the payload's claims are the caller's to read.
std::optional<std::string> verifyES256Token(std::string_view token, std::string_view publicKeyPEM);

/// A new P-256 private key as PEM (PKCS#8): the demo's key for the identity service's evidence.
std::string newEvidenceKeyPEM();
/// The public key (SubjectPublicKeyInfo PEM) of the P-256 private key `privateKeyPEM`; nothing
/// when it is no such key.
std::optional<std::string> evidencePublicKeyPEM(std::string_view privateKeyPEM);

/// "%02X%02X-%02X%02X" of the first four bytes of SHA-256 over the hashes concatenated in order.
std::string verificationCode(const std::vector<Bytes>& hashes);

/// Password hashing for the owner table: PBKDF2-HMAC-SHA256 with a random salt, "salt$hash" in hex.
std::string hashPassword(std::string_view password);
bool checkPassword(std::string_view password, std::string_view stored);

}  // namespace standin
