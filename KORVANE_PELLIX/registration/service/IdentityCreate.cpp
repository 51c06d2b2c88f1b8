#include "KORVANE_PELLIX/registration/service/IdentityCreate.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "KORVANE_PELLIX/registration/service/IdentityErrorPresentation.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/registration/service/PhoneToMsisdn.h"
#include "KORVANE_PELLIX/ui/infrastructure/StyledAlerts.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/VerikoICAO.h"

namespace {

constexpr char kSource[] = "KORVANE_PELLIX/registration/service/IdentityCreate ";
constexpr char kGone[] = "the creation session has gone";

template <class... Args>
std::shared_ptr<Completion<Args...>> hold(Completion<Args...> completion) {
  return std::make_shared<Completion<Args...>>(std::move(completion));
}

void logFailure(const std::string& operation, VERIKOError error, LogLevel level = LogLevel::error) {
  log(std::string(kSource) + operation + " " + printedName(error), level);
}

}  // namespace

std::shared_ptr<IdentityCreate> IdentityCreate::shared() {
  return Environment::current().shared<IdentityCreate>([] { return std::make_shared<IdentityCreate>(); });
}

std::optional<SubjectCreate> IdentityCreate::subjectCreate() const { return fields_.read(subjectCreate_); }
void IdentityCreate::setSubjectCreate(std::optional<SubjectCreate> subject) {
  fields_.write(subjectCreate_, std::move(subject));
}
std::optional<ProcessesCreate> IdentityCreate::phoneProcess() const { return fields_.read(phoneProcess_); }
void IdentityCreate::setPhoneProcess(std::optional<ProcessesCreate> process) {
  fields_.write(phoneProcess_, std::move(process));
}
std::optional<ProcessesCreate> IdentityCreate::emailProcess() const { return fields_.read(emailProcess_); }
void IdentityCreate::setEmailProcess(std::optional<ProcessesCreate> process) {
  fields_.write(emailProcess_, std::move(process));
}
std::optional<PerformVerificationResponse> IdentityCreate::phonePerform() const { return fields_.read(phonePerform_); }
void IdentityCreate::setPhonePerform(std::optional<PerformVerificationResponse> answer) {
  fields_.write(phonePerform_, std::move(answer));
}
std::optional<PerformVerificationResponse> IdentityCreate::emailPerform() const { return fields_.read(emailPerform_); }
void IdentityCreate::setEmailPerform(std::optional<PerformVerificationResponse> answer) {
  fields_.write(emailPerform_, std::move(answer));
}
std::optional<std::string> IdentityCreate::contactPhone() const { return fields_.read(contactPhone_); }
void IdentityCreate::setContactPhone(std::optional<std::string> phone) {
  fields_.write(contactPhone_, std::move(phone));
}
std::optional<std::string> IdentityCreate::contactEmail() const { return fields_.read(contactEmail_); }
void IdentityCreate::setContactEmail(std::optional<std::string> email) {
  fields_.write(contactEmail_, std::move(email));
}
std::optional<std::string> IdentityCreate::jwt() const { return fields_.read(jwt_); }
void IdentityCreate::setJwt(std::optional<std::string> jwt) { fields_.write(jwt_, std::move(jwt)); }
bool IdentityCreate::isExistPhone() const { return fields_.read(isExistPhone_); }
void IdentityCreate::setIsExistPhone(bool exists) { fields_.write(isExistPhone_, exists); }
std::optional<NFCInfo> IdentityCreate::nfcInfo() const { return fields_.read(nfcInfo_); }
void IdentityCreate::setNfcInfo(std::optional<NFCInfo> info) { fields_.write(nfcInfo_, std::move(info)); }
bool IdentityCreate::isCreatePhone() const { return fields_.read(isCreatePhone_); }
void IdentityCreate::setIsCreatePhone(bool created) { fields_.write(isCreatePhone_, created); }
std::string IdentityCreate::updateEmail() const { return fields_.read(updateEmail_); }
void IdentityCreate::setUpdateEmail(std::string email) { fields_.write(updateEmail_, std::move(email)); }
std::string IdentityCreate::updatePhone() const { return fields_.read(updatePhone_); }
void IdentityCreate::setUpdatePhone(std::string phone) { fields_.write(updatePhone_, std::move(phone)); }
int IdentityCreate::remainingCounter() const { return fields_.read(remainingCounter_); }
void IdentityCreate::setRemainingCounter(int counter) { fields_.write(remainingCounter_, counter); }

