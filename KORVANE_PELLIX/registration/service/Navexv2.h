#pragma once

#include <memory>
#include <string>

/// The identity-verification flows of registration.
/// FIXME: the flows themselves; for now only the face-support flag the sign-off set-up reads.
class Navexv2 {
 public:
  static std::shared_ptr<Navexv2> shared();

  std::string uuidDevice;  // the device's vendor identifier, as text
  std::string supportKey = "Identity-Authenticate-Scanner-Support";

  /// The face-support flag: the user-defaults Boolean under `uuidDevice` + "-" + `supportKey`,
  /// true when the owner's identity document supports face verification; false when never set.
  bool supportsFaceCheck() const;
};
