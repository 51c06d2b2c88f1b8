#pragma once

#include <cstddef>
#include <filesystem>

struct SecItemAttributes;

/// Failures a test can make the current environment's keychain show. They last until changed or
/// until the process restarts.
struct SecKeychainFailures {
  bool refuseWrites = false;      // adding, updating and deleting give errSecIO and change nothing
  bool deviceLocked = false;      // items that need the device unlocked give errSecInteractionNotAllowed
  bool keysCannotBeMade = false;  // SecKeyCreateRandomKey fails (errSecAllocate), as with no randomness
};

void SecKeychainSetFailures(const SecKeychainFailures& failures);
/// Where the item files are (one "*.item" file per item), for tests that damage one.
std::filesystem::path SecKeychainDirectory();
/// The device key-encryption key's file, for tests that take it away or damage it.
std::filesystem::path SecKeychainDeviceKeyFile();
/// Damages the files of the items `query` matches, as a failing disk would: from now on they
/// read as errSecDecode and only deleting (or adding again) clears them. The number damaged.
size_t SecKeychainDamageItems(const SecItemAttributes& query);
