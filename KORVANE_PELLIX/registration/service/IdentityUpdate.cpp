#include "KORVANE_PELLIX/registration/service/IdentityUpdate.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/registration/capture/VEXAFaceMatchController.h"
#include "KORVANE_PELLIX/registration/service/IdentityErrorPresentation.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/registration/service/PhoneToMsisdn.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIViewController.h"
#include "platform/vendor/veriko/VerikoICAO.h"

namespace {

constexpr char kSource[] = "KORVANE_PELLIX/registration/service/IdentityUpdate ";
constexpr char kGone[] = "the update session has gone";

template <class... Args>
std::shared_ptr<Completion<Args...>> hold(Completion<Args...> completion) {
  return std::make_shared<Completion<Args...>>(std::move(completion));
}

/// The code-sent toast on the top screen, when there is one, then true; on main.
void codeSentOnMain(const std::shared_ptr<Completion<bool>>& held) {
  onMain([held] {
    if (auto top = identityTopScreen()) showOTPSent(*top);
    (*held)(true);
  })();
}

}  // namespace

std::shared_ptr<IdentityUpdate> IdentityUpdate::shared() {
  return Environment::current().shared<IdentityUpdate>([] { return std::make_shared<IdentityUpdate>(); });
}

std::optional<SubjectCreate> IdentityUpdate::subjectCreate() const { return fields_.read(subjectCreate_); }
void IdentityUpdate::setSubjectCreate(std::optional<SubjectCreate> subject) {
  fields_.write(subjectCreate_, std::move(subject));
}
std::optional<std::string> IdentityUpdate::jwt() const { return fields_.read(jwt_); }
void IdentityUpdate::setJwt(std::optional<std::string> jwt) { fields_.write(jwt_, std::move(jwt)); }
bool IdentityUpdate::isExistPhone() const { return fields_.read(isExistPhone_); }
void IdentityUpdate::setIsExistPhone(bool exists) { fields_.write(isExistPhone_, exists); }
bool IdentityUpdate::isExistEmail() const { return fields_.read(isExistEmail_); }
void IdentityUpdate::setIsExistEmail(bool exists) { fields_.write(isExistEmail_, exists); }
std::optional<Purpose> IdentityUpdate::phonePurpose() const { return fields_.read(phonePurpose_); }
void IdentityUpdate::setPhonePurpose(std::optional<Purpose> purpose) { fields_.write(phonePurpose_, purpose); }
std::optional<std::string> IdentityUpdate::newPhone() const { return fields_.read(newPhone_); }
void IdentityUpdate::setNewPhone(std::optional<std::string> phone) { fields_.write(newPhone_, std::move(phone)); }
std::optional<std::string> IdentityUpdate::newEmail() const { return fields_.read(newEmail_); }
void IdentityUpdate::setNewEmail(std::optional<std::string> email) { fields_.write(newEmail_, std::move(email)); }
std::optional<ProcessesCreate> IdentityUpdate::phoneProcess() const { return fields_.read(phoneProcess_); }
void IdentityUpdate::setPhoneProcess(std::optional<ProcessesCreate> process) {
  fields_.write(phoneProcess_, std::move(process));
}
std::optional<ProcessesCreate> IdentityUpdate::emailProcess() const { return fields_.read(emailProcess_); }
void IdentityUpdate::setEmailProcess(std::optional<ProcessesCreate> process) {
  fields_.write(emailProcess_, std::move(process));
}
std::optional<PerformVerificationResponse> IdentityUpdate::phonePerform() const { return fields_.read(phonePerform_); }
void IdentityUpdate::setPhonePerform(std::optional<PerformVerificationResponse> answer) {
  fields_.write(phonePerform_, std::move(answer));
}
std::optional<PerformVerificationResponse> IdentityUpdate::emailPerform() const { return fields_.read(emailPerform_); }
void IdentityUpdate::setEmailPerform(std::optional<PerformVerificationResponse> answer) {
  fields_.write(emailPerform_, std::move(answer));
}
std::optional<NFCInfo> IdentityUpdate::nfcInfo() const { return fields_.read(nfcInfo_); }
void IdentityUpdate::setNfcInfo(std::optional<NFCInfo> info) { fields_.write(nfcInfo_, std::move(info)); }
bool IdentityUpdate::rsspCCCDIsExist() const { return fields_.read(rsspCCCDIsExist_); }
void IdentityUpdate::setRsspCCCDIsExist(bool exists) { fields_.write(rsspCCCDIsExist_, exists); }
int IdentityUpdate::remainingCounter() const { return fields_.read(remainingCounter_); }
void IdentityUpdate::setRemainingCounter(int counter) { fields_.write(remainingCounter_, counter); }

