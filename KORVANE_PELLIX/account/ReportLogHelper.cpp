/*
 * Builds a support report from the log file, a derived file name and a remark, and posts it
 * through the shared pinned client. The work is queued on the main queue, where the spinner starts
 * and the body is built; the reply handler then sorts the outcome into a request that was not
 * sent, a reply with a body, and everything else. The screen is held weakly throughout, so its
 * closing skips the spinner and toast calls but does not stop the report.
 */
#include "KORVANE_PELLIX/account/ReportLogHelper.h"

#include "KORVANE_PELLIX/core/DateHelpers.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/crypto/VexaKeystore.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"
#include "platform/uikit/UIViewController.h"

namespace {

constexpr const char* kUnsigned =
    "KORVANE_PELLIX/ReportLogHelper-sendSupportRequest(controller:title:message:completion:)-Signed request is "
    "invalid";

// Plain ASCII range tests keep the result independent of the locale and refuse each byte of a
// multi-byte UTF-8 character.
bool keeps(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '@' || c == '.';
}

}  // namespace

// For "a..b/é" the second dot follows a kept dot and becomes "_", the slash becomes "_", and the
// two bytes of é give a single "_", so the name starts "a._b__". An empty user name leaves just
// "_", the time and ".log".
std::string reportFileName(std::string_view username, std::string_view localTime) {
  std::string name;
  for (char c : username) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;  // the rest of a character already replaced
    if (!keeps(c))
      name.push_back('_');
    else if (c == '.' && !name.empty() && name.back() == '.')
      name.push_back('_');
    else
      name.push_back(c);
  }
  return name + "_" + std::string(localTime) + ".log";
}

std::shared_ptr<ReportLogHelper> ReportLogHelper::shared() {
  return Environment::current().shared<ReportLogHelper>([] { return std::make_shared<ReportLogHelper>(); });
}

void ReportLogHelper::sendSupportRequest(const std::shared_ptr<UIViewController>& controller, std::string title,
                                         std::string message, Completion<std::optional<Data>> completion) {
  // Both nested lambdas need the completion; the shared pointer gives them one object, which they
  // can use as non-const although their captures are const.
  auto held = std::make_shared<Completion<std::optional<Data>>>(std::move(completion));
  DispatchQueue::main().async([weak = std::weak_ptr<UIViewController>(controller), title = std::move(title),
                               message = std::move(message), held] {
    if (auto screen = weak.lock()) showSpinner(*screen);
    auto keystore = VexaKeystore::shared();
    JSON body = serviceBody(JSON{
        {"fileName", reportFileName(keystore->load("username").value_or(""), localString(Date(), "yyyyMMddHHmmss"))},
        {"file", logFileContents()},
        {"remark", title + " - " + message}});
    const auto session = ServiceSession::onSessionQueue();
    callService(
        "/reports/sendLogFile", body, ServiceAuth::accessToken(SecurityToken::shared()->accessToken),
        ServiceTrust::pinned(std::static_pointer_cast<PinningSSLDelegate>(shared())),
        Completion<ServiceOutcome>("ReportLogHelper.sendSupportRequest",
                                   [weak, held](ServiceOutcome outcome) {
                                     auto& done = *held;
                                     if (outcome.kind == ServiceOutcome::Kind::notSent) {
                                       log(kUnsigned, LogLevel::error);
                                       return done.abandon("the support report was not sent: " + outcome.notSentReason);
                                     }
                                     // An empty body is treated like no body at all, so data
                                     // passed to the completion holds at least one byte.
                                     if (outcome.replied() && outcome.data && !outcome.data->empty()) {
                                       // Queued before the completion runs, so work the completion
                                       // itself queues on the main queue comes after the spinner
                                       // is hidden.
                                       DispatchQueue::main().async([weak] {
                                         if (auto screen = weak.lock()) hideSpinner(*screen);
                                       });
                                       return done(std::move(outcome.data));
                                     }
                                     done(std::nullopt);
                                     if (!outcome.transportError) return;
                                     log(outcome.transportError->localizedDescription, LogLevel::error);
                                     DispatchQueue::main().async([weak] {
                                       if (auto screen = weak.lock()) {
                                         hideSpinner(*screen);
                                         showServerFailure(*screen, 0);
                                       }
                                     });
                                   }),
        session);
  });
}
