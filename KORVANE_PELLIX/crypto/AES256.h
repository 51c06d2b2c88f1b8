#pragma once

#include "platform/foundation/Data.h"

#include <optional>
#include <string>

/// The wrap of the key-authentication key under the owner's recovery code. The service keeps
/// the blob; only the code (with the user name and device UUID) opens it again.
struct AES256 {
  /// PBKDF2-HMAC-SHA256 rounds; a recovery code is short, so each guess must cost.
  static constexpr unsigned pbkdf2Rounds = 600'000;

  /// 32 bytes from the password's and salt's UTF-8; empty only when derivation fails.
  [[nodiscard]] static Data deriveKey(const std::string& password, const std::string& salt);
  /// 12-byte random IV || AES-256-GCM ciphertext || 16-byte tag; nothing for a key that is not
  /// 32 bytes.
  [[nodiscard]] static std::optional<Data> encrypt(const Data& data, const Data& key);
  /// The wrapped bytes, or nothing for a wrong key, a changed blob or one too short.
  [[nodiscard]] static std::optional<Data> decrypt(const Data& blob, const Data& key);
};
