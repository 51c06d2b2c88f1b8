/*
 * Takes a person through phone and e-mail verification, keeping the state in one shared session.
 * checkPhoneExist settles the subject and continues into sendPhoneOTP, which opens the process
 * that verifyPhoneOtp and resendPhoneOtp need. An accepted phone code stores the token required
 * for sending an e-mail code, and verifiEmail later replaces that token. Framework callbacks hold
 * the session weakly and abandon the completion when it has gone. Answering false and abandoning
 * are different outcomes: an abandoned completion gives the caller no result.
 */
#include "KORVANE_PELLIX/registration/service/IdentityCreate.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/registration/service/IdentityErrorPresentation.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/registration/service/PhoneToMsisdn.h"
#include "KORVANE_PELLIX/ui/infrastructure/StyledAlerts.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/vendor/veriko/VerikoICAO.h"

namespace {

// The trailing space separates the source from the operation name in log lines.
constexpr char kSource[] = "KORVANE_PELLIX/registration/service/IdentityCreate ";
constexpr char kGone[] = "the creation session has gone";

void logFailure(const std::string& operation, VERIKOError error, LogLevel level = LogLevel::error) {
  log(std::string(kSource) + operation + " " + printedName(error), level);
}

}  // namespace

// The base class uses these two texts in its own steps: the first as a log prefix, the second as
// the reason for abandoning a completion.
IdentityCreate::IdentityCreate() : IdentitySession(kSource, kGone) {}

std::shared_ptr<IdentityCreate> IdentityCreate::shared() {
  return Environment::current().shared<IdentityCreate>([] { return std::make_shared<IdentityCreate>(); });
}

// The getters return copies taken under the lock, so a value already read does not change when the
// framework's queue writes the field.
std::optional<std::string> IdentityCreate::contactPhone() const { return fields_.read(contactPhone_); }
void IdentityCreate::setContactPhone(std::optional<std::string> phone) {
  fields_.write(contactPhone_, std::move(phone));
}
std::optional<std::string> IdentityCreate::contactEmail() const { return fields_.read(contactEmail_); }
void IdentityCreate::setContactEmail(std::optional<std::string> email) {
  fields_.write(contactEmail_, std::move(email));
}
bool IdentityCreate::isCreatePhone() const { return fields_.read(isCreatePhone_); }
void IdentityCreate::setIsCreatePhone(bool created) { fields_.write(isCreatePhone_, created); }
std::string IdentityCreate::updateEmail() const { return fields_.read(updateEmail_); }
void IdentityCreate::setUpdateEmail(std::string email) { fields_.write(updateEmail_, std::move(email)); }
std::string IdentityCreate::updatePhone() const { return fields_.read(updatePhone_); }
void IdentityCreate::setUpdatePhone(std::string phone) { fields_.write(updatePhone_, std::move(phone)); }

