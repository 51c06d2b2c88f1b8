// The service's catalogue paths: the certificate authorities a credential can come from
// ("/systems/getCertificateAuthorities"); the activation-code screen gives it behaviour later.

#include "service/StandInServer.h"
#include "service/routes/Approvals.h"
#include "service/routes/Owners.h"
#include "service/routes/Routes.h"

namespace standin {

void addSystemRoutes(StandIn& standIn) {
  standIn.addRoute(
      "/systems/getCertificateAuthorities",
      Route{TokenForm::bearer,
            "session",
            Presence::optional,
            {{"requestID", JSONType::string}, {"lang", JSONType::string}, {"certificates", JSONType::string}},
            [](Call& call, StandIn&) -> Reply {
              if (auto refused = requestIDRefusal(call, RequestIDShape::leadingBlank)) return *refused;
              if (call.body["certificates"] != "none") return failure(9400, "certificates must be \"none\"", {}, 400);
              return success();
            }});
}

}  // namespace standin
