#pragma once

#include <memory>
#include <optional>
#include <string>

/// The owner's six-digit app PIN: one keychain generic password (service: the bundle identifier,
/// account "pinCode"), readable only while the device is unlocked and only on this device, holding
/// the UTF-8 digits. Main thread.
class AppPinStore {
 public:
  static std::shared_ptr<AppPinStore> shared();

  /// The PIN in force, or nothing. A PIN an earlier installation left in user defaults under
  /// "pinCode" moves into the keychain first and leaves user defaults only once that write held;
  /// while the keychain refuses it, that PIN stays the one in force. A keychain that cannot be
  /// read now (locked device, failing store) gives nothing, logged, and loses nothing.
  std::optional<std::string> currentPin();
  /// Replaces the stored PIN (and any legacy one); false when the keychain refused, and the
  /// previous PIN stays in force.
  [[nodiscard]] bool setPin(const std::string& pin);
  /// Deletes the PIN, a legacy one included; nothing when there is none.
  void removePin();
};