void IdentityCreate::checkPhoneExist(const std::string& phone, Completion<bool> completion) {
  // The converted number serves the lookup, the creation of a subject and the stored fields alike,
  // so all of them work with the same text.
  const std::string msisdn = phoneToMsisdn(phone);
  // The nested callbacks share one completion, and each path uses it once. Paths that send a code
  // move it into sendPhoneOTP, after which held must not be called again.
  auto held = holdCompletion(std::move(completion));
  VerikoICAO::getIdentity(
      "", "", msisdn, "", [weak = weakSelf(this), msisdn, held](VERIKOResult<eIdentitySubjectGetResponse> result) {
        auto self = weak.lock();
        if (!self) return held->abandon(kGone);
        if (!result.isSuccess()) {
          const VERIKOError error = result.error();
          logFailure("checkPhoneExist", error);
          // INSUFFICIENT_IDENTITY_DATA is taken to mean that the number is unknown, which starts
          // the creation of a subject. Any other error is shown and answers false.
          if (error != VERIKOError::INSUFFICIENT_IDENTITY_DATA) {
            self->showError(error, /*isPhone=*/true);
            logFailure("checkPhoneExist", error, LogLevel::result);
            return (*held)(false);
          }
          log("Phone not exist", LogLevel::result);
          // Stored before the subject is requested, so that updatePhone_ already holds the number
          // when verifyPhoneOtp later reads it.
          self->fields_.update([&] {
            self->isExistPhone_ = false;
            self->contactPhone_ = msisdn;
            self->updatePhone_ = msisdn;
          });
          VerikoICAO::createSubjectId(msisdn, "", [weak, held](VERIKOResult<SubjectCreate> created) {
            auto session = weak.lock();
            if (!session) return held->abandon(kGone);
            if (!created.isSuccess()) {
              logFailure("createSubjectId", created.error());
              session->showError(created.error(), /*isPhone=*/true);
              return (*held)(false);
            }
            // Both fields must be set before sendPhoneOTP, which reads the subject and the flag
            // from the session. The call itself stays outside this block because it takes the same
            // non-recursive lock.
            session->fields_.update([&] {
              session->isCreatePhone_ = true;
              session->subjectCreate_ = created.value();
            });
            session->sendPhoneOTP(std::move(*held));
          });
          // The inner callback answers from here on. The code below reads result.value() and so
          // must run for a successful lookup only.
          return;
        }
        const PersonalInfomation& info = result.value().personal_informations;
        // A known number needs no creation request: the subject is built from the ID that the
        // service returned.
        self->fields_.update([&] {
          self->subjectCreate_ = SubjectCreate(info.subject_id);
          self->isExistPhone_ = true;
          self->updatePhone_ = info.mobile;
        });
        log("phone:" + info.mobile, LogLevel::debug);
        auto navex = Navexv2::shared();
        // An empty address is skipped, so it does not overwrite an e-mail already held by the flow
        // or the session.
        if (!info.email.empty()) {
          navex->setEmail(info.email);
          self->fields_.update([&] {
            self->contactEmail_ = info.email;
            self->updateEmail_ = info.email;
          });
        }
        // With a number present the creation flag is cleared as well, so a flag left from an
        // earlier unknown number does not make sendPhoneOTP choose CREATE.
        if (!info.mobile.empty()) {
          navex->setPhone(info.mobile);
          self->fields_.update([&] {
            self->contactPhone_ = info.mobile;
            self->updatePhone_ = info.mobile;
            self->isCreatePhone_ = false;
          });
        }
        // By now the subject is stored, which sendPhoneOTP requires, as it takes none as an
        // argument.
        if (info.personal_number.empty()) return self->sendPhoneOTP(std::move(*held));
        // The number belongs to a registered owner: no code for it.
        DispatchQueue::main().async([] {
          // The top screen is looked up when this block runs on main; the false answer below does
          // not wait for the alert.
          if (auto top = identityTopScreen())
            showMessageAlert(*top, "", localizedText("text.navex.create.phone.exist"), [](UIAlertAction&) {});
        });
        (*held)(false);
      });
}

void IdentityCreate::sendPhoneOTP(Completion<bool> completion) {
  auto subject = subjectCreate();
  if (!subject) {
    log("Phone subject is empty", LogLevel::error);
    return completion.abandon("no subject: no phone code");
  }
  // The flag reflects how checkPhoneExist obtained the subject, so that method has to finish its
  // writes before this line is reached.
  const Purpose purpose = isCreatePhone() ? Purpose::CREATE : Purpose::AUTHORIZE;
  auto held = holdCompletion(std::move(completion));
  VerikoICAO::createProcessId(*subject, ProcessType::MOBILE_AUTHENTICATION, purpose, "", "", "",
                              [weak = weakSelf(this), held](VERIKOResult<ProcessesCreate> result) {
                                auto self = weak.lock();
                                if (!self) return held->abandon(kGone);
                                if (!result.isSuccess()) {
                                  logFailure("sendPhoneOTP", result.error());
                                  self->showError(result.error(), /*isPhone=*/true);
                                  return (*held)(false);
                                }
                                // Stored before answering true, so the caller can verify or resend
                                // at once.
                                self->setPhoneProcess(result.value());
                                (*held)(true);
                              });
}

void IdentityCreate::resendPhoneOtp(Completion<bool> completion) {
  auto subject = subjectCreate();
  auto process = phoneProcess();
  if (!subject || !process) {
    log(!subject ? "phonesubject is empty" : "phoneProcess is empty", LogLevel::error);
    // Even this early failure goes through onMain, so callers get false on the same queue as a
    // later answer.
    return onMain([](Completion<bool> answer) { answer(false); })(std::move(completion));
  }
  auto held = holdCompletion(std::move(completion));
  VerikoICAO::resendOtp(
      "", *subject, *process, onMain([weak = weakSelf(this), held](VERIKOResult<Response> result) {
        auto self = weak.lock();
        if (!self) return held->abandon(kGone);
        if (result.isSuccess()) {
          log("response:" + result.value().description(), LogLevel::result);
          return (*held)(true);
        }
        const VERIKOError error = result.error();
        logFailure("resendPhoneOtp", error);
        // These two errors show no message because a replacement process is tried; the others are
        // shown and answer false.
        if (error != VERIKOError::INVALID_PROCESS_STATUS && error != VERIKOError::AUTHORIZATION_IS_ALREADY_BLOCKED) {
          self->showError(error, /*isPhone=*/true);
          return (*held)(false);
        }
        // The process can no longer send: a new one sends a new code.
        self->sendPhoneOTP(Completion<bool>("IdentityCreate resend reopened", [held](bool opened) {
          // sendPhoneOTP has already shown or logged why it failed when it answers false, so the
          // outer completion is abandoned. Success arrives on the framework's queue and needs its
          // own hop to main.
          if (!opened) return held->abandon("the new phone process failed: its message is shown");
          onMain([held] { (*held)(true); })();
        }));
      }));
}

