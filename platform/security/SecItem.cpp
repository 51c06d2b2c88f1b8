#include "platform/security/SecItem.h"

#include "platform/foundation/Environment.h"
#include "platform/security/OpenSSLSupport.h"
#include "platform/security/SecKeyInternal.h"
#include "platform/security/SecKeychainTesting.h"
#include "platform/security/SecRandom.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// File layout: magic, version, item class, hint, IV, AES-256-GCM ciphertext of the item's JSON,
// tag. The hint is an HMAC of the item's account or tag under the device key, so an unreadable
// file can still be matched to the query that asks for it without naming what it holds.
constexpr unsigned char kMagic[4] = {'K', 'P', 'K', 'C'};
constexpr unsigned char kVersion = 1;
constexpr size_t kHintLength = 32;
constexpr size_t kIVLength = 12;
constexpr size_t kTagLength = 16;
constexpr size_t kHeaderLength = sizeof kMagic + 2 + kHintLength;
constexpr size_t kDeviceKeyLength = 32;
constexpr const char* kItemExtension = ".item";
// The item's value is the JSON's last member (its keys are written sorted), and goes in and out
// by hand, so that its hex only passes through buffers that are wiped.
constexpr std::string_view kValueMember = "\"value\":\"";

std::optional<Data> unhex(std::string_view text) {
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
    if (high < 0 || low < 0) {
      wipe(out);
      return std::nullopt;
    }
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
  SecKeyRef key;                 // a key item's value parsed, once asked for; dropped with the item
};

struct UnreadableFile {
  std::string file;
  SecClass itemClass;
  Data hint;
};

nlohmann::json attributesJSON(const StoredItem& item) {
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
  return j;
}

/// The item's JSON text with its value as the last member; the caller wipes it.
Data itemText(const StoredItem& item) {
  const std::string head = attributesJSON(item).dump();  // an object with members: "{...}"
  Data text;
  text.reserve(head.size() + 1 + kValueMember.size() + item.value.size() * 2 + 2);
  text.insert(text.end(), head.begin(), head.end() - 1);
  text.push_back(',');
  text.insert(text.end(), kValueMember.begin(), kValueMember.end());
  appendHexString(text, item.value);
  text.push_back('"');
  text.push_back('}');
  return text;
}

std::optional<StoredItem> fromJSON(const nlohmann::json& j, Data value) {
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
  item.value = std::move(value);
  SecItemAttributes& a = item.attributes;
  const auto itemClass = number("class", 1);
  const auto accessible = number("accessible", 4);
  if (!itemClass || !accessible) return std::nullopt;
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
  if (a.itemClass == SecClass::key && (!a.keyClass || !a.keyType)) return std::nullopt;
  return item;
}

/// The item `itemText` wrote; nothing for any other text.
std::optional<StoredItem> parseItem(const Data& text) {
  const std::string_view all(reinterpret_cast<const char*>(text.data()), text.size());
  // Quotes inside JSON strings are escaped, so a quote right after "," or "{" is a member's.
  const size_t at = all.rfind(kValueMember);
  if (at == std::string_view::npos || at == 0 || (all[at - 1] != ',' && all[at - 1] != '{')) return std::nullopt;
  const size_t start = at + kValueMember.size();
  const size_t end = all.find('"', start);
  if (end == std::string_view::npos || all.substr(end) != "\"}") return std::nullopt;
  std::optional<Data> value = unhex(all.substr(start, end - start));
  if (!value) return std::nullopt;
  std::string rest(all.substr(0, all[at - 1] == ',' ? at - 1 : at));
  rest.push_back('}');
  return fromJSON(nlohmann::json::parse(rest, nullptr, false), std::move(*value));
}

/// Item and key files are the owner's alone.
bool writePrivateFile(const fs::path& path, const Data& bytes) { return writeFileAtomically(path, bytes, 0600); }

Data flipLast(Data bytes) {
  bytes.back() ^= 0x01;
  return bytes;
}

