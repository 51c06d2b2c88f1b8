/*
 * Sends the photo road's registration calls through one private `send` step and turns each outcome
 * into the answer its caller expects. Resend and verify share one reply reader, while initialise
 * and finalise take plain callbacks that may run more than once. The capture state sits in the
 * same object behind one lock, and two of the calls touch it: an accepted initialise stores the
 * contact pair, and the existence check reads the document kind to name the identification.
 */
#include "KORVANE_PELLIX/registration/service/RegistrationHelper.h"

#include "KORVANE_PELLIX/core/ApiEndpoints.h"
#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/LogRedaction.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIViewController.h"

#include <cstdio>
#include <utility>

namespace {

// Each path serves twice: the constructor resolves it into a public URL field, while the calls
// hand the bare path to `callService`.
constexpr char kInitializePath[] = "/registrations/initialize";
constexpr char kResendPath[] = "/registrations/reSendOTP";
constexpr char kVerifyPath[] = "/registrations/verify";
constexpr char kFinalizePath[] = "/registrations/finalize";
constexpr char kCheckExistPath[] = "/owners/checkExist";
constexpr TimeInterval kTimeout = 60;

// A path the endpoint table has no text for gives "", so a URL field can be empty.
std::string endpoint(const char* path) { return apiEndpoints().text(path).value_or(""); }

/// Console lines of the code calls; what they carry is redacted as the log's lines are.
void printLine(const std::string& line) {
  std::printf("%s\n", redactSecrets(line).c_str());
  std::fflush(stdout);
}

bool isHTTPSuccess(int status) { return status >= 200 && status <= 299; }

/// Reads the resend and verify replies: (code, reply) for an object with an integer "error".
/// `verbose` adds the resend's console lines.
void answerCodeReply(ServiceOutcome outcome, Completion<int64_t, JSON>& completion, bool verbose) {
  // The checks run from "not sent" to "no integer error", and each one that fails abandons the
  // completion with its own reason. The completion is therefore called only when both the reply
  // object and its code are there.
  if (outcome.kind == ServiceOutcome::Kind::notSent) return completion.abandon("not sent: " + outcome.notSentReason);
  // A transport error is printed but does not end the reading: bytes that came with it are still
  // examined below.
  if (verbose && outcome.transportError) printLine(outcome.transportError->description());
  if (!outcome.data) return completion.abandon("no reply data");
  if (verbose) printLine("data: " + std::to_string(outcome.data->size()) + " bytes");
  if (!outcome.reply) {
    if (verbose) printLine("parseError: the reply is no JSON object");
    return completion.abandon("the reply is no JSON object");
  }
  if (verbose) printLine("json: " + outcome.reply->dump());
  if (!outcome.error) return completion.abandon("the reply has no integer error");
  completion(*outcome.error, std::move(*outcome.reply));
}

}  // namespace

// The instance is owned by a `shared_ptr` from the start, which `send` relies on.
std::shared_ptr<RegistrationHelper> RegistrationHelper::shared() {
  return Environment::current().shared<RegistrationHelper>([] { return std::make_shared<RegistrationHelper>(); });
}

// The URLs are const and resolved once, so a later change of the endpoint table does not reach
// them.
RegistrationHelper::RegistrationHelper()
    : url_registration_init(endpoint(kInitializePath)),
      url_registration_resendOTP(endpoint(kResendPath)),
      url_registration_verify(endpoint(kVerifyPath)),
      url_registration_finalize(endpoint(kFinalizePath)),
      url_checkExist(endpoint(kCheckExistPath)) {}

std::string RegistrationHelper::email() const { return fields_.read(email_); }

std::string RegistrationHelper::phone() const { return fields_.read(phone_); }

std::string RegistrationHelper::requestVerifiID() const { return fields_.read(requestVerifiID_); }

void RegistrationHelper::setRequestVerifiID(std::string id) { fields_.write(requestVerifiID_, std::move(id)); }

std::optional<OcrInfo> RegistrationHelper::ocrInfo() const { return fields_.read(ocrInfo_); }

void RegistrationHelper::setOcrInfo(std::optional<OcrInfo> info) { fields_.write(ocrInfo_, std::move(info)); }

std::optional<OCRType> RegistrationHelper::ocrDocumentType() const { return fields_.read(ocrDocumentType_); }

