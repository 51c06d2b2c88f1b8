#pragma once

#include "platform/foundation/Data.h"
#include "platform/security/SecBase.h"
#include "platform/security/SecKey.h"

#include <optional>
#include <string>
#include <vector>

enum class SecClass { genericPassword, key };
enum class SecMatchLimit { one, all };

/// The platform's keychain dictionary as a record: the attributes of an item to add, the query
/// that finds items (an absent field matches anything), and each item found.
///
/// Generic passwords are one item per (service, account); keys one per (key class, tag,
/// application label), the label being the SHA-1 of the public key. Items are kept in
/// <container>/Library/Keychain, one file each, encrypted under the device's key.
struct SecItemAttributes {
  SecClass itemClass = SecClass::genericPassword;
  std::optional<std::string> service;
  std::optional<std::string> account;
  std::optional<std::string> label;
  std::optional<SecAttrAccessible> accessible;  // adding without one: whenUnlocked
  // Keys.
  std::optional<Data> applicationTag;
  std::optional<Data> applicationLabel;
  std::optional<SecKeyClass> keyClass;
  std::optional<SecKeyType> keyType;
  std::optional<SecAttrTokenID> tokenID;
  // Values: a password's bytes, or the key itself.
  std::optional<Data> valueData;
  SecKeyRef valueRef;
  // Query only.
  bool returnData = false;
  bool returnRef = false;
  bool returnAttributes = false;
  SecMatchLimit matchLimit = SecMatchLimit::one;
};

/// Every call: errSecIO when the store's files cannot be read now (nothing is replaced; a later
/// call reads again), errSecDecode while the store has lost its device key.
///
/// errSecDuplicateItem when the item is there already, errSecParam for an item without its value
/// (or a key given as data), errSecInteractionNotAllowed while the device is locked (for items
/// that need it unlocked), errSecIO when the store cannot be written. `result` gets the item as a
/// query with the same return flags would.
[[nodiscard]] OSStatus SecItemAdd(const SecItemAttributes& attributes, std::vector<SecItemAttributes>* result);
/// The matching items (one, or all with SecMatchLimit::all), each with the data, key reference and
/// attributes the return flags ask for. errSecItemNotFound when none matches; errSecDecode when
/// none could be read and an unreadable item file may be the one asked for.
[[nodiscard]] OSStatus SecItemCopyMatching(const SecItemAttributes& query, std::vector<SecItemAttributes>* result);
/// Sets `changes`' present service, account, label, accessibility and value on every match.
[[nodiscard]] OSStatus SecItemUpdate(const SecItemAttributes& query, const SecItemAttributes& changes);
/// Deletes every match (a query naming only the class deletes the whole class), and any
/// unreadable item file that may be one of them. errSecItemNotFound when nothing matched. A query
/// naming only the class also removes that class's files of a store that lost its device key.
[[nodiscard]] OSStatus SecItemDelete(const SecItemAttributes& query);