/// A whole file, or why it could not be read: `error` is ENOENT when there is none, another
/// errno when reading failed (a full descriptor table, a failing disk, a directory).
struct FileRead {
  std::optional<Data> bytes;
  int error = 0;
};

FileRead readWholeFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {std::nullopt, errno};
  FileRead result;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    result.error = errno;
  } else {
    Data bytes(static_cast<size_t>(std::max<off_t>(info.st_size, 0)) + 1);  // one more: the end shows
    size_t length = 0;
    for (;;) {
      if (length == bytes.size()) bytes.resize(bytes.size() * 2);
      const ssize_t n = ::read(fd, bytes.data() + length, bytes.size() - length);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result.error = errno;
        break;
      }
      if (n == 0) {
        bytes.resize(length);
        result.bytes = std::move(bytes);
        break;
      }
      length += static_cast<size_t>(n);
    }
    if (!result.bytes) wipe(bytes);
  }
  ::close(fd);
  return result;
}

/// The keychain of one process run: the item files of the container, read once, kept in memory
/// and written through on every change. All access holds `mutex`.
class Keychain {
 public:
  static std::shared_ptr<Keychain> shared() {
    return Environment::current().shared<Keychain>([] { return std::make_shared<Keychain>(); });
  }
  Keychain() : directory_(SecKeychainDirectory()), keyFile_(SecKeychainDeviceKeyFile()) {}
  ~Keychain() {
    wipe(deviceKey_);
    for (StoredItem& item : items_) wipe(item.value);
  }

  std::mutex mutex;
  SecKeychainFailures failures;  // guarded by mutex
  const fs::path& directory() const { return directory_; }

  /// Reads the files on first use. errSecIO when a file could not be read (nothing is changed and
  /// the next call tries again); errSecDecode while the device key is lost and items are there.
  OSStatus open() {
    if (opened_) return keyLost_ ? errSecDecode : errSecSuccess;
    std::optional<Data> key;
    if (const OSStatus status = readDeviceKey(key); status != errSecSuccess) return status;
    std::vector<ItemFile> files;
    if (const OSStatus status = readItemFiles(files); status != errSecSuccess) {
      if (key) wipe(*key);
      return status;
    }
    if (!key && !files.empty()) {
      // Items made under a key that is gone cannot be read, but they are not given up either: a
      // fresh key would make every lookup answer "not found" and callers would replace them.
      std::cerr << "Keychain: the device key is missing while " << files.size()
                << " item files are there; the store is damaged and the files are kept.\n";
      for (const ItemFile& file : files) lostFiles_.push_back({file.name, file.itemClass});
      keyLost_ = true;
      opened_ = true;
      return errSecDecode;
    }
    if (!key) key = makeDeviceKey();
    if (!key) return errSecIO;
    deviceKey_ = std::move(*key);
    for (const ItemFile& file : files) decodeItemFile(file);
    opened_ = true;
    return errSecSuccess;
  }

  std::vector<StoredItem>& items() { return items_; }
  std::vector<UnreadableFile>& unreadable() { return unreadable_; }
  bool keyLost() const { return keyLost_; }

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
    Data plaintext = itemText(item);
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

  /// While the key is lost: removes every item file of `itemClass`. Once none is left the next
  /// call starts a fresh store.
  OSStatus removeLostFiles(SecClass itemClass) {
    bool any = false;
    for (auto it = lostFiles_.begin(); it != lostFiles_.end();) {
      if (it->itemClass != itemClass) {
        ++it;
        continue;
      }
      if (!removeFile(it->file)) return errSecIO;
      any = true;
      it = lostFiles_.erase(it);
    }
    if (lostFiles_.empty()) {
      keyLost_ = false;
      opened_ = false;
    }
    return any ? errSecSuccess : errSecItemNotFound;
  }

