#include "KORVANE_PELLIX/registration/service/IdentityCreate.h"

#include "platform/foundation/Environment.h"

std::shared_ptr<IdentityCreate> IdentityCreate::shared() {
  return Environment::current().shared<IdentityCreate>([] { return std::make_shared<IdentityCreate>(); });
}

std::optional<std::string> IdentityCreate::jwt() const {
  std::lock_guard lock(mutex_);
  return jwt_;
}

void IdentityCreate::setJwt(std::optional<std::string> jwt) {
  std::lock_guard lock(mutex_);
  jwt_ = std::move(jwt);
}

void IdentityCreate::reset() {
  std::lock_guard lock(mutex_);
  jwt_.reset();
}
