#pragma once

#include "platform/foundation/Data.h"

#include <optional>
#include <string>
#include <string_view>

/// The application's small wrapper over CommonCrypto: digests, HMAC, AES-GCM, PBKDF2, random.
struct CC {
  enum class DigestAlgorithm { sha1, sha224, sha256, sha384, sha512 };

  [[nodiscard]] static Data digest(const Data& data, DigestAlgorithm algorithm);
  [[nodiscard]] static Data sha256(const Data& data) { return digest(data, DigestAlgorithm::sha256); }
  /// The digest that a dotted OID names: "1.3.14.3.2.26" SHA-1, "2.16.840.1.101.3.4.2.4" SHA-224,
  /// "...2.1" SHA-256, "...2.2" SHA-384, "...2.3" SHA-512; nothing for any other text.
  [[nodiscard]] static std::optional<DigestAlgorithm> digestForOID(std::string_view oid);

  [[nodiscard]] static Data hmacSHA256(const Data& data, const Data& key);

  /// PBKDF2-HMAC-SHA256; nothing for zero rounds or length.
  [[nodiscard]] static std::optional<Data> pbkdf2SHA256(const Data& password, const Data& salt, unsigned rounds,
                                                        size_t length);

  /// AES-GCM with a 16-byte tag: ciphertext || tag; nothing for a bad key or IV.
  [[nodiscard]] static std::optional<Data> gcmEncrypt(const Data& plaintext, const Data& key, const Data& iv);
  /// The plaintext, or nothing when ciphertext || tag does not authenticate.
  [[nodiscard]] static std::optional<Data> gcmDecrypt(const Data& sealed, const Data& key, const Data& iv);

  enum class Operation { encrypt, decrypt };
  /// AES-256-CBC with PKCS#7 padding and a 16-byte IV. Nothing for a key that is not 32 bytes,
  /// another IV length, or (decrypting) input that is not whole blocks or not padded.
  [[nodiscard]] static std::optional<Data> aes256CBC(Operation operation, const Data& data, const Data& key,
                                                     const Data& iv);
  /// AES-256-ECB without padding, for whole blocks only; nothing otherwise.
  [[nodiscard]] static std::optional<Data> aes256ECB(Operation operation, const Data& data, const Data& key);

  [[nodiscard]] static std::optional<Data> randomBytes(size_t count);

  /// Zeroes a secret that is not kept (a key, a code, a decrypted value) before it is released.
  static void wipe(Data& bytes);
  static void wipe(std::string& text);
};
