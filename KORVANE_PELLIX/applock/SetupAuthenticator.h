#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

/// The per-device flags in user defaults, each under the vendor identifier, "-" and its name. The
/// one in use is "requireAuth": whether a protected operation needs an authenticated sign-off
/// (biometrics or face check) rather than a confirmation tap. Any thread.
class SetupAuthenticator {
 public:
  static constexpr char requireAuth[] = "requireAuth";

  static std::shared_ptr<SetupAuthenticator> shared();

  /// The flag's value; false when it was never written, and without a vendor identifier.
  bool getDeviceFlag(std::string_view key) const;
  /// Stores the flag. Without a vendor identifier no key can be made: logged at ERROR, skipped.
  void setDeviceFlag(std::string_view key, bool value);

 private:
  static std::optional<std::string> flagKey(std::string_view key);
};