void IdentityUpdate::startPhoneVerification(const std::string& phone, Purpose purpose, Completion<bool> completion) {
  auto subject = subjectCreate();
  auto token = jwt();
  if (!subject || !token) return completion.abandon("no subject or no face token: no phone process");
  auto held = hold(std::move(completion));
  VerikoICAO::createProcessId(*subject, ProcessType::MOBILE_AUTHENTICATION, purpose, *token, phone, "",
                              [weak = weakSelf(this), phone, purpose, held](VERIKOResult<ProcessesCreate> result) {
                                auto self = weak.lock();
                                if (!self) return held->abandon(kGone);
                                if (!result.isSuccess()) {
                                  log(std::string(kSource) + "startPhoneVerification " + printedName(result.error()),
                                      LogLevel::error);
                                  self->showError(result.error(), /*isPhone=*/true);
                                  return (*held)(false);
                                }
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
  auto held = hold(std::move(completion));
  VerikoICAO::resendOtp(*token, *subject, *process, [weak = weakSelf(this), held](VERIKOResult<Response> result) {
    if (result.isSuccess()) return codeSentOnMain(held);
    const VERIKOError error = result.error();
    log(std::string(kSource) + "resendPhoneOtp " + printedName(error), LogLevel::error);
    onMain([weak, held, error] {
      auto self = weak.lock();
      if (!self) return held->abandon(kGone);
      if (error != VERIKOError::INVALID_PROCESS_STATUS && error != VERIKOError::AUTHORIZATION_IS_ALREADY_BLOCKED) {
        toastIdentityErrorDescription(error);
        return (*held)(false);
      }
      // The process can no longer send: opened again for the same number and purpose.
      auto phone = self->newPhone();
      if (!phone) return (*held)(false);
      auto purpose = self->phonePurpose();
      if (!purpose) return held->abandon("no purpose to open the phone process again with");
      self->startPhoneVerification(*phone, *purpose,
                                   Completion<bool>("IdentityUpdate resend reopened", [held](bool opened) {
                                     if (!opened) return (*held)(false);
                                     codeSentOnMain(held);
                                   }));
    })();
  });
}

void IdentityUpdate::verifi(const std::string& phone, const std::string& otp, Completion<bool> completion) {
  auto subject = subjectCreate();
  auto process = phoneProcess();
  if (!subject || !process) {
    log(!subject ? "phonesubject is empty" : "phoneProcess is empty", LogLevel::error);
    return completion.abandon("no subject or no phone process: nothing to verify");
  }
  log(std::string(kSource) + "verifi a phone code is being verified", LogLevel::result);
  auto held = hold(std::move(completion));
  VerikoICAO::verifyOtp(
      otp, *subject, *process, [weak = weakSelf(this), phone, held](VERIKOResult<PerformVerificationResponse> result) {
        auto self = weak.lock();
        if (!self) return held->abandon(kGone);
        if (!result.isSuccess()) {
          self->setPhonePerform(std::nullopt);
          log("verifiOtp failed :" + std::string(kSource) + "verifi " + printedName(result.error()), LogLevel::error);
          self->showError(result.error(), /*isPhone=*/true);
          return (*held)(false);
        }
        log(std::string(kSource) + "verifi" + " otp verify successfully", LogLevel::error);
        self->fields_.update([&] {
          self->phonePerform_ = result.value();
          self->jwt_ = result.value().perform_result.final_result.claim_sources.JWT;
          self->newPhone_ = phone;
        });
        Navexv2::shared()->setPhone(phoneToMsisdn(phone));
        (*held)(true);
      });
}

void IdentityUpdate::sendEmailOTP(const std::string& email, Purpose purpose, Completion<bool> completion) {
  auto subject = subjectCreate();
  auto token = jwt();
  if (!subject || !token) return completion.abandon("no subject or no token: no e-mail code");
  auto held = hold(std::move(completion));
  VerikoICAO::createProcessId(*subject, ProcessType::EMAIL_AUTHENTICATION, purpose, *token, "", email,
                              [weak = weakSelf(this), email, held](VERIKOResult<ProcessesCreate> result) {
                                auto self = weak.lock();
                                if (!self) return held->abandon(kGone);
                                if (!result.isSuccess()) {
                                  log(printedName(result.error()), LogLevel::error);
                                  self->showError(result.error(), /*isPhone=*/false);
                                  return (*held)(false);
                                }
                                self->fields_.update([&] {
                                  self->emailProcess_ = result.value();
                                  self->newEmail_ = email;
                                });
                                (*held)(true);
                              });
}

void IdentityUpdate::verifiEmail(const std::string& email, const std::string& otp, Completion<bool> completion) {
  auto subject = subjectCreate();
  auto process = emailProcess();
  if (!subject || !process) {
    log(!subject ? "emailSubject is empty" : "emailProcess is empty", LogLevel::error);
    return completion(false);
  }
  auto held = hold(std::move(completion));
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
  Navexv2::shared()->setIsAvailabelNFC(false);
  auto held = hold(std::move(completion));
  VerikoICAO::startNfcV2(*subject, [weak = weakSelf(this), held](VERIKOResult<NFCInfo> result) {
    auto self = weak.lock();
    if (!self) return held->abandon(kGone);
    // Set back whatever the outcome: left false after a good read, a retry on the chip screen
    // would stay locked for the rest of the process.
    DispatchQueue::main().async([] { Navexv2::shared()->setIsAvailabelNFC(true); });
    if (!result.isSuccess()) {
      self->showError(result.error(), /*isPhone=*/true);
      return (*held)(std::nullopt);
    }
    self->setNfcInfo(result.value());
    (*held)(result.value());
  });
}

void IdentityUpdate::presentFaceMatch() {
  auto subject = subjectCreate();
  if (!subject) return;
  auto top = identityTopScreen();
  if (!top) return;
  auto face = UIViewController::make<VEXAFaceMatchController>();
  face->subjectCreate = subject;
  face->methodType = FaceMethod::KYC;
  face->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  face->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
  top->present(face, /*animated=*/false);
}

void IdentityUpdate::reset() {
  fields_.update([this] {
    subjectCreate_.reset();
    jwt_.reset();
    isExistPhone_ = false;
    isExistEmail_ = false;
    phonePurpose_.reset();
    newPhone_.reset();
    newEmail_.reset();
    phoneProcess_.reset();
    emailProcess_.reset();
    phonePerform_.reset();
    emailPerform_.reset();
    nfcInfo_.reset();
    rsspCCCDIsExist_ = false;
  });
}

void IdentityUpdate::showError(VERIKOError error, bool isPhone, std::function<void()> completion) {
  presentIdentityError(
      error, isPhone,
      [weak = weakSelf(this)] {
        auto self = weak.lock();
        return self ? self->invalidOtpMessage() : std::string();
      },
      std::move(completion));
}

std::string IdentityUpdate::invalidOtpMessage() {
  int counter = 0;
  fields_.update([&] {
    if (remainingCounter_ > 0) --remainingCounter_;
    counter = remainingCounter_;
  });
  return invalidOtpText(counter);
}
