/*
 * Carries a known person's session through the identity framework. A subject and a token must be
 * in place before a phone process can be opened, and that process must be open before its code can
 * be checked. An accepted code writes back the answer, a fresh token and the number or address it
 * proved, then passes the contact on to the flow's record in Navexv2. The callbacks hold the
 * session weakly, so when it has gone they let the completion go with a reason instead of
 * answering.
 */
#include "KORVANE_PELLIX/registration/service/IdentityUpdate.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/registration/service/IdentityErrorPresentation.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/registration/service/PhoneToMsisdn.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/vendor/veriko/VerikoICAO.h"

namespace {

// The trailing space separates the path from the method name that the log lines append.
constexpr char kSource[] = "KORVANE_PELLIX/registration/service/IdentityUpdate ";
constexpr char kGone[] = "the update session has gone";

/// The code-sent toast on the top screen, when there is one, then true; on main.
void codeSentOnMain(const std::shared_ptr<Completion<bool>>& held) {
  // onMain gives back a callable, and the () at the end is what starts it; without it there would
  // be neither toast nor answer.
  onMain([held] {
    // Only the toast depends on a screen: with none on top, the completion still gets true.
    if (auto top = identityTopScreen()) showOTPSent(*top);
    (*held)(true);
  })();
}

}  // namespace

IdentityUpdate::IdentityUpdate() : IdentitySession(kSource, kGone) {}

std::shared_ptr<IdentityUpdate> IdentityUpdate::shared() {
  // Owned through a shared pointer because the callbacks take weakSelf(this), which has nothing to
  // point to unless a shared_ptr owns the session.
  return Environment::current().shared<IdentityUpdate>([] { return std::make_shared<IdentityUpdate>(); });
}

bool IdentityUpdate::isExistEmail() const { return fields_.read(isExistEmail_); }
void IdentityUpdate::setIsExistEmail(bool exists) { fields_.write(isExistEmail_, exists); }
std::optional<Purpose> IdentityUpdate::phonePurpose() const { return fields_.read(phonePurpose_); }
void IdentityUpdate::setPhonePurpose(std::optional<Purpose> purpose) { fields_.write(phonePurpose_, purpose); }
std::optional<std::string> IdentityUpdate::newPhone() const { return fields_.read(newPhone_); }
void IdentityUpdate::setNewPhone(std::optional<std::string> phone) { fields_.write(newPhone_, std::move(phone)); }
std::optional<std::string> IdentityUpdate::newEmail() const { return fields_.read(newEmail_); }
void IdentityUpdate::setNewEmail(std::optional<std::string> email) { fields_.write(newEmail_, std::move(email)); }
bool IdentityUpdate::rsspCCCDIsExist() const { return fields_.read(rsspCCCDIsExist_); }
void IdentityUpdate::setRsspCCCDIsExist(bool exists) { fields_.write(rsspCCCDIsExist_, exists); }

void IdentityUpdate::startPhoneVerification(const std::string& phone, Purpose purpose, Completion<bool> completion) {
  auto subject = subjectCreate();
  auto token = jwt();
  // Checked while the completion is still in hand, so it can be let go with a reason before
  // anything is sent.
  if (!subject || !token) return completion.abandon("no subject or no face token: no phone process");
  auto held = holdCompletion(std::move(completion));
  VerikoICAO::createProcessId(*subject, ProcessType::MOBILE_AUTHENTICATION, purpose, *token, phone, "",
                              [weak = weakSelf(this), phone, purpose, held](VERIKOResult<ProcessesCreate> result) {
                                auto self = weak.lock();
                                // The locked pointer lives to the end of the callback, so the
                                // session cannot go away between the field writes and the answer.
                                if (!self) return held->abandon(kGone);
                                if (!result.isSuccess()) {
                                  log(std::string(kSource) + "startPhoneVerification " + printedName(result.error()),
                                      LogLevel::error);
                                  self->showError(result.error(), /*isPhone=*/true);
                                  return (*held)(false);
                                }
                                // Number, process and purpose change under one lock, so no reader
                                // meets the new process half recorded. resendPhoneOtp later
                                // reopens with this same number and purpose. The completion runs
                                // after the lock is released and may therefore call the accessors.
                                self->fields_.update([&] {
                                  self->newPhone_ = phone;
                                  self->phoneProcess_ = result.value();
                                  self->phonePurpose_ = purpose;
                                });
                                (*held)(true);
                              });
}

void IdentityUpdate::resendPhoneOtp(Completion<bool> completion) {
  auto token = jwt();
  auto subject = subjectCreate();
  auto process = phoneProcess();
  if (!token || !subject || !process) return completion.abandon("no token, subject or process: nothing to resend");
  auto held = holdCompletion(std::move(completion));
  VerikoICAO::resendOtp(*token, *subject, *process, [weak = weakSelf(this), held](VERIKOResult<Response> result) {
    if (result.isSuccess()) return codeSentOnMain(held);
    const VERIKOError error = result.error();
    log(std::string(kSource) + "resendPhoneOtp " + printedName(error), LogLevel::error);
    // The weak pointer is taken along and locked again on main, since the session may go away
    // while this block waits in the queue.
    onMain([weak, held, error] {
      auto self = weak.lock();
      if (!self) return held->abandon(kGone);
      // These two errors mean that asking the same process again is pointless.
      // INVALID_PROCESS_STATUS, for example, skips this branch and reaches the reopening below,
      // while any other error is toasted and ends here with false.
      if (error != VERIKOError::INVALID_PROCESS_STATUS && error != VERIKOError::AUTHORIZATION_IS_ALREADY_BLOCKED) {
        toastIdentityErrorDescription(error);
        return (*held)(false);
      }
      // The process can no longer send: opened again for the same number and purpose.
      auto phone = self->newPhone();
      if (!phone) return (*held)(false);
      auto purpose = self->phonePurpose();
      if (!purpose) return held->abandon("no purpose to open the phone process again with");
      // Reopening replaces phoneProcess, so the next verifi checks its code against the new
      // process. A failure has already been shown by startPhoneVerification, so the inner
      // completion only passes false on, without a second message.
      self->startPhoneVerification(*phone, *purpose,
                                   Completion<bool>("IdentityUpdate resend reopened", [held](bool opened) {
                                     if (!opened) return (*held)(false);
                                     codeSentOnMain(held);
                                   }));
    })();
  });
}