void IdentityCreate::checkPhoneExist(const std::string& phone, Completion<bool> completion) {
  const std::string msisdn = phoneToMsisdn(phone);
  auto held = hold(std::move(completion));
  VerikoICAO::getIdentity(
      "", "", msisdn, "", [weak = weakSelf(this), msisdn, held](VERIKOResult<eIdentitySubjectGetResponse> result) {
        auto self = weak.lock();
        if (!self) return held->abandon(kGone);
        if (!result.isSuccess()) {
          const VERIKOError error = result.error();
          logFailure("checkPhoneExist", error);
          if (error != VERIKOError::INSUFFICIENT_IDENTITY_DATA) {
            self->showError(error, /*isPhone=*/true);
            logFailure("checkPhoneExist", error, LogLevel::result);
            return (*held)(false);
          }
          log("Phone not exist", LogLevel::result);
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
            session->fields_.update([&] {
              session->isCreatePhone_ = true;
              session->subjectCreate_ = created.value();
            });
            session->sendPhoneOTP(std::move(*held));
          });
          return;
        }
        const PersonalInfomation& info = result.value().personal_informations;
        self->fields_.update([&] {
          self->subjectCreate_ = SubjectCreate(info.subject_id);
          self->isExistPhone_ = true;
          self->updatePhone_ = info.mobile;
        });
        log("phone:" + info.mobile, LogLevel::debug);
        auto navex = Navexv2::shared();
        if (!info.email.empty()) {
          navex->setEmail(info.email);
          self->fields_.update([&] {
            self->contactEmail_ = info.email;
            self->updateEmail_ = info.email;
          });
        }
        if (!info.mobile.empty()) {
          navex->setPhone(info.mobile);
          self->fields_.update([&] {
            self->contactPhone_ = info.mobile;
            self->updatePhone_ = info.mobile;
            self->isCreatePhone_ = false;
          });
        }
        if (info.personal_number.empty()) return self->sendPhoneOTP(std::move(*held));
        // The number belongs to a registered owner: no code for it.
        DispatchQueue::main().async([] {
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
  const Purpose purpose = isCreatePhone() ? Purpose::CREATE : Purpose::AUTHORIZE;
  auto held = hold(std::move(completion));
  VerikoICAO::createProcessId(*subject, ProcessType::MOBILE_AUTHENTICATION, purpose, "", "", "",
                              [weak = weakSelf(this), held](VERIKOResult<ProcessesCreate> result) {
                                auto self = weak.lock();
                                if (!self) return held->abandon(kGone);
                                if (!result.isSuccess()) {
                                  logFailure("sendPhoneOTP", result.error());
                                  self->showError(result.error(), /*isPhone=*/true);
                                  return (*held)(false);
                                }
                                self->setPhoneProcess(result.value());
                                (*held)(true);
                              });
}

void IdentityCreate::resendPhoneOtp(Completion<bool> completion) {
  auto subject = subjectCreate();
  auto process = phoneProcess();
  if (!subject || !process) {
    log(!subject ? "phonesubject is empty" : "phoneProcess is empty", LogLevel::error);
    return onMain([](Completion<bool> answer) { answer(false); })(std::move(completion));
  }
  auto held = hold(std::move(completion));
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
        if (error != VERIKOError::INVALID_PROCESS_STATUS && error != VERIKOError::AUTHORIZATION_IS_ALREADY_BLOCKED) {
          self->showError(error, /*isPhone=*/true);
          return (*held)(false);
        }
        // The process can no longer send: a new one sends a new code.
        self->sendPhoneOTP(Completion<bool>("IdentityCreate resend reopened", [held](bool opened) {
          if (!opened) return held->abandon("the new phone process failed: its message is shown");
          onMain([held] { (*held)(true); })();
        }));
      }));
}

void IdentityCreate::verifyPhoneOtp(const std::string& otp, Completion<bool> completion) {
  auto subject = subjectCreate();
  auto process = phoneProcess();
  if (!subject || !process) return completion.abandon("no phone code was sent");
  auto held = hold(std::move(completion));
  VerikoICAO::verifyOtp(otp, *subject, *process,
                        [weak = weakSelf(this), held](VERIKOResult<PerformVerificationResponse> result) {
                          auto self = weak.lock();
                          if (!self) return held->abandon(kGone);
                          if (!result.isSuccess()) {
                            self->showError(result.error(), /*isPhone=*/true);
                            return held->abandon("a refused phone code only shows its message");
                          }
                          std::string phone;
                          self->fields_.update([&] {
                            self->phonePerform_ = result.value();
                            self->contactPhone_ = self->updatePhone_;
                            phone = self->updatePhone_;
                          });
                          Navexv2::shared()->setPhone(phoneToMsisdn(phone));
                          self->setJwt(result.value().perform_result.final_result.claim_sources.JWT);
                          (*held)(true);
                        });
}

