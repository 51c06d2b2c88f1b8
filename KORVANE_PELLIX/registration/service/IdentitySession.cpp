/*
 * Holds the state and steps that verification sessions have in common: locked fields, the e-mail
 * code, error messages with an attempt counter, the chip read and the face check. Sending an
 * e-mail code needs the subject and token left by earlier steps. Framework callbacks hold the
 * session weakly, store a successful result under the lock and then answer the completion. A
 * derived session decides where the e-mail address is kept and when the shared fields are cleared.
 */
#include "KORVANE_PELLIX/registration/service/IdentitySession.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "KORVANE_PELLIX/registration/service/IdentityErrorPresentation.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/VerikoICAO.h"

// These accessors copy or replace one field whole. Two calls in a row are two separate locks, so
// changes that belong together go through fields_.update instead.
std::optional<SubjectCreate> IdentitySession::subjectCreate() const { return fields_.read(subjectCreate_); }
void IdentitySession::setSubjectCreate(std::optional<SubjectCreate> subject) {
  fields_.write(subjectCreate_, std::move(subject));
}
std::optional<ProcessesCreate> IdentitySession::phoneProcess() const { return fields_.read(phoneProcess_); }
void IdentitySession::setPhoneProcess(std::optional<ProcessesCreate> process) {
  fields_.write(phoneProcess_, std::move(process));
}
std::optional<ProcessesCreate> IdentitySession::emailProcess() const { return fields_.read(emailProcess_); }
void IdentitySession::setEmailProcess(std::optional<ProcessesCreate> process) {
  fields_.write(emailProcess_, std::move(process));
}
std::optional<PerformVerificationResponse> IdentitySession::phonePerform() const { return fields_.read(phonePerform_); }
void IdentitySession::setPhonePerform(std::optional<PerformVerificationResponse> answer) {
  fields_.write(phonePerform_, std::move(answer));
}
std::optional<PerformVerificationResponse> IdentitySession::emailPerform() const { return fields_.read(emailPerform_); }
void IdentitySession::setEmailPerform(std::optional<PerformVerificationResponse> answer) {
  fields_.write(emailPerform_, std::move(answer));
}
std::optional<std::string> IdentitySession::jwt() const { return fields_.read(jwt_); }
void IdentitySession::setJwt(std::optional<std::string> jwt) { fields_.write(jwt_, std::move(jwt)); }
bool IdentitySession::isExistPhone() const { return fields_.read(isExistPhone_); }
void IdentitySession::setIsExistPhone(bool exists) { fields_.write(isExistPhone_, exists); }
std::optional<NFCInfo> IdentitySession::nfcInfo() const { return fields_.read(nfcInfo_); }
void IdentitySession::setNfcInfo(std::optional<NFCInfo> info) { fields_.write(nfcInfo_, std::move(info)); }
int IdentitySession::remainingCounter() const { return fields_.read(remainingCounter_); }
void IdentitySession::setRemainingCounter(int counter) { fields_.write(remainingCounter_, counter); }

void IdentitySession::sendEmailOTP(const std::string& email, Purpose purpose, Completion<bool> completion) {
  auto subject = subjectCreate();
  auto token = jwt();
  // Checked before any request goes out; a session whose phone code has not yet been accepted has
  // no token from that step.
  if (!subject || !token) return completion.abandon("no subject or no token: no e-mail code");
  auto held = holdCompletion(std::move(completion));
  // The reason text is captured by value because gone_ cannot be read once the session has been
  // destroyed.
  VerikoICAO::createProcessId(*subject, ProcessType::EMAIL_AUTHENTICATION, purpose, *token, "", email,
                              [weak = weakSelf(this), email, held, gone = gone_](VERIKOResult<ProcessesCreate> result) {
                                auto self = weak.lock();
                                if (!self) return held->abandon(gone);
                                if (!result.isSuccess()) {
                                  log(self->source_ + "sendEmailOTP " + printedName(result.error()), LogLevel::error);
                                  self->showError(result.error(), /*isPhone=*/false);
                                  return (*held)(false);
                                }
                                // The address is kept only after the process has opened, so a
                                // failed request leaves the previous one in place.
                                // keepEmailUnderLock runs with the lock held, and an override must
                                // not call the locking accessors.
                                self->fields_.update([&] {
                                  self->emailProcess_ = result.value();
                                  self->keepEmailUnderLock(email);
                                });
                                (*held)(true);
                              });
}

void IdentitySession::showError(VERIKOError error, bool isPhone, std::function<void()> completion) {
  presentIdentityError(
      error, isPhone,
      [weak = weakSelf(this)] {
        auto self = weak.lock();
        return self ? self->invalidOtpMessage() : std::string();
      },
      std::move(completion));
}

std::string IdentitySession::invalidOtpMessage() {
  int counter = 0;
  // No floor would show a negative number of attempts after a long run of wrong codes.
  fields_.update([&] {
    // A counter of 3 becomes 2 and the message shows 2; a counter of 0 stays 0. Lowering and
    // reading happen under one lock, so the number shown is the one this call produced.
    if (remainingCounter_ > 0) --remainingCounter_;
    counter = remainingCounter_;
  });
  return invalidOtpText(counter);
}

void IdentitySession::readChip(const SubjectCreate& subject, Completion<std::optional<NFCInfo>> completion) {
  // The completion is shared so that it outlives this call and is still there when the chip read
  // ends.
  auto held = holdCompletion(std::move(completion));
  VerikoICAO::startNfcV2(subject, [weak = weakSelf(this), held, gone = gone_](VERIKOResult<NFCInfo> result) {
    auto self = weak.lock();
    if (!self) return held->abandon(gone);
    // Set back whatever the outcome: left false after a good read, a retry on the chip screen
    // would stay locked for the rest of the process.
    DispatchQueue::main().async([] { Navexv2::shared()->setIsAvailabelNFC(true); });
    // A failed read answers with no value instead of abandoning, so the caller learns that the
    // read is over. The message is queued separately on main.
    if (!result.isSuccess()) {
      log(self->source_ + "scanNFC scannfc failed with error:" + printedName(result.error()), LogLevel::error);
      self->showError(result.error(), /*isPhone=*/true);
      return (*held)(std::nullopt);
    }
    // Stored before answering, so a caller that turns to nfcInfo() in its completion finds the new
    // data.
    self->setNfcInfo(result.value());
    (*held)(result.value());
  });
}

void IdentitySession::presentFaceCheck(std::string token) {
  // The subject and the top screen are both required, and without either one the method returns
  // before a controller is made.
  auto subject = subjectCreate();
  if (!subject) return;
  auto top = identityTopScreen();
  if (!top) return;
  auto face = UIViewController::make<VEXAFaceMatchController>();
  // Subject, method and token are set before present, so that the controller has them when its
  // view appears.
  face->subjectCreate = subject;
  face->methodType = FaceMethod::KYC;
  face->jwt = std::move(token);
  face->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  face->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
  top->present(face, /*animated=*/false);
}

// Takes no lock, so the caller must hold it, as IdentityCreate::reset does; calling the setters
// here would lock twice. remainingCounter_ is left out, so attempts already used still count after
// a reset.
void IdentitySession::clearSharedFields() {
  subjectCreate_.reset();
  phoneProcess_.reset();
  emailProcess_.reset();
  phonePerform_.reset();
  emailPerform_.reset();
  jwt_.reset();
  isExistPhone_ = false;
  nfcInfo_.reset();
}
