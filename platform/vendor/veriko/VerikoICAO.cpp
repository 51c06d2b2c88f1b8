/*
 * Forwards each identity call to VerikoBackend::run with the call's name, the arguments to record,
 * a completion and a closure that does the work. The closures capture the backend and the
 * arguments by value, because they may run after the caller's references have gone. What is
 * recorded differs from what is sent where a value is secret or bulky: codes and tokens are
 * masked, and photographs appear as sizes. startFaceAuth is the exception, since run only records
 * it and the result comes from a screen presented on the main queue.
 */
#include "platform/vendor/veriko/VerikoICAO.h"

#include "platform/corenfc/NFCTagReaderSession.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/DocumentReader.h"
#include "platform/vendor/veriko/VERIKOFaceAuthViewController.h"
#include "platform/vendor/veriko/VerikoBackend.h"
#include "platform/vendor/veriko/VerikoConfiguration.h"

namespace {

// Codes and tokens never go to the call record in the clear.
const char* masked = "<redacted>";

}  // namespace

void VerikoICAO::getIdentity(const std::string& card, const std::string& passport, const std::string& mobile,
                             const std::string& email, VERIKOCompletion<eIdentitySubjectGetResponse> onCompletion) {
  auto backend = VerikoBackend::shared();
  backend->run<eIdentitySubjectGetResponse>(
      "getIdentity", {card, passport, mobile, email}, std::move(onCompletion),
      [backend, card, passport, mobile, email] { return backend->getIdentity(card, passport, mobile, email); });
}

void VerikoICAO::createSubjectId(const std::string& mobile, const std::string& email,
                                 VERIKOCompletion<SubjectCreate> onCompletion) {
  auto backend = VerikoBackend::shared();
  backend->run<SubjectCreate>("createSubjectId", {mobile, email}, std::move(onCompletion),
                              [backend, mobile, email] { return backend->createSubject(mobile, email); });
}

void VerikoICAO::createProcessId(const SubjectCreate& subject, ProcessType type, Purpose purpose,
                                 const std::string& jwt, const std::string& mobile, const std::string& email,
                                 VERIKOCompletion<ProcessesCreate> onCompletion) {
  auto backend = VerikoBackend::shared();
  // An empty token is recorded as an empty string and any other as the mask, so the record shows
  // whether a token was given without showing the token.
  backend->run<ProcessesCreate>(
      "createProcessId",
      {subject.subject_id, rawValue(type), rawValue(purpose), jwt.empty() ? "" : masked, mobile, email},
      std::move(onCompletion), [backend, subject, type, purpose, jwt, mobile, email] {
        return backend->createProcess(subject, type, purpose, jwt, mobile, email);
      });
}

void VerikoICAO::verifyOtp(const std::string& otp, const SubjectCreate& subject, const ProcessesCreate& process,
                           VERIKOCompletion<PerformVerificationResponse> onCompletion) {
  auto backend = VerikoBackend::shared();
  // Unlike a token, the code is masked even when it is empty. The closure carries the real one.
  backend->run<PerformVerificationResponse>(
      "verifyOtp", {masked, subject.subject_id, process.process_id}, std::move(onCompletion),
      [backend, otp, subject, process] { return backend->verifyOtp(otp, subject, process); });
}

void VerikoICAO::resendOtp(const std::string& jwt, const SubjectCreate& subject, const ProcessesCreate& process,
                           VERIKOCompletion<Response> onCompletion) {
  auto backend = VerikoBackend::shared();
  backend->run<Response>("resendOtp", {jwt.empty() ? "" : masked, subject.subject_id, process.process_id},
                         std::move(onCompletion),
                         [backend, jwt, subject, process] { return backend->resendOtp(jwt, subject, process); });
}

void VerikoICAO::startNfcV2(const SubjectCreate& subject, VERIKOCompletion<NFCInfo> onCompletion) {
  auto backend = VerikoBackend::shared();
  // Availability and key are read now, on the caller's thread, and captured. A scan that changes
  // MrzObject before the closure runs does not alter this reading.
  bool available = NFCTagReaderSession::readingAvailable();
  auto key = MrzObject::shared()->accessKey();
  backend->run<NFCInfo>("startNfcV2", {subject.subject_id}, std::move(onCompletion),
                        [backend, subject, available, key] {
                          // The reader is checked before the key, so a device without NFC reports
                          // NFC_NOT_AVAILABLE even when the key is missing too. Otherwise the key
                          // is passed on as an optional, which is empty while MrzObject lacks a
                          // part.
                          if (!available) return VERIKOResult<NFCInfo>::failure(VERIKOError::NFC_NOT_AVAILABLE);
                          return backend->readChip(subject, key);
                        });
}

void VerikoICAO::getOCRInfo(const std::string& front, const std::string& back, OCRType type,
                            VERIKOCompletion<OcrInfo> onCompletion) {
  auto backend = VerikoBackend::shared();
  // Only the lengths of the Base64 strings are recorded: a front of 200000 characters appears as
  // "200000".
  backend->run<OcrInfo>("getOCRInfo", {std::to_string(front.size()), std::to_string(back.size()), rawValue(type)},
                        std::move(onCompletion), [backend, front, back, type] {
                          // A queued answer wins over recognition, and the photographs are then
                          // not looked at. It is taken when the closure runs, not when getOCRInfo
                          // is called.
                          if (auto queued = backend->takeOCRAnswer()) return VERIKOResult<OcrInfo>::success(*queued);
                          return recogniseDocument(front, back, type);
                        });
}

void VerikoICAO::startFaceAuth(const SubjectCreate& subject, const std::string& documentNo, bool retrieveVideo,
                               VERIKOCompletion<FaceResult> onCompletion) {
  auto backend = VerikoBackend::shared();
  // Recorded like every call; the check itself runs on the framework's own screen.
  backend->run<bool>(
      "startFaceAuth", {subject.subject_id, documentNo, retrieveVideo ? "true" : "false"}, [](VERIKOResult<bool>) {},
      [] { return VERIKOResult<bool>::success(true); });
  // UIKit objects belong to the main queue, hence the hop. The lambda is mutable because the
  // completion is moved out of its capture further down.
  DispatchQueue::main().async([subject, documentNo, onCompletion = std::move(onCompletion)]() mutable {
    std::shared_ptr<UIViewController> top;
    // Follows the chain of presented controllers to its end, because UIKit does not let a
    // controller that is already presenting present another. With a root showing A and A showing
    // B, the screen goes over B.
    if (auto window = UIWindow::keyWindow()) top = rootViewController(*window);
    while (top && top->presentedViewController()) top = top->presentedViewController();
    // The completion has not yet been moved into a screen, so it can still report the failure from
    // here.
    if (!top) return onCompletion(VERIKOResult<FaceResult>::failure(VERIKOError::FACE_NETWORK_ERROR));
    auto screen = UIViewController::make<VERIKOFaceAuthViewController>();
    // The screen receives its data before present, so everything is in place when it appears. From
    // then on it owns the completion and has to call it.
    screen->subject = subject;
    screen->documentNumber = documentNo;
    screen->completion = std::move(onCompletion);
    screen->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
    top->present(screen, /*animated=*/false);
  });
}
