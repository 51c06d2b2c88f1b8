#pragma once

#include <memory>
#include <string>

/// The identity-verification flows of registration.
/// FIXME: the flows themselves; for now only the face-support flag: written at activation, read
/// by the sign-off set-up.
class Navexv2 {
 public:
  static std::shared_ptr<Navexv2> shared();

  std::string uuidDevice;  // the device's vendor identifier, as text
  std::string supportKey = "Identity-Authenticate-Scanner-Support";

  /// The face-support flag: the user-defaults Boolean under `uuidDevice` + "-" + `supportKey`,
  /// true when the owner's identity document supports face verification; false when never set.
  bool supportsFaceCheck() const;
  /// Writes that flag: true once the identity service found the owner's "PASSPORT" or
  /// "CITIZENCARD" by `number`, false when the lookup fails or for any other `kind`. The lookup
  /// completes on the framework's queue; the flag is safe to write from there.
  void checkSupportAuthFace(const std::string& number, const std::string& kind);
};