// The process is read at the moment of the call, so a code typed after a reopened resend is
// matched with the newest process. The number is not compared with the one the process was opened
// for; it is what gets recorded on success.
void IdentityUpdate::verifi(const std::string& phone, const std::string& otp, Completion<bool> completion) {
  auto subject = subjectCreate();
  auto process = phoneProcess();
  if (!subject || !process) {
    log(!subject ? "phonesubject is empty" : "phoneProcess is empty", LogLevel::error);
    return completion.abandon("no subject or no phone process: nothing to verify");
  }
  log(std::string(kSource) + "verifi a phone code is being verified", LogLevel::result);
  auto held = holdCompletion(std::move(completion));
  VerikoICAO::verifyOtp(
      otp, *subject, *process, [weak = weakSelf(this), phone, held](VERIKOResult<PerformVerificationResponse> result) {
        auto self = weak.lock();
        if (!self) return held->abandon(kGone);
        if (!result.isSuccess()) {
          // Only the answer is cleared. The token and newPhone stay as they were, so the session
          // can still resend or open another process after a refused code.
          self->setPhonePerform(std::nullopt);
          log("verifiOtp failed :" + std::string(kSource) + "verifi " + printedName(result.error()), LogLevel::error);
          self->showError(result.error(), /*isPhone=*/true);
          return (*held)(false);
        }
        log(std::string(kSource) + "verifi" + " otp verify successfully", LogLevel::error);
        // The answer and the token it carries are stored together. The new token takes the place
        // of the face check's, and later requests that read jwt go out under it.
        self->fields_.update([&] {
          self->phonePerform_ = result.value();
          self->jwt_ = result.value().perform_result.final_result.claim_sources.JWT;
          self->newPhone_ = phone;
        });
        // Called once the session's lock is released, so this lock is not held while the flow's
        // record takes its own. The session keeps the number as given; the flow gets the converted
        // form.
        Navexv2::shared()->setPhone(phoneToMsisdn(phone));
        (*held)(true);
      });
}

// The caller already holds the lock, so the field is assigned directly; setNewEmail would try to
// take the same lock again.
void IdentityUpdate::keepEmailUnderLock(const std::string& email) { newEmail_ = email; }

void IdentityUpdate::verifiEmail(const std::string& email, const std::string& otp, Completion<bool> completion) {
  auto subject = subjectCreate();
  auto process = emailProcess();
  if (!subject || !process) {
    log(!subject ? "emailSubject is empty" : "emailProcess is empty", LogLevel::error);
    // Unlike verifi, which lets the completion go, this answers false, and does so before the
    // method returns.
    return completion(false);
  }
  auto held = holdCompletion(std::move(completion));
  VerikoICAO::verifyOtp(
      otp, *subject, *process, [weak = weakSelf(this), email, held](VERIKOResult<PerformVerificationResponse> result) {
        auto self = weak.lock();
        if (!self) return held->abandon(kGone);
        if (!result.isSuccess()) {
          self->setEmailPerform(std::nullopt);
          log(std::string(kSource) + "verifiEmail" + " verifiOtp failed :" + printedName(result.error()),
              LogLevel::error);
          self->showError(result.error(), /*isPhone=*/true);
          return (*held)(false);
        }
        // Both channels write the same token field: when a phone code and then an e-mail code are
        // accepted, jwt ends up as the e-mail answer's token.
        self->fields_.update([&] {
          self->emailPerform_ = result.value();
          self->jwt_ = result.value().perform_result.final_result.claim_sources.JWT;
          self->newEmail_ = email;
        });
        Navexv2::shared()->setEmail(email);
        (*held)(true);
      });
}

void IdentityUpdate::scanNFC(Completion<std::optional<NFCInfo>> completion) {
  auto subject = subjectCreate();
  if (!subject) {
    log(std::string(kSource) + "scanNFC" + " scannfc failed: phoneSubject is empty", LogLevel::error);
    return completion(std::nullopt);
  }
  // Lowered only after the subject check, because readChip is what raises it again; lowering it
  // before the early return would leave it false with no read under way.
  Navexv2::shared()->setIsAvailabelNFC(false);
  readChip(*subject, std::move(completion));
}

// No token of its own: the face check gives the session its token.
void IdentityUpdate::presentFaceMatch() { presentFaceCheck(""); }

void IdentityUpdate::reset() {
  fields_.update([this] {
    // Needs the lock already held, which is why it is called inside the update; shared and own
    // fields are thus emptied in one step.
    clearSharedFields();
    isExistEmail_ = false;
    phonePurpose_.reset();
    newPhone_.reset();
    newEmail_.reset();
    rsspCCCDIsExist_ = false;
  });
}