void RegistrationHelper::setOcrDocumentType(std::optional<OCRType> type) {
  fields_.write(ocrDocumentType_, std::move(type));
}

RsspDocumentType RegistrationHelper::rsspDocumentType() const { return fields_.read(rsspDocumentType_); }

void RegistrationHelper::setRsspDocumentType(RsspDocumentType type) {
  fields_.write(rsspDocumentType_, std::move(type));
}

VEXARegisterSelectedType RegistrationHelper::registerSelectedDocType() const {
  return fields_.read(registerSelectedDocType_);
}

void RegistrationHelper::setRegisterSelectedDocType(VEXARegisterSelectedType type) {
  fields_.write(registerSelectedDocType_, std::move(type));
}

// The lock covers the pointer, not the picture: the field and its readers share one `UIImage`.
std::shared_ptr<UIImage> RegistrationHelper::frontImage() const { return fields_.read(frontImage_); }

void RegistrationHelper::setFrontImage(std::shared_ptr<UIImage> image) { fields_.write(frontImage_, std::move(image)); }

std::shared_ptr<UIImage> RegistrationHelper::backImage() const { return fields_.read(backImage_); }

void RegistrationHelper::setBackImage(std::shared_ptr<UIImage> image) { fields_.write(backImage_, std::move(image)); }

std::shared_ptr<UIImage> RegistrationHelper::portraitImage() const { return fields_.read(portraitImage_); }

void RegistrationHelper::setPortraitImage(std::shared_ptr<UIImage> image) {
  fields_.write(portraitImage_, std::move(image));
}

std::string RegistrationHelper::navigationTitle() const { return fields_.read(navigationTitle_); }

void RegistrationHelper::setNavigationTitle(std::string title) { fields_.write(navigationTitle_, std::move(title)); }

void RegistrationHelper::storeContact(std::string email, std::string phone) {
  // One `update` covers both fields, so no other access through the lock falls between the new
  // address and the new number.
  fields_.update([&] {
    email_ = std::move(email);
    phone_ = std::move(phone);
  });
}

bool RegistrationHelper::send(std::string_view path, const JSON& body, bool existenceCheck,
                              std::function<void(ServiceOutcome)> handler) {
  // Offline, `handler` is dropped uncalled, and false is how a caller that holds a `Completion`
  // learns to abandon it. True means only that the call went to `callService`: a `notSent` outcome
  // can still reach the handler.
  if (!CheckInternet::isConnected()) {
    log("RegistrationHelper " + std::string(path) + ": no network, nothing sent", LogLevel::info);
    return false;
  }
  const auto session = ServiceSession::onSessionQueue(kTimeout, kTimeout);
  // The four registration calls name the device themselves; the existence check lets the
  // signer add it.
  const ServiceAuth auth = existenceCheck
                               ? ServiceAuth::withoutToken(true)
                               : ServiceAuth::clientUUID(Environment::current().device().identifierForVendor);
  // The pinning delegate is this client itself, so `send` needs an instance owned by a
  // `shared_ptr`; on any other, `shared_from_this()` throws `std::bad_weak_ptr`.
  callService(path, body, auth, ServiceTrust::pinned(shared_from_this()),
              Completion<ServiceOutcome>("RegistrationHelper " + std::string(path), std::move(handler)), session);
  return true;
}

void RegistrationHelper::registrationInitialize(const std::string& msisdn, const std::string& email,
                                                InitializeCallback completion) {
  JSON body = serviceBody(JSON{{"email", email}, {"msisdn", msisdn}}, RequestIDForm::leadingBlank);
  send(kInitializePath, body, /*existenceCheck=*/false,
       [weak = weakSelf(this), msisdn, email, completion = std::move(completion)](ServiceOutcome outcome) {
         if (outcome.kind == ServiceOutcome::Kind::notSent) return;
         // A transport error with status 502 and no body answers (-1, {}, 502, error) and stops at
         // the next check. With status 0 no response came, so this answer is left out.
         if (outcome.transportError && outcome.httpStatus != 0)
           completion(-1, JSON::object(), outcome.httpStatus, outcome.transportError);
         if (!outcome.reply || !outcome.error) return;
         const int64_t code = *outcome.error;
         completion(code, std::move(*outcome.reply), std::nullopt, std::nullopt);
         if (code != 0) return;
         // The callback has already run here, so one that reads `email()` at once still sees the
         // former value. The weak reference means a client that has gone skips only the storing,
         // not the answer.
         if (auto self = weak.lock()) self->storeContact(email, msisdn);
       });
}

