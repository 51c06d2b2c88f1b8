#pragma once

namespace standin {

class StandIn;

/// Adds the service's own paths to a stand-in that has just started. Each area of the service
/// keeps its paths, schemas and handlers in routes/<area>.cpp and is called from here.
void addServiceRoutes(StandIn& standIn);

/// "/login", "/preLogin", "/loginSSO", "/revoke" (routes/session.cpp).
void addSessionRoutes(StandIn& standIn);
/// "/activate/login", "/activate/retrieveActivationCode", "/activate/initialize",
/// "/activate/sendDevice" (routes/activation.cpp).
void addActivationRoutes(StandIn& standIn);
/// "/requests/list", "/requests/info", "/requests/confirm", "/requests/cancel" (routes/requests.cpp).
void addRequestRoutes(StandIn& standIn);
/// "/credentials/list", "info", "activate/request", "activate/response", "changePassphrase",
/// "change/request", "change/response", "changeEmail", "resetPassphrase", "sendActivationCode",
/// "approve", "sendAuthorizeKeySignature" (routes/credentials.cpp).
void addCredentialRoutes(StandIn& standIn);
/// "/systems/getCertificateAuthorities" (routes/systems.cpp).
void addSystemRoutes(StandIn& standIn);
/// "/utilities/x509/parse" (routes/utilities.cpp).
void addUtilityRoutes(StandIn& standIn);
/// "/messages/list" (routes/messages.cpp).
void addMessageRoutes(StandIn& standIn);
/// "/orders/list", "/orders/info", "/orders/checkout", "/systems/getPaymentProviders"
/// (routes/orders.cpp).
void addOrderRoutes(StandIn& standIn);
/// "/qrCode/scan", "/qrCode/confirm", "/qrCode/cancel" (routes/qrcode.cpp).
void addQrCodeRoutes(StandIn& standIn);
/// "/reports/sendLogFile" (routes/reports.cpp).
void addReportRoutes(StandIn& standIn);
/// "/registrations/initialize", "/registrations/reSendOTP", "/registrations/verify",
/// "/registrations/finalize" (routes/registrations.cpp).
void addRegistrationRoutes(StandIn& standIn);
/// "/owners/changePassword", "/owners/resetPassword", "/owners/checkExist",
/// "/owners/registration" (routes/accounts.cpp).
void addAccountRoutes(StandIn& standIn);
/// "/queries/owner/history", "/queries/credential/history" (routes/queries.cpp).
void addQueryRoutes(StandIn& standIn);
/// The help and privacy pages ("/en/faq", "/vi/faq", "/en/privacy", "/vi/privacy").
void addPageRoutes(StandIn& standIn);
/// "/pki-sims/activate/initialize", "request", "response", "/pki-sims/reload/request",
/// "response" (routes/pkisims.cpp).
void addPkiSimRoutes(StandIn& standIn);
/// The help, privacy and terms pages ("/en/faq", "/vi/faq", "/en/privacy", "/vi/privacy", "/en/terms",
/// "/vi/terms").
void addPageRoutes(StandIn& standIn);

}  // namespace standin
