#pragma once

#include "platform/vendor/veriko/MRZ.h"
#include "platform/vendor/veriko/VerikoTypes.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

/// The framework's settings for the next scans. `shared()` lives in the Environment.
class ICAOConfiguration {
 public:
  static std::shared_ptr<ICAOConfiguration> shared();
  void setISPassport(bool isPassport);
  bool isPassport() const;
  void setTypeDocumentOCR(DocumentTypeOCR type);
  DocumentTypeOCR typeDocumentOCR() const;
  void setTittleScanFaceViewController(std::string title);
  std::string tittleScanFaceViewController() const;

 private:
  mutable std::mutex mutex_;
  bool isPassport_ = false;
  DocumentTypeOCR type_ = DocumentTypeOCR::CARD;
  std::string faceTitle_;
};

class VerifyStep {
 public:
  static std::shared_ptr<VerifyStep> shared();
  void setStep1(bool isPerform);
  bool step1() const;

 private:
  mutable std::mutex mutex_;
  bool step1_ = false;
};

/// What the chip reading needs from the machine-readable zone: set by a scan or typed by hand.
class MrzObject {
 public:
  static std::shared_ptr<MrzObject> shared();

  /// Typed by hand: the document number and the dates as "dd-MM-yyyy". Dates that are not such
  /// are kept empty, so the chip refuses the key rather than reading a guess.
  void setData(const std::string& pID, const std::string& pDob, const std::string& pDoe);
  /// A read zone.
  void setRecord(const MRZRecord& record);
  void clear();

  std::optional<std::string> card_no() const;
  std::optional<std::string> passport_no() const;
  std::string documentNumber() const;
  std::string birthDate() const;   // YYMMDD
  std::string expiryDate() const;  // YYMMDD
  /// The access key the chip expects, or nothing while a part is missing.
  std::optional<std::string> accessKey() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> cardNo_;
  std::optional<std::string> passportNo_;
  std::string number_;
  std::string birth_;
  std::string expiry_;
};

/// Interface version.
class VerikoCommons {
 public:
  /// Version 2 is the one this framework speaks: true; any other: UNSUPPORTED_VERSION.
  static void setVersion(int version, VERIKOCompletion<bool> onCompletion);
  static int version();
};