void RegistrationHelper::registrationResendOTP(const std::string& requestID, Completion<int64_t, JSON> completion) {
  // Two places may need the completion, the reply handler and the offline branch after `send`, so
  // they share it. The shared pointer also keeps the lambda copyable, as `std::function` requires.
  auto held = std::make_shared<Completion<int64_t, JSON>>(std::move(completion));
  if (!send(kResendPath, serviceBody(JSON{{"requestID", requestID}}), /*existenceCheck=*/false,
            [held](ServiceOutcome outcome) { answerCodeReply(std::move(outcome), *held, /*verbose=*/true); }))
    held->abandon("offline: nothing sent");
}

void RegistrationHelper::registrationVerify(const std::string& requestID, const std::string& otp,
                                            Completion<int64_t, JSON> completion) {
  // Shared for the same reason as in the resend, but with `verbose` off, so the verify reply's
  // content is not printed by the reader.
  auto held = std::make_shared<Completion<int64_t, JSON>>(std::move(completion));
  if (!send(kVerifyPath, serviceBody(JSON{{"requestID", requestID}, {"otp", otp}}), /*existenceCheck=*/false,
            [held](ServiceOutcome outcome) { answerCodeReply(std::move(outcome), *held, /*verbose=*/false); }))
    held->abandon("offline: nothing sent");
}

void RegistrationHelper::registrationFinalize(const JSON& body, FinalizeCallback completion) {
  send(kFinalizePath, body, /*existenceCheck=*/false, [completion = std::move(completion)](ServiceOutcome outcome) {
    if (outcome.kind == ServiceOutcome::Kind::notSent) return;
    if (outcome.transportError) {
      printLine(outcome.transportError->description());
      completion(false, JSON::object());
    }
    // This check does not exclude the one above: a transport error that came with status 500
    // answers false twice, so the callback must bear repeats. A time-out with status 0 answers
    // once.
    if (outcome.httpStatus != 0 && !isHTTPSuccess(outcome.httpStatus)) completion(false, JSON::object());
    if (outcome.reply) return completion(true, std::move(*outcome.reply));
    // Reached when bytes came but no JSON object. With status 200 and no transport error the
    // callback has not run at all, and this line is printed instead.
    if (outcome.data) printLine("parseError: the reply is no JSON object");
  });
}

void RegistrationHelper::checkExist(const std::optional<std::string>& username,
                                    const std::optional<std::string>& identification, Completion<JSON> completion) {
  JSON members = JSON::object();
  // An absent argument leaves its key out of the body rather than sending it empty.
  if (username) members["username"] = *username;
  if (identification) {
    // The kind is read when the call is made, so `setRsspDocumentType` has to come first; at the
    // default `unkown` the type goes out as "".
    members["identificationType"] = identificationType(rsspDocumentType());
    members["identification"] = *identification;
  }
  auto held = std::make_shared<Completion<JSON>>(std::move(completion));
  if (!send(kCheckExistPath, serviceBody(std::move(members)), /*existenceCheck=*/true, [held](ServiceOutcome outcome) {
        // A call that was not sent leaves before the main-queue step, so neither the spinner nor
        // the failure message is touched here.
        if (outcome.kind == ServiceOutcome::Kind::notSent) return held->abandon("not sent: " + outcome.notSentReason);
        const bool unanswered = !outcome.reply;
        // Queued before the completion runs, so main-queue work the completion adds comes after
        // the spinner is hidden. The block takes only the flag, because the reply is moved out
        // below.
        DispatchQueue::main().async([unanswered] {
          // The top screen is looked up when the block runs, not when the call began, so the
          // message lands on whichever screen is in front by then.
          auto top = topmostViewController(keyWindowRootViewController());
          if (!top) return;
          hideSpinner(*top);
          // The callers hear nothing then: said as a failure, or the screen would seem to ignore the person.
          if (unanswered) showServerFailure(*top, 0);
        });
        if (unanswered) return held->abandon("the reply is no JSON object");
        (*held)(std::move(*outcome.reply));
      }))
    held->abandon("offline: nothing sent");
}
