/*
 * Turns the framework's enums into text, either as identifiers (printedName and the rawValue
 * overloads) or as sentences for people (errorDescription). The switches have no default, so a
 * compiler that checks enum switches can point out an enumerator without a case. The return after
 * each switch serves values that match no case.
 */
#include "platform/vendor/veriko/VerikoTypes.h"

std::string printedName(VERIKOError error) {
  switch (error) {
// The macro takes the text from the enumerator itself through #c, so the two cannot drift apart:
// NAME(OCR_FAILED) expands to a case that returns "OCR_FAILED". Renaming an enumerator therefore
// also changes the localisation key that the app looks up.
#define NAME(c) \
  case VERIKOError::c: return #c;
    NAME(PASSPORT_NUMBER_NO_EXISTED)
    NAME(IDENTITY_CARD_NUMBER_NO_EXISTED)
    NAME(INSUFFICIENT_IDENTITY_DATA)
    NAME(INVALID_PROCESS_STATUS)
    NAME(AUTHORIZATION_IS_ALREADY_BLOCKED)
    NAME(EMAIL_ALREADY_EXISTS_OR_PHONE_NUMBER_ALREADY_EXISTS)
    NAME(OTP_CODE_IS_EXPIRED)
    NAME(OTP_CODE_IS_INVALID)
    NAME(SCAN_SUCCESS)
    NAME(SCAN_FACE_TIME_OUT)
    NAME(FACE_NETWORK_ERROR)
    NAME(LIVENESS_FAILED)
    NAME(FACE_MATCHING_FAIL)
    NAME(INVALID_DOCUMENT_TYPE)
    NAME(SUBJECT_NOT_FOUND)
    NAME(PROCESS_NOT_FOUND)
    NAME(UNSUPPORTED_VERSION)
    NAME(NETWORK_ERROR)
    NAME(NFC_NOT_AVAILABLE)
    NAME(NFC_TAG_NOT_FOUND)
    NAME(NFC_ACCESS_DENIED)
    NAME(NFC_SESSION_CANCELLED)
    NAME(MRZ_NOT_FOUND)
    NAME(MRZ_CHECK_DIGIT_INVALID)
    NAME(MRZ_DATA_MISSING)
    NAME(INVALID_IMAGE)
    NAME(OCR_FAILED)
#undef NAME
  }
  // Reached only by a value without a NAME line, such as a number cast to VERIKOError or an
  // enumerator added to the header alone.
  return "UNKNOWN";
}

// These sentences are written by hand, unlike the names above, so a new enumerator needs its own
// line here or logs show only the fallback.
std::string errorDescription(VERIKOError error) {
  switch (error) {
    case VERIKOError::PASSPORT_NUMBER_NO_EXISTED: return "No identity holds this passport number.";
    case VERIKOError::IDENTITY_CARD_NUMBER_NO_EXISTED: return "No identity holds this identity card number.";
    case VERIKOError::INSUFFICIENT_IDENTITY_DATA: return "Not enough data to find an identity.";
    case VERIKOError::INVALID_PROCESS_STATUS: return "The verification process can no longer be used.";
    case VERIKOError::AUTHORIZATION_IS_ALREADY_BLOCKED: return "Too many wrong codes: the process is blocked.";
    case VERIKOError::EMAIL_ALREADY_EXISTS_OR_PHONE_NUMBER_ALREADY_EXISTS:
      return "The e-mail address or phone number is already registered.";
    case VERIKOError::OTP_CODE_IS_EXPIRED: return "The one-time code has expired.";
    case VERIKOError::OTP_CODE_IS_INVALID: return "The one-time code is wrong.";
    case VERIKOError::SCAN_SUCCESS: return "Scan succeeded.";
    case VERIKOError::SCAN_FACE_TIME_OUT: return "The face was not held in the frame in time.";
    case VERIKOError::FACE_NETWORK_ERROR: return "The face check could not reach the service.";
    case VERIKOError::LIVENESS_FAILED: return "The liveness check failed.";
    case VERIKOError::FACE_MATCHING_FAIL: return "The face does not match the document.";
    case VERIKOError::INVALID_DOCUMENT_TYPE: return "This is not the expected kind of document.";
    case VERIKOError::SUBJECT_NOT_FOUND: return "Unknown verification subject.";
    case VERIKOError::PROCESS_NOT_FOUND: return "Unknown verification process.";
    case VERIKOError::UNSUPPORTED_VERSION: return "Unsupported interface version.";
    case VERIKOError::NETWORK_ERROR: return "The identity service could not be reached.";
    case VERIKOError::NFC_NOT_AVAILABLE: return "This device cannot read NFC chips.";
    case VERIKOError::NFC_TAG_NOT_FOUND: return "No document chip was found.";
    case VERIKOError::NFC_ACCESS_DENIED: return "The chip refused the access key: check the document number and dates.";
    case VERIKOError::NFC_SESSION_CANCELLED: return "The chip reading was cancelled.";
    case VERIKOError::MRZ_NOT_FOUND: return "No machine-readable zone was found in the picture.";
    case VERIKOError::MRZ_CHECK_DIGIT_INVALID: return "A check digit of the machine-readable zone does not match.";
    case VERIKOError::MRZ_DATA_MISSING: return "The document number or dates are missing.";
    case VERIKOError::INVALID_IMAGE: return "The picture cannot be read.";
    case VERIKOError::OCR_FAILED: return "The document could not be recognised.";
  }
  return "Unknown error.";
}

// The strings repeat the enumerator names by hand, so renaming an enumerator leaves the text as it
// was. createProcessId puts this text in the call record.
std::string rawValue(Purpose purpose) {
  switch (purpose) {
    case Purpose::CREATE: return "CREATE";
    case Purpose::AUTHORIZE: return "AUTHORIZE";
    case Purpose::AMEND: return "AMEND";
    case Purpose::ADJUST: return "ADJUST";
    case Purpose::ENROLL: return "ENROLL";
  }
  // An unmatched value gives an empty string here, where printedName would give "UNKNOWN".
  return "";
}

// A two-way choice: whatever is not MOBILE_AUTHENTICATION reads as EMAIL_AUTHENTICATION. A third
// process type would be given the e-mail name without any warning from the compiler, so extend
// this together with the enum.
std::string rawValue(ProcessType type) {
  return type == ProcessType::MOBILE_AUTHENTICATION ? "MOBILE_AUTHENTICATION" : "EMAIL_AUTHENTICATION";
}

// DocumentData::document_type holds one of these strings, so changing a spelling here affects code
// that reads a recognised document as well as the call record.
std::string rawValue(OCRType type) {
  switch (type) {
    case OCRType::PASSPORT: return "PASSPORT";
    case OCRType::CITIZEN_CARD: return "CITIZEN_CARD";
    case OCRType::CITIZEN_CARD_NON_CHIP: return "CITIZEN_CARD_NON_CHIP";
    case OCRType::IDENTITY_CARD: return "IDENTITY_CARD";
  }
  return "";
}

std::string rawValue(FaceMethod method) {
  switch (method) {
    case FaceMethod::LIVENESS: return "LIVENESS";
    case FaceMethod::KYC: return "KYC";
    case FaceMethod::VERIFY: return "VERIFY";
    case FaceMethod::KYC_NON_CHIP: return "KYC_NON_CHIP";
  }
  return "";
}

// Another two-way choice, with CITIZEN_CARD as the fallback. That is also the default of
// NFCInfo::documentType, so a chip result whose type was not set reads as a citizen card.
std::string rawValue(DocumentType type) { return type == DocumentType::PASSPORT ? "PASSPORT" : "CITIZEN_CARD"; }