  /// Breaks the tag of `item`'s file so that it no longer authenticates, and keeps it as unreadable.
  bool damage(const StoredItem& item) {
    std::optional<Data> bytes = readWholeFile(directory_ / item.file).bytes;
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
  /// The device key into `key`, nothing when there is none. A key file of the wrong size was
  /// written whole and is damaged: it is set aside. A read that fails is errSecIO, and nothing is
  /// touched, as the key may read again on the next call.
  OSStatus readDeviceKey(std::optional<Data>& key) {
    FileRead read = readWholeFile(keyFile_);
    if (!read.bytes) {
      if (read.error == ENOENT) return errSecSuccess;
      std::cerr << "Keychain: the device key cannot be read (" << std::strerror(read.error) << ").\n";
      return errSecIO;
    }
    if (read.bytes->size() == kDeviceKeyLength) {
      key = std::move(read.bytes);
      return errSecSuccess;
    }
    wipe(*read.bytes);
    std::cerr << "Keychain: the device key file is damaged; it is kept aside.\n";
    std::error_code ec;
    fs::rename(keyFile_, keyFile_.string() + ".damaged", ec);
    return ec ? errSecIO : errSecSuccess;
  }

  std::optional<Data> makeDeviceKey() {
    std::error_code ec;
    fs::create_directories(keyFile_.parent_path(), ec);
    fs::permissions(keyFile_.parent_path(), fs::perms::owner_all, fs::perm_options::replace, ec);
    Data key(kDeviceKeyLength);
    if (SecRandomCopyBytes(kSecRandomDefault, key.size(), key.data()) != 0 || !writePrivateFile(keyFile_, key)) {
      wipe(key);
      return std::nullopt;
    }
    return key;
  }

  /// An item file read whole whose header names its class and hint.
  struct ItemFile {
    std::string name;
    SecClass itemClass;
    Data bytes;
  };

  /// Every "*.item" file, after removing the temporaries of writes that never reached their
  /// rename. A file that cannot be read is errSecIO; one too short for its header goes aside.
  OSStatus readItemFiles(std::vector<ItemFile>& files) {
    std::error_code ec;
    fs::create_directories(directory_, ec);
    fs::permissions(directory_, fs::perms::owner_all, fs::perm_options::replace, ec);
    std::vector<fs::path> paths;
    fs::directory_iterator entries(directory_, ec);
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
      const fs::path path = entries->path();
      std::error_code removed;
      if (isAtomicWriteLeftover(path)) fs::remove(path, removed);  // a write that never reached its rename
      if (path.extension() == kItemExtension) paths.push_back(path);
    }
    if (ec) {
      std::cerr << "Keychain: the item folder cannot be read (" << ec.message() << ").\n";
      return errSecIO;
    }
    for (const fs::path& path : paths) {
      const std::string name = path.filename().string();
      FileRead read = readWholeFile(path);
      if (!read.bytes) {
        if (read.error == ENOENT) continue;  // removed since the folder was listed
        std::cerr << "Keychain: item file " << name << " cannot be read (" << std::strerror(read.error) << ").\n";
        return errSecIO;
      }
      const Data& bytes = *read.bytes;
      if (bytes.size() < kHeaderLength || !std::equal(kMagic, kMagic + sizeof kMagic, bytes.begin()) ||
          bytes[4] != kVersion || bytes[5] > 1) {
        // Without its class and hint the file cannot be told from any other item: it would stand
        // in the way of every lookup, so it goes aside, once.
        std::cerr << "Keychain: item file " << name << " is not a keychain item; it is set aside as " << name
                  << ".unreadable.\n";
        setAside(name);
        continue;
      }
      files.push_back({name, static_cast<SecClass>(bytes[5]), std::move(*read.bytes)});
    }
    return errSecSuccess;
  }

