/*
 * Shares one authentication context per Environment and asks it whether biometrics can be used.
 */
#include "KORVANE_PELLIX/core/LocalAuth.h"

#include "platform/foundation/Environment.h"

std::shared_ptr<LocalAuth> LocalAuth::shared() {
  return Environment::current().shared<LocalAuth>([] {
    auto auth = std::make_shared<LocalAuth>();
    auth->laContext = LAContext::make();
    return auth;
  });
}

bool LocalAuth::canEvaluateBiometrics() const {
  std::optional<NSError> ignored;
  // Without a context the answer is simply false; the error is required by the call and dropped.
  return laContext && laContext->canEvaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, &ignored);
}
