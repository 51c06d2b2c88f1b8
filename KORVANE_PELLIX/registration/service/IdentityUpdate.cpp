#include "KORVANE_PELLIX/registration/service/IdentityUpdate.h"

#include "platform/foundation/Environment.h"

std::shared_ptr<IdentityUpdate> IdentityUpdate::shared() {
  return Environment::current().shared<IdentityUpdate>([] { return std::make_shared<IdentityUpdate>(); });
}

std::optional<SubjectCreate> IdentityUpdate::subjectCreate() const {
  std::lock_guard lock(mutex_);
  return subjectCreate_;
}

void IdentityUpdate::setSubjectCreate(std::optional<SubjectCreate> subject) {
  std::lock_guard lock(mutex_);
  subjectCreate_ = std::move(subject);
}

bool IdentityUpdate::isExistPhone() const {
  std::lock_guard lock(mutex_);
  return isExistPhone_;
}

void IdentityUpdate::setIsExistPhone(bool exists) {
  std::lock_guard lock(mutex_);
  isExistPhone_ = exists;
}

bool IdentityUpdate::isExistEmail() const {
  std::lock_guard lock(mutex_);
  return isExistEmail_;
}

void IdentityUpdate::setIsExistEmail(bool exists) {
  std::lock_guard lock(mutex_);
  isExistEmail_ = exists;
}

std::optional<std::string> IdentityUpdate::jwt() const {
  std::lock_guard lock(mutex_);
  return jwt_;
}

void IdentityUpdate::setJwt(std::optional<std::string> jwt) {
  std::lock_guard lock(mutex_);
  jwt_ = std::move(jwt);
}

void IdentityUpdate::reset() {
  std::lock_guard lock(mutex_);
  subjectCreate_.reset();
  isExistPhone_ = false;
  isExistEmail_ = false;
  jwt_.reset();
}
