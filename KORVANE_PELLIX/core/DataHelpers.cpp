/*
 * Small helpers for digests, service error codes and the stored one-time code, which is written to
 * user defaults here and read back through the key store.
 */
#include "KORVANE_PELLIX/core/DataHelpers.h"

#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "platform/commoncrypto/CommonDigest.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"

std::optional<std::string> sha1HexOfBase64(std::string_view base64) {
  auto bytes = dataFromBase64(base64, Base64DecodingOptions::ignoreUnknownCharacters);
  if (!bytes) return std::nullopt;
  Data digest(CC_SHA1_DIGEST_LENGTH);
  CC_SHA1(bytes->data(), static_cast<CC_LONG>(bytes->size()), digest.data());
  return hexString(digest);
}

int64_t jsonErrorCode(const std::optional<JSON>& object) {
  // A reply that could not be parsed and one without a usable "error" both give -1, so callers
  // cannot tell them apart.
  if (!object || !object->is_object()) return -1;
  return integerField(*object, "error").value_or(-1);
}

void storeOtpEncrypted(std::string_view text) {
  // Trimming only decides whether to store; the text is saved with its surrounding white space.
  if (trimmingCharacters(text, CharacterSet::whitespacesAndNewlines()).empty()) return;
  UserDefaults::standard().set(std::string(text), "otpEncrypted");
}

std::optional<std::string> currentOTP() { return VexaKeystore::shared()->currentOTP(); }
