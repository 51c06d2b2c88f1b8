#include "KORVANE_PELLIX/crypto/AES256.h"

#include "KORVANE_PELLIX/crypto/CC.h"

namespace {
constexpr size_t kIVLength = 12;
constexpr size_t kTagLength = 16;
}  // namespace

Data AES256::deriveKey(const std::string& password, const std::string& salt) {
  return CC::pbkdf2SHA256(Data(password.begin(), password.end()), Data(salt.begin(), salt.end()), pbkdf2Rounds, 32)
      .value_or(Data{});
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
  if (key.size() != 32 || blob.size() < kIVLength + kTagLength) return std::nullopt;
  const Data iv(blob.begin(), blob.begin() + kIVLength);
  const Data sealed(blob.begin() + kIVLength, blob.end());
  return CC::gcmDecrypt(sealed, key, iv);
}
