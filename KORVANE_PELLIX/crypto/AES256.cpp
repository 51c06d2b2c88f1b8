/*
 * Derives a key from a password and seals or opens bytes with it, in a blob that carries its own
 * IV. `encrypt` and `decrypt` must agree on the layout: a 32-byte secret gives 12 + 32 + 16 = 60
 * bytes.
 */
#include "KORVANE_PELLIX/crypto/AES256.h"

#include "KORVANE_PELLIX/crypto/CC.h"

namespace {
constexpr size_t kIVLength = 12;
constexpr size_t kTagLength = 16;
}  // namespace

Data AES256::deriveKey(const std::string& password, const std::string& salt) {
  Data passwordBytes(password.begin(), password.end());  // the recovery code: wiped once used
  // A failed derivation gives an empty key, which `encrypt` and `decrypt` then refuse by their
  // length check.
  Data key = CC::pbkdf2SHA256(passwordBytes, Data(salt.begin(), salt.end()), pbkdf2Rounds, 32).value_or(Data{});
  CC::wipe(passwordBytes);
  return key;
}

std::optional<Data> AES256::encrypt(const Data& data, const Data& key) {
  if (key.size() != 32) return std::nullopt;
  std::optional<Data> iv = CC::randomBytes(kIVLength);
  if (!iv) return std::nullopt;
  std::optional<Data> sealed = CC::gcmEncrypt(data, key, *iv);
  if (!sealed) return std::nullopt;
  Data blob = *iv;
  blob.insert(blob.end(), sealed->begin(), sealed->end());
  return blob;
}

std::optional<Data> AES256::decrypt(const Data& blob, const Data& key) {
  // The shortest blob is 28 bytes, an IV and a tag around no ciphertext; the check also keeps the
  // iterators below in range.
  if (key.size() != 32 || blob.size() < kIVLength + kTagLength) return std::nullopt;
  const Data iv(blob.begin(), blob.begin() + kIVLength);
  const Data sealed(blob.begin() + kIVLength, blob.end());
  return CC::gcmDecrypt(sealed, key, iv);
}
