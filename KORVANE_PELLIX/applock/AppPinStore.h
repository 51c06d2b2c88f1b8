#pragma once

#include <memory>
#include <optional>
#include <string>

/// The owner's six-digit app PIN: one keychain generic password, account "pinCode", readable only
/// while the device is unlocked and only on this device. Main thread.
class AppPinStore {
 public:
  static std::shared_ptr<AppPinStore> shared();

  /// The stored PIN, or nothing. A PIN an earlier installation left in user defaults under
  /// "pinCode" moves into the keychain first (and leaves user defaults once that write held).
  std::optional<std::string> currentPin();
  /// Replaces the stored PIN; false when the keychain refused, and the previous PIN stays.
  [[nodiscard]] bool setPin(const std::string& pin);
  /// Deletes the PIN; nothing when there is none.
  void removePin();
};
