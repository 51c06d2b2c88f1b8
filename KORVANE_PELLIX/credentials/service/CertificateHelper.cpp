#include "KORVANE_PELLIX/credentials/service/CertificateHelper.h"

#include "KORVANE_PELLIX/core/ServiceCall.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "platform/foundation/Environment.h"

std::shared_ptr<CertificateHelper> CertificateHelper::shared() {
  return Environment::current().shared<CertificateHelper>([] { return std::make_shared<CertificateHelper>(); });
}

void CertificateHelper::credentialList(const std::shared_ptr<UIViewController>& /*controller*/,
                                       Completion<std::optional<Data>> completion) {
  callService("/credentials/list", serviceBody(JSON{{"certInfo", true}}, RequestIDForm::leadingBlank),
              ServiceAuth::accessToken(SecurityToken::shared()->accessToken),
              ServiceTrust::pinned(std::static_pointer_cast<PinningSSLDelegate>(shared())),
              Completion<ServiceOutcome>("CertificateHelper.credentialList",
                                         [completion = std::move(completion)](ServiceOutcome outcome) mutable {
                                           if (outcome.replied())
                                             completion(std::move(outcome.data));
                                           else
                                             completion(std::nullopt);
                                         }));
}
