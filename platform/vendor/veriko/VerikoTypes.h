/*
 * Defines the errors, result wrapper, enums and plain data structs that the framework's calls
 * share. A call answers by handing its VERIKOCompletion a VERIKOResult, which holds either the
 * answer struct or a VERIKOError. Some answers feed the next call: a SubjectCreate goes into
 * createProcessId, and the ProcessesCreate that comes back goes with it into verifyOtp or
 * resendOtp. The structs own their strings and refer to each other only by copied ids.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

/// The framework's errors. The printed name is the case's own name (the app uses it as a
/// localisation key); the description is for logs.
enum class VERIKOError {
  // A new case also needs a NAME line in printedName and a sentence in errorDescription, or its
  // texts fall back to "UNKNOWN" and "Unknown error."
  PASSPORT_NUMBER_NO_EXISTED,
  IDENTITY_CARD_NUMBER_NO_EXISTED,
  INSUFFICIENT_IDENTITY_DATA,
  INVALID_PROCESS_STATUS,
  AUTHORIZATION_IS_ALREADY_BLOCKED,
  EMAIL_ALREADY_EXISTS_OR_PHONE_NUMBER_ALREADY_EXISTS,
  OTP_CODE_IS_EXPIRED,
  OTP_CODE_IS_INVALID,
  // Despite its name, this is an ordinary case of the error enum: a VERIKOResult built from it
  // with failure has isSuccess() false.
  SCAN_SUCCESS,
  SCAN_FACE_TIME_OUT,
  FACE_NETWORK_ERROR,
  LIVENESS_FAILED,
  FACE_MATCHING_FAIL,
  INVALID_DOCUMENT_TYPE,
  // The framework's own further cases.
  SUBJECT_NOT_FOUND,
  PROCESS_NOT_FOUND,
  UNSUPPORTED_VERSION,
  NETWORK_ERROR,
  NFC_NOT_AVAILABLE,
  NFC_TAG_NOT_FOUND,
  NFC_ACCESS_DENIED,
  NFC_SESSION_CANCELLED,
  MRZ_NOT_FOUND,
  MRZ_CHECK_DIGIT_INVALID,
  MRZ_DATA_MISSING,
  INVALID_IMAGE,
  OCR_FAILED,
};

/// "PASSPORT_NUMBER_NO_EXISTED" ...
std::string printedName(VERIKOError error);
/// A sentence for logs and toasts.
std::string errorDescription(VERIKOError error);

/// Success with a T, or a framework error.
template <class T>
class VERIKOResult {
 public:
  // The constructors are private, so outside code has to come through these two factories and
  // state which outcome it means. For VERIKOResult<bool>, success(false) is still a success that
  // carries the value false.
  static VERIKOResult success(T value) { return VERIKOResult(std::move(value)); }
  static VERIKOResult failure(VERIKOError error) { return VERIKOResult(error); }
  bool isSuccess() const { return std::holds_alternative<T>(value_); }
  // Check isSuccess first: std::get throws std::bad_variant_access when the other alternative is
  // held. The returned reference lives no longer than this result.
  const T& value() const { return std::get<T>(value_); }
  VERIKOError error() const { return std::get<VERIKOError>(value_); }

 private:
  explicit VERIKOResult(T value) : value_(std::move(value)) {}
  explicit VERIKOResult(VERIKOError error) : value_(error) {}
  // Holds exactly one of the two. T cannot be VERIKOError itself, because the constructors would
  // then clash and lookup by type would be ambiguous.
  std::variant<T, VERIKOError> value_;
};

template <class T>
using VERIKOCompletion = std::function<void(VERIKOResult<T>)>;

enum class Purpose { CREATE, AUTHORIZE, AMEND, ADJUST, ENROLL };
enum class ProcessType { MOBILE_AUTHENTICATION, EMAIL_AUTHENTICATION };
enum class OCRType { PASSPORT, CITIZEN_CARD, CITIZEN_CARD_NON_CHIP, IDENTITY_CARD };
enum class FaceMethod { LIVENESS, KYC, VERIFY, KYC_NON_CHIP };
enum class DocumentType { CITIZEN_CARD, PASSPORT };
enum class DocumentTypeOCR { CARD, PASSPORT };

std::string rawValue(Purpose purpose);
std::string rawValue(ProcessType type);
std::string rawValue(OCRType type);
std::string rawValue(FaceMethod method);
std::string rawValue(DocumentType type);

struct SubjectCreate {
  std::string subject_id;
  SubjectCreate() = default;
  // Explicit, so that a plain string such as a phone number is not silently accepted where a
  // subject is expected.
  explicit SubjectCreate(std::string subjectID) : subject_id(std::move(subjectID)) {}
};

/// Opaque to the app.
struct ProcessesCreate {
  std::string process_id;
  std::string subject_id;
  ProcessType type = ProcessType::MOBILE_AUTHENTICATION;
  Purpose purpose = Purpose::CREATE;
};

// The wrappers from here on only add nesting. The token is found at
// perform_result.final_result.claim_sources.JWT in a PerformVerificationResponse, and at
// verification_result.final_result.claim_sources.JWT in a FaceResult.
struct ClaimSources {
  std::string JWT;
};
struct FinalResult {
  ClaimSources claim_sources;
};
struct PerformResult {
  FinalResult final_result;
};
struct PerformVerificationResponse {
  PerformResult perform_result;
};

/// The answer to a resend; only logged.
struct Response {
  std::string status;
  std::string message;
  std::string description() const { return "Response(status: " + status + ", message: " + message + ")"; }
};

struct PersonalInfomation {
  std::string subject_id;
  std::string mobile;
  std::string email;
  std::string personal_number;
};
struct eIdentitySubjectGetResponse {
  PersonalInfomation personal_informations;
};

struct NFCInfo {
  std::string mrz;
  std::string dob;  // "dd/MM/yyyy"
  std::string doe;
  std::string doi;
  std::string documentNumber;
  std::string full_name;
  std::string gender;
  std::string nationality;
  std::string personal_number;
  std::string personal_identification;
  std::string placeOfBirth;
  std::string place_of_origin;
  std::string place_of_residence;
  std::string ethnic;
  std::string religion;
  std::string ex_value;
  std::string fullname_of_spouse;
  std::string faceImageBase64;
  // Optional, unlike the strings around it, so an absent value can be told from an empty one.
  std::optional<std::string> parent_names;
  std::vector<uint8_t> faceImage;  // JPEG bytes
  DocumentType documentType = DocumentType::CITIZEN_CARD;
};

struct DocumentData {
  std::string full_name;
  std::string birth_date;  // "dd/MM/yyyy"
  std::string gender;
  std::string document_type;  // OCRType raw value
  std::string document_number;
  std::string passport_number;
  std::string place_of_origin;
  std::string place_of_residence;
  std::string ethnicity;
  std::string religion;
  std::string portrait_image;  // Base64 JPEG
};
struct OcrInfo {
  DocumentData document_data;
};

struct VerificationResult {
  FinalResult final_result;
};
struct FaceResult {
  std::vector<std::string> faceImageList;  // Base64 JPEGs
  VerificationResult verification_result;
};