void IdentityCreate::sendEmailOTP(const std::string& email, Purpose purpose, Completion<bool> completion) {
  auto subject = subjectCreate();
  auto token = jwt();
  if (!subject || !token) return completion.abandon("no subject or no token: no e-mail code");
  auto held = hold(std::move(completion));
  VerikoICAO::createProcessId(*subject, ProcessType::EMAIL_AUTHENTICATION, purpose, *token, "", email,
                              [weak = weakSelf(this), email, held](VERIKOResult<ProcessesCreate> result) {
                                auto self = weak.lock();
                                if (!self) return held->abandon(kGone);
                                if (!result.isSuccess()) {
                                  logFailure("sendEmailOTP", result.error());
                                  self->showError(result.error(), /*isPhone=*/false);
                                  return (*held)(false);
                                }
                                self->fields_.update([&] {
                                  self->emailProcess_ = result.value();
                                  self->updateEmail_ = email;
                                });
                                (*held)(true);
                              });
}

void IdentityCreate::verifiEmail(const std::string& otp, Completion<bool> completion) {
  auto subject = subjectCreate();
  auto process = emailProcess();
  if (!subject || !process) return completion.abandon("no e-mail code was sent");
  auto held = hold(std::move(completion));
  VerikoICAO::verifyOtp(otp, *subject, *process,
                        [weak = weakSelf(this), held](VERIKOResult<PerformVerificationResponse> result) {
                          auto self = weak.lock();
                          if (!self) return held->abandon(kGone);
                          if (!result.isSuccess()) {
                            logFailure("verifiEmail", result.error());
                            self->showError(result.error(), /*isPhone=*/true);
                            return (*held)(false);
                          }
                          std::string email;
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
  auto held = hold(std::move(completion));
  VerikoICAO::startNfcV2(*subject, [weak = weakSelf(this), held](VERIKOResult<NFCInfo> result) {
    auto self = weak.lock();
    if (!self) return held->abandon(kGone);
    // The read is over, whatever its outcome: the chip screen may start another.
    DispatchQueue::main().async([] { Navexv2::shared()->setIsAvailabelNFC(true); });
    if (!result.isSuccess()) {
      log(std::string(kSource) + "scanNFC" + " scannfc failed with error:" + printedName(result.error()),
          LogLevel::error);
      self->showError(result.error(), /*isPhone=*/true);
      return (*held)(std::nullopt);
    }
    self->setNfcInfo(result.value());
    (*held)(result.value());
  });
}

void IdentityCreate::presentFaceMatch() {
  auto subject = subjectCreate();
  if (!subject) return;
  auto top = identityTopScreen();
  if (!top) return;
  auto face = UIViewController::make<VEXAFaceMatchController>();
  face->subjectCreate = subject;
  face->methodType = FaceMethod::KYC;
  face->jwt = jwt().value_or("");
  face->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  face->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
  top->present(face, /*animated=*/false);
}

void IdentityCreate::reset() {
  fields_.update([this] {
    subjectCreate_.reset();
    phoneProcess_.reset();
    emailProcess_.reset();
    phonePerform_.reset();
    emailPerform_.reset();
    contactPhone_.reset();
    contactEmail_.reset();
    jwt_.reset();
    isExistPhone_ = false;
    nfcInfo_.reset();
    isCreatePhone_ = false;
    updateEmail_.clear();
    updatePhone_.clear();
  });
}

void IdentityCreate::showError(VERIKOError error, bool isPhone, std::function<void()> completion) {
  presentIdentityError(
      error, isPhone,
      [weak = weakSelf(this)] {
        auto self = weak.lock();
        return self ? self->invalidOtpMessage() : std::string();
      },
      std::move(completion));
}

std::string IdentityCreate::invalidOtpMessage() {
  int counter = 0;
  // No floor would show a negative number of attempts after a long run of wrong codes.
  fields_.update([&] {
    if (remainingCounter_ > 0) --remainingCounter_;
    counter = remainingCounter_;
  });
  return invalidOtpText(counter);
}
