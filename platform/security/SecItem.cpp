#include "platform/security/SecItem.h"

#include "platform/foundation/Environment.h"
#include "platform/security/OpenSSLSupport.h"
#include "platform/security/SecKeyInternal.h"
#include "platform/security/SecKeychainTesting.h"
#include "platform/security/SecRandom.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>

namespace fs = std::filesystem;

namespace {

// File layout: magic, version, item class, hint, IV, AES-256-GCM ciphertext of the item's JSON,
// tag. The hint is an HMAC of the item's account or tag under the device key, so an unreadable
// file can still be matched to the query that asks for it without naming what it holds.
constexpr unsigned char kMagic[4] = {'K', 'P', 'K', 'C'};
constexpr unsigned char kVersion = 1;
constexpr size_t kHintLength = 32;
constexpr size_t kIVLength = 12;
constexpr size_t kHeaderLength = sizeof kMagic + 2 + kHintLength;
constexpr const char* kItemExtension = ".item";

std::optional<Data> unhex(const std::string& text) {
  if (text.size() % 2) return std::nullopt;
  Data out;
  out.reserve(text.size() / 2);
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = value(text[i]);
    const int low = value(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return out;
}

bool needsUnlock(SecAttrAccessible accessible) {
  return accessible == SecAttrAccessible::whenUnlocked || accessible == SecAttrAccessible::whenUnlockedThisDeviceOnly ||
         accessible == SecAttrAccessible::whenPasscodeSetThisDeviceOnly;
}

struct StoredItem {
  std::string file;
  SecItemAttributes attributes;  // no value, no return flags
  Data value;                    // the password, or the key's persistent bytes
};

struct UnreadableFile {
  std::string file;
  SecClass itemClass;
  Data hint;
};

nlohmann::json toJSON(const StoredItem& item) {
  const SecItemAttributes& a = item.attributes;
  nlohmann::json j;
  j["class"] = static_cast<int>(a.itemClass);
  if (a.service) j["service"] = *a.service;
  if (a.account) j["account"] = *a.account;
  if (a.label) j["label"] = *a.label;
  j["accessible"] = static_cast<int>(a.accessible.value_or(SecAttrAccessible::whenUnlocked));
  if (a.applicationTag) j["tag"] = hexString(*a.applicationTag);
  if (a.applicationLabel) j["applicationLabel"] = hexString(*a.applicationLabel);
  if (a.keyClass) j["keyClass"] = static_cast<int>(*a.keyClass);
  if (a.keyType) j["keyType"] = static_cast<int>(*a.keyType);
  if (a.tokenID) j["token"] = static_cast<int>(*a.tokenID);
  j["value"] = hexString(item.value);
  return j;
}

std::optional<StoredItem> fromJSON(const nlohmann::json& j) {
  if (!j.is_object()) return std::nullopt;
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto found = j.find(key);
    if (found == j.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  auto number = [&](const char* key, int limit) -> std::optional<int> {
    auto found = j.find(key);
    if (found == j.end() || !found->is_number_integer()) return std::nullopt;
    const auto value = found->get<int64_t>();
    if (value < 0 || value > limit) return std::nullopt;
    return static_cast<int>(value);
  };
  StoredItem item;
  SecItemAttributes& a = item.attributes;
  const auto itemClass = number("class", 1);
  const auto accessible = number("accessible", 4);
  const auto value = text("value");
  if (!itemClass || !accessible || !value) return std::nullopt;
  a.itemClass = static_cast<SecClass>(*itemClass);
  a.accessible = static_cast<SecAttrAccessible>(*accessible);
  a.service = text("service");
  a.account = text("account");
  a.label = text("label");
  if (auto tag = text("tag")) a.applicationTag = unhex(*tag);
  if (auto label = text("applicationLabel")) a.applicationLabel = unhex(*label);
  if (auto keyClass = number("keyClass", 1)) a.keyClass = static_cast<SecKeyClass>(*keyClass);
  if (auto keyType = number("keyType", 1)) a.keyType = static_cast<SecKeyType>(*keyType);
  if (auto token = number("token", 1)) a.tokenID = static_cast<SecAttrTokenID>(*token);
  auto bytes = unhex(*value);
  if (!bytes) return std::nullopt;
  item.value = std::move(*bytes);
  if (a.itemClass == SecClass::key && (!a.keyClass || !a.keyType)) return std::nullopt;
  return item;
}

/// Item and key files are the owner's alone.
bool writePrivateFile(const fs::path& path, const Data& bytes) { return writeFileAtomically(path, bytes, 0600); }

Data flipLast(Data bytes) {
  bytes.back() ^= 0x01;
  return bytes;
}

std::optional<Data> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Data(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The keychain of one process run: the item files of the container, read once, kept in memory
/// and written through on every change. All access holds `mutex`.
class Keychain {
 public:
  static std::shared_ptr<Keychain> shared() {
    return Environment::current().shared<Keychain>(
        [] { return std::make_shared<Keychain>(Environment::current().containerPath()); });
  }
  explicit Keychain(const fs::path& container)
      : directory_(container / "Library" / "Keychain"), keyFile_(container / ".device" / "key-encryption-key") {}
  ~Keychain() { wipe(deviceKey_); }

  std::mutex mutex;
  SecKeychainFailures failures;  // guarded by mutex
  const fs::path& directory() const { return directory_; }

  /// Reads the files on first use; false when the store cannot be opened at all.
  bool open() {
    if (opened_) return true;
    if (!loadDeviceKey()) return false;
    std::error_code ec;
    fs::create_directories(directory_, ec);
    fs::permissions(directory_, fs::perms::owner_all, fs::perm_options::replace, ec);
    for (const auto& entry : fs::directory_iterator(directory_, ec)) {
      const fs::path path = entry.path();
      if (isAtomicWriteLeftover(path)) {
        fs::remove(path, ec);  // a write that never reached its rename
        continue;
      }
      if (path.extension() != kItemExtension) continue;
      readItemFile(path);
    }
    opened_ = true;
    return true;
  }

  std::vector<StoredItem>& items() { return items_; }
  std::vector<UnreadableFile>& unreadable() { return unreadable_; }

  Data hintFor(SecClass itemClass, const Data& identity) const {
    Data message{static_cast<uint8_t>(itemClass), 0};
    message.insert(message.end(), identity.begin(), identity.end());
    return hmacSha256(deviceKey_, message);
  }
  Data hintFor(const SecItemAttributes& a) const {
    if (a.itemClass == SecClass::genericPassword) return hintFor(a.itemClass, dataFromString(a.account.value_or("")));
    return hintFor(a.itemClass, a.applicationTag.value_or(Data{}));
  }

  bool write(StoredItem& item) {
    if (item.file.empty()) {
      Data name(16);
      if (SecRandomCopyBytes(kSecRandomDefault, name.size(), name.data()) != 0) return false;
      item.file = hexString(name) + kItemExtension;
    }
    Data header(kMagic, kMagic + sizeof kMagic);
    header.push_back(kVersion);
    header.push_back(static_cast<uint8_t>(item.attributes.itemClass));
    const Data hint = hintFor(item.attributes);
    header.insert(header.end(), hint.begin(), hint.end());
    Data iv(kIVLength);
    if (SecRandomCopyBytes(kSecRandomDefault, iv.size(), iv.data()) != 0) return false;
    std::string text = toJSON(item).dump();
    Data plaintext(text.begin(), text.end());
    std::fill(text.begin(), text.end(), '\0');
    Data aad = header;
    aad.insert(aad.end(), item.file.begin(), item.file.end());
    std::optional<Data> sealed = aesGcmSeal(deviceKey_, iv, aad, plaintext);
    wipe(plaintext);
    if (!sealed) return false;
    Data bytes = header;
    bytes.insert(bytes.end(), iv.begin(), iv.end());
    bytes.insert(bytes.end(), sealed->begin(), sealed->end());
    return writePrivateFile(directory_ / item.file, bytes);
  }

  bool removeFile(const std::string& file) {
    std::error_code ec;
    return fs::remove(directory_ / file, ec) || !fs::exists(directory_ / file, ec);
  }

  /// Breaks the tag of `item`'s file so that it no longer authenticates, and keeps it as unreadable.
  bool damage(const StoredItem& item) {
    std::optional<Data> bytes = readFile(directory_ / item.file);
    if (!bytes || bytes->empty() || !writePrivateFile(directory_ / item.file, flipLast(*bytes))) return false;
    unreadable_.push_back({item.file, item.attributes.itemClass, hintFor(item.attributes)});
    return true;
  }

  /// Keeps an unreadable file for inspection under another name, out of the store's way.
  void setAside(const std::string& file) {
    std::error_code ec;
    fs::rename(directory_ / file, directory_ / (file + ".unreadable"), ec);
  }

 private:
  bool loadDeviceKey() {
    std::error_code ec;
    if (auto bytes = readFile(keyFile_); bytes && bytes->size() == 32) {
      deviceKey_ = std::move(*bytes);
      return true;
    }
    if (fs::exists(keyFile_, ec)) {
      std::cerr << "Keychain: the device key file is damaged; it is kept aside and the items made under it "
                   "cannot be read.\n";
      fs::rename(keyFile_, keyFile_.string() + ".damaged", ec);
    }
    fs::create_directories(keyFile_.parent_path(), ec);
    fs::permissions(keyFile_.parent_path(), fs::perms::owner_all, fs::perm_options::replace, ec);
    Data key(32);
    if (SecRandomCopyBytes(kSecRandomDefault, key.size(), key.data()) != 0) return false;
    if (!writePrivateFile(keyFile_, key)) {
      wipe(key);
      return false;
    }
    deviceKey_ = std::move(key);
    return true;
  }

  void readItemFile(const fs::path& path) {
    const std::string file = path.filename().string();
    std::optional<Data> bytes = readFile(path);
    const bool headerOK = bytes && bytes->size() >= kHeaderLength + kIVLength + 16 &&
                          std::equal(kMagic, kMagic + sizeof kMagic, bytes->begin()) && (*bytes)[4] == kVersion &&
                          (*bytes)[5] <= 1;
    if (!headerOK) {
      std::cerr << "Keychain: item file " << file << " is not a keychain item; it is kept and ignored.\n";
      unreadable_.push_back({file, SecClass::genericPassword, {}});
      unreadable_.push_back({file, SecClass::key, {}});
      return;
    }
    const SecClass itemClass = static_cast<SecClass>((*bytes)[5]);
    const Data header(bytes->begin(), bytes->begin() + kHeaderLength);
    const Data hint(header.begin() + 6, header.end());
    const Data iv(bytes->begin() + kHeaderLength, bytes->begin() + kHeaderLength + kIVLength);
    const Data sealed(bytes->begin() + kHeaderLength + kIVLength, bytes->end());
    Data aad = header;
    aad.insert(aad.end(), file.begin(), file.end());
    std::optional<Data> plaintext = aesGcmOpen(deviceKey_, iv, aad, sealed);
    std::optional<StoredItem> item;
    if (plaintext) {
      auto parsed = nlohmann::json::parse(plaintext->begin(), plaintext->end(), nullptr, false);
      item = fromJSON(parsed);
      wipe(*plaintext);
    }
    if (!item || item->attributes.itemClass != itemClass) {
      std::cerr << "Keychain: item file " << file << " cannot be decrypted; it is kept and ignored.\n";
      unreadable_.push_back({file, itemClass, hint});
      return;
    }
    item->file = file;
    items_.push_back(std::move(*item));
  }

  fs::path directory_;
  fs::path keyFile_;
  Data deviceKey_;
  bool opened_ = false;
  std::vector<StoredItem> items_;
  std::vector<UnreadableFile> unreadable_;
};

bool matches(const SecItemAttributes& query, const StoredItem& item) {
  const SecItemAttributes& a = item.attributes;
  if (query.itemClass != a.itemClass) return false;
  if (query.service && query.service != a.service.value_or("")) return false;
  if (query.account && query.account != a.account.value_or("")) return false;
  if (query.label && query.label != a.label) return false;
  if (query.accessible && query.accessible != a.accessible) return false;
  if (query.applicationTag && query.applicationTag != a.applicationTag.value_or(Data{})) return false;
  if (query.applicationLabel && query.applicationLabel != a.applicationLabel) return false;
  if (query.keyClass && query.keyClass != a.keyClass) return false;
  if (query.keyType && query.keyType != a.keyType) return false;
  if (query.tokenID && query.tokenID != a.tokenID.value_or(SecAttrTokenID::none)) return false;
  if (query.valueRef && query.valueRef->impl().attributes.applicationLabel != a.applicationLabel) return false;
  return true;
}

/// Whether an unreadable file may be the item that `query` asks for.
bool mayBe(const Keychain& keychain, const SecItemAttributes& query, const UnreadableFile& file) {
  if (file.itemClass != query.itemClass) return false;
  if (file.hint.empty()) return true;
  const bool named =
      query.itemClass == SecClass::genericPassword ? query.account.has_value() : query.applicationTag.has_value();
  return !named || keychain.hintFor(query) == file.hint;
}

SecKeyAttributes keyAttributesOf(const StoredItem& item) {
  SecKeyAttributes attributes;
  attributes.keyType = *item.attributes.keyType;
  attributes.keyClass = item.attributes.keyClass;
  attributes.tokenID = item.attributes.tokenID.value_or(SecAttrTokenID::none);
  attributes.isPermanent = true;
  attributes.applicationTag = item.attributes.applicationTag.value_or(Data{});
  attributes.label = item.attributes.label;
  attributes.accessible = item.attributes.accessible.value_or(SecAttrAccessible::whenUnlocked);
  return attributes;
}

SecItemAttributes resultFor(const StoredItem& item, const SecItemAttributes& query) {
  SecItemAttributes out = item.attributes;
  out.returnData = query.returnData;
  out.returnRef = query.returnRef;
  out.returnAttributes = query.returnAttributes;
  if (item.attributes.itemClass == SecClass::genericPassword) {
    if (query.returnData) out.valueData = item.value;
    return out;
  }
  if (query.returnRef || query.returnData) {
    SecKeyRef key = secKeyFromPersistentBytes(item.value, keyAttributesOf(item));
    if (query.returnRef) out.valueRef = key;
    if (query.returnData && key) out.valueData = SecKeyCopyExternalRepresentation(key, nullptr);
  }
  return out;
}

}  // namespace

OSStatus SecItemAdd(const SecItemAttributes& attributes, std::vector<SecItemAttributes>* result) {
  if (result) result->clear();
  StoredItem item;
  item.attributes = attributes;
  SecItemAttributes& a = item.attributes;
  a.valueData.reset();
  a.valueRef.reset();
  a.returnData = a.returnRef = a.returnAttributes = false;
  a.matchLimit = SecMatchLimit::one;
  if (!a.accessible) a.accessible = SecAttrAccessible::whenUnlocked;
  if (attributes.itemClass == SecClass::genericPassword) {
    if (!attributes.valueData || attributes.valueRef) return errSecParam;
    if (!a.service) a.service = "";
    if (!a.account) a.account = "";
    item.value = *attributes.valueData;
  } else {
    if (!attributes.valueRef || attributes.valueData) return errSecParam;
    const SecKeyAttributes& key = attributes.valueRef->impl().attributes;
    std::optional<Data> bytes = secKeyPersistentBytes(*attributes.valueRef);
    if (!bytes) return errSecParam;
    item.value = std::move(*bytes);
    a.keyClass = key.keyClass;
    a.keyType = key.keyType;
    a.tokenID = key.tokenID;
    a.applicationLabel = key.applicationLabel;
    if (!a.applicationTag) a.applicationTag = key.applicationTag;
    if (!a.label) a.label = key.label;
  }

  auto keychain = Keychain::shared();
  std::lock_guard lock(keychain->mutex);
  if (keychain->failures.deviceLocked && needsUnlock(*a.accessible)) return errSecInteractionNotAllowed;
  if (keychain->failures.refuseWrites) return errSecIO;
  if (!keychain->open()) return errSecIO;
  for (const StoredItem& existing : keychain->items()) {
    const SecItemAttributes& e = existing.attributes;
    if (e.itemClass != a.itemClass) continue;
    const bool same = a.itemClass == SecClass::genericPassword
                          ? e.service == a.service && e.account == a.account
                          : e.keyClass == a.keyClass &&
                                e.applicationTag.value_or(Data{}) == a.applicationTag.value_or(Data{}) &&
                                e.applicationLabel == a.applicationLabel;
    if (same) return errSecDuplicateItem;
  }
  auto& unreadable = keychain->unreadable();
  const Data hint = keychain->hintFor(a);
  for (auto it = unreadable.begin(); it != unreadable.end();) {
    if (it->itemClass == a.itemClass && it->hint == hint) {
      keychain->setAside(it->file);
      it = unreadable.erase(it);
    } else {
      ++it;
    }
  }
  if (!keychain->write(item)) return errSecIO;
  keychain->items().push_back(item);
  if (result) result->push_back(resultFor(item, attributes));
  return errSecSuccess;
}

OSStatus SecItemCopyMatching(const SecItemAttributes& query, std::vector<SecItemAttributes>* result) {
  if (result) result->clear();
  auto keychain = Keychain::shared();
  std::lock_guard lock(keychain->mutex);
  if (!keychain->open()) return errSecIO;
  std::vector<const StoredItem*> found;
  for (const StoredItem& item : keychain->items())
    if (matches(query, item)) found.push_back(&item);
  if (found.empty()) {
    for (const auto& file : keychain->unreadable())
      if (mayBe(*keychain, query, file)) return errSecDecode;
    return errSecItemNotFound;
  }
  if (keychain->failures.deviceLocked)
    for (const StoredItem* item : found)
      if (needsUnlock(item->attributes.accessible.value_or(SecAttrAccessible::whenUnlocked)))
        return errSecInteractionNotAllowed;
  if (result) {
    for (const StoredItem* item : found) {
      result->push_back(resultFor(*item, query));
      if (query.matchLimit == SecMatchLimit::one) break;
    }
  }
  return errSecSuccess;
}

OSStatus SecItemUpdate(const SecItemAttributes& query, const SecItemAttributes& changes) {
  if (changes.valueRef || (query.itemClass == SecClass::key && changes.valueData)) return errSecParam;
  auto keychain = Keychain::shared();
  std::lock_guard lock(keychain->mutex);
  if (!keychain->open()) return errSecIO;
  std::vector<StoredItem*> found;
  for (StoredItem& item : keychain->items())
    if (matches(query, item)) found.push_back(&item);
  if (found.empty()) return errSecItemNotFound;
  if (keychain->failures.deviceLocked)
    for (const StoredItem* item : found)
      if (needsUnlock(item->attributes.accessible.value_or(SecAttrAccessible::whenUnlocked)))
        return errSecInteractionNotAllowed;
  if (keychain->failures.refuseWrites) return errSecIO;
  for (StoredItem* item : found) {
    StoredItem updated = *item;
    if (changes.service) updated.attributes.service = changes.service;
    if (changes.account) updated.attributes.account = changes.account;
    if (changes.label) updated.attributes.label = changes.label;
    if (changes.accessible) updated.attributes.accessible = changes.accessible;
    if (changes.valueData) updated.value = *changes.valueData;
    for (const StoredItem& other : keychain->items())
      if (&other != item && other.attributes.itemClass == SecClass::genericPassword &&
          updated.attributes.itemClass == SecClass::genericPassword &&
          other.attributes.service == updated.attributes.service &&
          other.attributes.account == updated.attributes.account)
        return errSecDuplicateItem;
    if (!keychain->write(updated)) return errSecIO;
    *item = std::move(updated);
  }
  return errSecSuccess;
}

OSStatus SecItemDelete(const SecItemAttributes& query) {
  auto keychain = Keychain::shared();
  std::lock_guard lock(keychain->mutex);
  if (!keychain->open()) return errSecIO;
  auto& items = keychain->items();
  auto& unreadable = keychain->unreadable();
  bool any = false;
  for (const StoredItem& item : items) {
    if (!matches(query, item)) continue;
    any = true;
    if (keychain->failures.deviceLocked &&
        needsUnlock(item.attributes.accessible.value_or(SecAttrAccessible::whenUnlocked)))
      return errSecInteractionNotAllowed;
  }
  for (const auto& file : unreadable) any = any || mayBe(*keychain, query, file);
  if (!any) return errSecItemNotFound;
  if (keychain->failures.refuseWrites) return errSecIO;
  for (auto it = items.begin(); it != items.end();) {
    if (matches(query, *it)) {
      if (!keychain->removeFile(it->file)) return errSecIO;
      it = items.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = unreadable.begin(); it != unreadable.end();) {
    if (mayBe(*keychain, query, *it)) {
      keychain->removeFile(it->file);
      it = unreadable.erase(it);
    } else {
      ++it;
    }
  }
  return errSecSuccess;
}

void SecKeychainSetFailures(const SecKeychainFailures& failures) {
  auto keychain = Keychain::shared();
  std::lock_guard lock(keychain->mutex);
  keychain->failures = failures;
}

size_t SecKeychainDamageItems(const SecItemAttributes& query) {
  auto keychain = Keychain::shared();
  std::lock_guard lock(keychain->mutex);
  if (!keychain->open()) return 0;
  size_t damaged = 0;
  auto& items = keychain->items();
  for (auto it = items.begin(); it != items.end();) {
    if (matches(query, *it) && keychain->damage(*it)) {
      it = items.erase(it);
      ++damaged;
    } else {
      ++it;
    }
  }
  return damaged;
}

fs::path SecKeychainDirectory() { return Environment::current().containerPath() / "Library" / "Keychain"; }
