/*
 * Turns a fixed list of REST paths into full URL texts by putting the configuration's link in
 * front of each. apiEndpoints() builds the table on first use and hands out the same one
 * afterwards. text() looks a path up in it, and url() starts from text() and then parses and
 * checks what it found. If the configuration could not be loaded, the table stays empty and both
 * lookups give nothing whatever the path.
 */
#include "KORVANE_PELLIX/core/ApiEndpoints.h"

#include "KORVANE_PELLIX/core/AWSV4Info.h"
#include "KORVANE_PELLIX/core/ProcessValue.h"

namespace {

// Carries no data: it is the tag argument that sets the endpoint table apart from other values
// kept through processValue.
struct ApiEndpointsTag {};

}  // namespace

// The views point at string literals, which last as long as the program, so a caller may keep
// them. The vector is a function-local static, built by the first call with the language guarding
// against concurrent initialisation. A path has to be listed here for text() and url() to find it,
// since the table's keys come from this list alone. Keep the leading "/": the link ends without
// one, and the two are joined with nothing between them.
const std::vector<std::string_view>& ApiEndpoints::paths() {
  static const std::vector<std::string_view> all = {"/activate/initialize",
                                                    "/activate/retrieveActivationCode",
                                                    "/activate/sendDevice",
                                                    "/activate/login",
                                                    "/preLogin",
                                                    "/loginSSO",
                                                    "/login",
                                                    "/revoke",
                                                    "/requests/info",
                                                    "/requests/list",
                                                    "/requests/confirm",
                                                    "/requests/cancel",
                                                    "/credentials/approve",
                                                    "/credentials/sendAuthorizeKeySignature",
                                                    "/credentials/info",
                                                    "/credentials/list",
                                                    "/credentials/activate/request",
                                                    "/credentials/activate/response",
                                                    "/credentials/changePassphrase",
                                                    "/credentials/resetPassphrase",
                                                    "/credentials/changeEmail",
                                                    "/credentials/change/request",
                                                    "/credentials/change/response",
                                                    "/credentials/sendActivationCode",
                                                    "/credentials/upgrade/initialize",
                                                    "/credentials/upgrade/request",
                                                    "/credentials/upgrade/response",
                                                    "/credentials/renew/request",
                                                    "/utilities/x509/parse",
                                                    "/systems/getCertificateAuthorities",
                                                    "/systems/getSigningProfiles",
                                                    "/systems/getCertificateProfiles",
                                                    "/systems/getPaymentProviders",
                                                    "/orders/checkout",
                                                    "/orders/list",
                                                    "/orders/info",
                                                    "/pki-sims/activate/initialize",
                                                    "/pki-sims/activate/request",
                                                    "/pki-sims/activate/response",
                                                    "/pki-sims/reload/request",
                                                    "/pki-sims/reload/response",
                                                    "/messages/list",
                                                    "/qrCode/scan",
                                                    "/qrCode/confirm",
                                                    "/qrCode/cancel",
                                                    "/registrations/initialize",
                                                    "/registrations/reSendOTP",
                                                    "/registrations/verify",
                                                    "/registrations/finalize",
                                                    "/owners/checkExist",
                                                    "/owners/registration",
                                                    "/owners/delete",
                                                    "/owners/changePassword",
                                                    "/owners/resetPassword",
                                                    "/queries/owner/history",
                                                    "/queries/credential/history",
                                                    "/reports/sendLogFile"};
  return all;
}

// The match is exact, so "/login" is found while "login" and "/login/" are not. The map's
// std::less<> comparator lets find() take the string_view without building a std::string key. The
// result is a copy, which the caller may change without touching the table.
std::optional<std::string> ApiEndpoints::text(std::string_view path) const {
  auto found = entries_.find(path);
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

// Parses the entry afresh on each call, so a malformed link shows up here, as nothing for every
// path, and not when the table is built.
std::optional<URL> ApiEndpoints::url(std::string_view path) const {
  auto entry = text(path);
  if (!entry) return std::nullopt;
  // Parsing alone is not enough, because a text can form a URL and still lack a scheme or host. An
  // absent scheme is an empty optional, which equals neither "https" nor "http", so it is refused
  // by the same comparison as a foreign scheme.
  auto url = URL::make(*entry);
  // Only a web address with a host can carry a service call.
  if (!url || !url->host() || url->host()->empty() ||
      (url->scheme() != std::optional<std::string>("https") && url->scheme() != std::optional<std::string>("http")))
    return std::nullopt;
  return url;
}

// Being a friend of the class, this function can fill the private map directly; readers then get
// the table by const reference.
const ApiEndpoints& apiEndpoints() {
  return processValue<ApiEndpointsTag, ApiEndpoints>([] {
    ApiEndpoints table;
    // With a null configuration the loop is skipped and the empty table is what gets kept, so it
    // is not filled later in the same process. Otherwise a link "L" and the path "/login" give the
    // key "/login" with the text "L/login". A path listed twice would be harmless, as emplace
    // keeps the first entry.
    if (auto info = AWSV4Info::shared())
      for (auto path : ApiEndpoints::paths()) table.entries_.emplace(path, info->link + std::string(path));
    return table;
  });
}