  void decodeItemFile(const ItemFile& file) {
    const Data& bytes = file.bytes;
    const Data header(bytes.begin(), bytes.begin() + kHeaderLength);
    const Data hint(header.begin() + 6, header.end());
    std::optional<StoredItem> item;
    if (bytes.size() >= kHeaderLength + kIVLength + kTagLength) {
      const Data iv(bytes.begin() + kHeaderLength, bytes.begin() + kHeaderLength + kIVLength);
      const Data sealed(bytes.begin() + kHeaderLength + kIVLength, bytes.end());
      Data aad = header;
      aad.insert(aad.end(), file.name.begin(), file.name.end());
      if (std::optional<Data> plaintext = aesGcmOpen(deviceKey_, iv, aad, sealed)) {
        item = parseItem(*plaintext);
        wipe(*plaintext);
      }
    }
    if (!item || item->attributes.itemClass != file.itemClass) {
      std::cerr << "Keychain: item file " << file.name << " cannot be decrypted; it is kept and ignored.\n";
      unreadable_.push_back({file.name, file.itemClass, hint});
      return;
    }
    item->file = file.name;
    items_.push_back(std::move(*item));
  }

  fs::path directory_;
  fs::path keyFile_;
  Data deviceKey_;
  bool opened_ = false;
  bool keyLost_ = false;  // the device key is gone while `lostFiles_` are there
  std::vector<StoredItem> items_;
  std::vector<UnreadableFile> unreadable_;
  struct LostFile {
    std::string file;
    SecClass itemClass;
  };
  std::vector<LostFile> lostFiles_;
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

/// Whether `query` names nothing but a class: the first run's "delete every key".
bool namesOnlyTheClass(const SecItemAttributes& query) {
  return !query.service && !query.account && !query.label && !query.accessible && !query.applicationTag &&
         !query.applicationLabel && !query.keyClass && !query.keyType && !query.tokenID && !query.valueRef;
}

SecItemAttributes resultFor(StoredItem& item, const SecItemAttributes& query) {
  SecItemAttributes out = item.attributes;
  out.returnData = query.returnData;
  out.returnRef = query.returnRef;
  out.returnAttributes = query.returnAttributes;
  if (item.attributes.itemClass == SecClass::genericPassword) {
    if (query.returnData) out.valueData = item.value;
    return out;
  }
  if (query.returnRef || query.returnData) {
    // Parsed once: signing with a key read back for every call would cost several signatures.
    if (!item.key) item.key = secKeyFromPersistentBytes(item.value, keyAttributesOf(item));
    if (query.returnRef) out.valueRef = item.key;
    if (query.returnData && item.key) out.valueData = SecKeyCopyExternalRepresentation(item.key, nullptr);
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
  if (const OSStatus status = keychain->open(); status != errSecSuccess) return status;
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
  if (const OSStatus status = keychain->open(); status != errSecSuccess) return status;
  std::vector<StoredItem*> found;
  for (StoredItem& item : keychain->items())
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
    for (StoredItem* item : found) {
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
  if (const OSStatus status = keychain->open(); status != errSecSuccess) return status;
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
    updated.key.reset();  // the key carries the item's attributes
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
  if (const OSStatus status = keychain->open(); status != errSecSuccess) {
    // With the device key lost no file can be matched to a query, but a whole class may go.
    if (!keychain->keyLost() || !namesOnlyTheClass(query)) return status;
    if (keychain->failures.refuseWrites) return errSecIO;
    return keychain->removeLostFiles(query.itemClass);
  }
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
      wipe(it->value);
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

bool SecKeyGenerationFailsForTests() {
  if (!Environment::hasCurrent()) return false;  // keys are made without a process state too
  auto keychain = Keychain::shared();
  std::lock_guard lock(keychain->mutex);
  return keychain->failures.keysCannotBeMade;
}

size_t SecKeychainDamageItems(const SecItemAttributes& query) {
  auto keychain = Keychain::shared();
  std::lock_guard lock(keychain->mutex);
  if (keychain->open() != errSecSuccess) return 0;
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

fs::path SecKeychainDeviceKeyFile() {
  return Environment::current().containerPath() / ".device" / "key-encryption-key";
}
