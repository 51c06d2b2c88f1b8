#pragma once

#include "platform/localauthentication/LAContext.h"

#include <memory>

/// The process-wide local-authentication context, made on first use.
class LocalAuth {
 public:
  static std::shared_ptr<LocalAuth> shared();

  /// Whether device-owner authentication with biometrics can be evaluated now; the reason why
  /// not is ignored, as every caller does.
  bool canEvaluateBiometrics() const;

  std::shared_ptr<LAContext> laContext;
};
