/*
 * Holds the scan settings, a step flag and the chip key data in objects shared through
 * Environment. Each object guards its fields with its own mutex, so a single getter or setter is
 * atomic but a pair of calls is not. Key data enters MrzObject through setData or setRecord, and
 * accessKey combines it under one lock. The mutexes are not recursive, so a method that holds one
 * must read the fields directly and not through the getters. VerikoCommons keeps its version in
 * VerikoBackend instead.
 */
#include "platform/vendor/veriko/VerikoConfiguration.h"

#include "platform/foundation/Environment.h"
#include "platform/vendor/veriko/VerikoBackend.h"

std::shared_ptr<ICAOConfiguration> ICAOConfiguration::shared() {
  return Environment::current().shared<ICAOConfiguration>([] { return std::make_shared<ICAOConfiguration>(); });
}

void ICAOConfiguration::setISPassport(bool isPassport) {
  std::lock_guard lock(mutex_);
  isPassport_ = isPassport;
}
bool ICAOConfiguration::isPassport() const {
  std::lock_guard lock(mutex_);
  return isPassport_;
}
void ICAOConfiguration::setTypeDocumentOCR(DocumentTypeOCR type) {
  std::lock_guard lock(mutex_);
  type_ = type;
}
DocumentTypeOCR ICAOConfiguration::typeDocumentOCR() const {
  std::lock_guard lock(mutex_);
  return type_;
}
void ICAOConfiguration::setTittleScanFaceViewController(std::string title) {
  std::lock_guard lock(mutex_);
  faceTitle_ = std::move(title);
}
std::string ICAOConfiguration::tittleScanFaceViewController() const {
  std::lock_guard lock(mutex_);
  return faceTitle_;
}

std::shared_ptr<VerifyStep> VerifyStep::shared() {
  return Environment::current().shared<VerifyStep>([] { return std::make_shared<VerifyStep>(); });
}
void VerifyStep::setStep1(bool isPerform) {
  std::lock_guard lock(mutex_);
  step1_ = isPerform;
}
bool VerifyStep::step1() const {
  std::lock_guard lock(mutex_);
  return step1_;
}

std::shared_ptr<MrzObject> MrzObject::shared() {
  return Environment::current().shared<MrzObject>([] { return std::make_shared<MrzObject>(); });
}

void MrzObject::setData(const std::string& pID, const std::string& pDob, const std::string& pDoe) {
  std::lock_guard lock(mutex_);
  number_ = pID;
  // Each date is converted on its own: 31-12-1990 is kept as 901231, while one that cannot be
  // converted becomes an empty string, which accessKey later rejects by its length.
  birth_ = yymmddFromDisplayDate(pDob).value_or("");
  expiry_ = yymmddFromDisplayDate(pDoe).value_or("");
}

void MrzObject::setRecord(const MRZRecord& record) {
  std::lock_guard lock(mutex_);
  number_ = record.documentNumber;
  birth_ = record.birthDate;
  expiry_ = record.expiryDate;
  // Storing one number resets the other, so a card scanned after a passport does not leave the old
  // passport number behind.
  if (record.format == MRZFormat::TD3) {
    passportNo_ = record.documentNumber;
    cardNo_.reset();
  } else {
    cardNo_ = record.cardNumber;
    passportNo_.reset();
  }
}

void MrzObject::clear() {
  std::lock_guard lock(mutex_);
  cardNo_.reset();
  passportNo_.reset();
  number_.clear();
  birth_.clear();
  expiry_.clear();
}

std::optional<std::string> MrzObject::card_no() const {
  std::lock_guard lock(mutex_);
  return cardNo_;
}
std::optional<std::string> MrzObject::passport_no() const {
  std::lock_guard lock(mutex_);
  return passportNo_;
}
std::string MrzObject::documentNumber() const {
  std::lock_guard lock(mutex_);
  return number_;
}
std::string MrzObject::birthDate() const {
  std::lock_guard lock(mutex_);
  return birth_;
}
std::string MrzObject::expiryDate() const {
  std::lock_guard lock(mutex_);
  return expiry_;
}

std::optional<std::string> MrzObject::accessKey() const {
  std::lock_guard lock(mutex_);
  // A key needs a number of 1 to 9 characters and two dates of six. A 12-character number passed
  // to setData therefore gives no key.
  if (number_.empty() || number_.size() > 9 || birth_.size() != 6 || expiry_.size() != 6) return std::nullopt;
  return chipAccessKey(number_, birth_, expiry_);
}

void VerikoCommons::setVersion(int version, VERIKOCompletion<bool> onCompletion) {
  auto backend = VerikoBackend::shared();
  // The check sits inside the work handed to run, so a refused version is reported through
  // onCompletion and the backend keeps the version it had.
  backend->run<bool>("setVersion", {std::to_string(version)}, std::move(onCompletion), [backend, version] {
    if (version != 2) return VERIKOResult<bool>::failure(VERIKOError::UNSUPPORTED_VERSION);
    backend->setVersion(version);
    return VERIKOResult<bool>::success(true);
  });
}

int VerikoCommons::version() { return VerikoBackend::shared()->version(); }
