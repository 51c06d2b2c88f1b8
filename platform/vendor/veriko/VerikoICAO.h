#pragma once

#include "platform/vendor/veriko/VerikoTypes.h"

#include <string>

/// The framework's identity calls. Each completes exactly once, on the framework's worker queue
/// (on main in test mode, `VerikoBackend::setCompletionsOnMain`).
class VerikoICAO {
 public:
  static void getIdentity(const std::string& WithCard_no, const std::string& WithPassport_no,
                          const std::string& WithMobile, const std::string& WithEmail,
                          VERIKOCompletion<eIdentitySubjectGetResponse> onCompletion);
  static void createSubjectId(const std::string& WithMobile, const std::string& WithEmail,
                              VERIKOCompletion<SubjectCreate> onCompletion);
  /// Opens a verification process and sends its code to the phone or the address.
  static void createProcessId(const SubjectCreate& subjectObj, ProcessType processType, Purpose purpose,
                              const std::string& WithJWT, const std::string& WithMobile, const std::string& WithEmail,
                              VERIKOCompletion<ProcessesCreate> onCompletion);
  static void verifyOtp(const std::string& otp, const SubjectCreate& subjectObj, const ProcessesCreate& processObj,
                        VERIKOCompletion<PerformVerificationResponse> onCompletion);
  static void resendOtp(const std::string& WithJWT, const SubjectCreate& subjectObj, const ProcessesCreate& processObj,
                        VERIKOCompletion<Response> onCompletion);
  /// Reads the chip of the document on the reader with the access key of `MrzObject::shared()`.
  static void startNfcV2(const SubjectCreate& WithSubjectObj, VERIKOCompletion<NFCInfo> onCompletion);
  /// Recognises a document from its photographs (Base64 JPEGs; `WithBack` is "" for passports).
  static void getOCRInfo(const std::string& WithFront, const std::string& WithBack, OCRType WithType,
                         VERIKOCompletion<OcrInfo> onCompletion);
  /// The face check of a known owner against the document number, on the framework's own screen
  /// presented over the key window's top screen; completes on main once that screen has closed.
  /// Without a window to show it in, it fails with FACE_NETWORK_ERROR.
  static void startFaceAuth(const SubjectCreate& WithSubjectObj, const std::string& document_no, bool retrieveVideo,
                            VERIKOCompletion<FaceResult> onCompletion);
};