void IdentityCreate::verifyPhoneOtp(const std::string& otp, Completion<bool> completion) {
  auto subject = subjectCreate();
  auto process = phoneProcess();
  // Both values come from a successful sendPhoneOTP; without them no request is made.
  if (!subject || !process) return completion.abandon("no phone code was sent");
  auto held = holdCompletion(std::move(completion));
  VerikoICAO::verifyOtp(otp, *subject, *process,
                        [weak = weakSelf(this), held](VERIKOResult<PerformVerificationResponse> result) {
                          auto self = weak.lock();
                          if (!self) return held->abandon(kGone);
                          if (!result.isSuccess()) {
                            self->showError(result.error(), /*isPhone=*/true);
                            return held->abandon("a refused phone code only shows its message");
                          }
                          std::string phone;
                          // updatePhone_ is the number under verification, and acceptance copies
                          // it to contactPhone_. A local copy is taken too, so that Navexv2 is
                          // called after the lock is released.
                          self->fields_.update([&] {
                            self->phonePerform_ = result.value();
                            self->contactPhone_ = self->updatePhone_;
                            phone = self->updatePhone_;
                          });
                          // For a known person updatePhone_ is the mobile text as the service
                          // returned it, so it is converted here.
                          Navexv2::shared()->setPhone(phoneToMsisdn(phone));
                          // The token must be in place before the answer, because sendEmailOTP
                          // refuses to start without one. setJwt locks for itself and therefore
                          // stands outside the update above.
                          self->setJwt(result.value().perform_result.final_result.claim_sources.JWT);
                          (*held)(true);
                        });
}

// Called from sendEmailOTP with the lock already held. It writes the field directly because
// setUpdateEmail would lock the same std::mutex a second time on one thread, which can deadlock.
void IdentityCreate::keepEmailUnderLock(const std::string& email) { updateEmail_ = email; }

void IdentityCreate::verifiEmail(const std::string& otp, Completion<bool> completion) {
  auto subject = subjectCreate();
  auto process = emailProcess();
  if (!subject || !process) return completion.abandon("no e-mail code was sent");
  auto held = holdCompletion(std::move(completion));
  VerikoICAO::verifyOtp(otp, *subject, *process,
                        [weak = weakSelf(this), held](VERIKOResult<PerformVerificationResponse> result) {
                          auto self = weak.lock();
                          if (!self) return held->abandon(kGone);
                          // Unlike a refused phone code, which abandons its completion, a refused
                          // e-mail code answers false.
                          if (!result.isSuccess()) {
                            logFailure("verifiEmail", result.error());
                            self->showError(result.error(), /*isPhone=*/true);
                            return (*held)(false);
                          }
                          std::string email;
                          // The e-mail token replaces the one from the phone step in the same
                          // locked change that confirms the address. jwt_ is assigned directly
                          // since setJwt would lock again.
                          self->fields_.update([&] {
                            self->emailPerform_ = result.value();
                            self->jwt_ = result.value().perform_result.final_result.claim_sources.JWT;
                            self->contactEmail_ = self->updateEmail_;
                            email = self->updateEmail_;
                          });
                          Navexv2::shared()->setEmail(email);
                          (*held)(true);
                        });
}

void IdentityCreate::scanNFC(Completion<std::optional<NFCInfo>> completion) {
  auto subject = subjectCreate();
  if (!subject) {
    log(std::string(kSource) + "scanNFC" + " scannfc failed: phoneSubject is empty", LogLevel::error);
    return completion.abandon("no subject: no chip read");
  }
  readChip(*subject, std::move(completion));
}

// A missing token becomes "", so the face check can still open; a missing subject stops it.
void IdentityCreate::presentFaceMatch() { presentFaceCheck(jwt().value_or("")); }

void IdentityCreate::reset() {
  // clearSharedFields takes no lock itself, so it runs inside this block, and shared and own
  // fields are cleared in one step that no other locked access can split.
  fields_.update([this] {
    clearSharedFields();
    contactPhone_.reset();
    contactEmail_.reset();
    isCreatePhone_ = false;
    updateEmail_.clear();
    updatePhone_.clear();
  });
}
