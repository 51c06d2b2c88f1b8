// The service's utilities: the parsing of a certificate named by its credential or its
// thumbprint ("/utilities/x509/parse"); the certificate detail screen gives it behaviour later.

#include "service/StandInServer.h"
#include "service/routes/Approvals.h"
#include "service/routes/Owners.h"
#include "service/routes/Routes.h"

namespace standin {

void addUtilityRoutes(StandIn& standIn) {
  standIn.addRoute("/utilities/x509/parse",
                   Route{TokenForm::bearer,
                         "session",
                         Presence::optional,
                         {{"requestID", JSONType::string, false},
                          {"lang", JSONType::string, false},
                          {"credentialID", JSONType::integer, false},
                          {"thumbprint", JSONType::string, false}},
                         [](Call& call, StandIn&) -> Reply {
                           // An empty object is what the phone sends for an input it cannot name.
                           if (call.body.empty()) return success();
                           if (auto refused = requestIDRefusal(call, RequestIDShape::leadingBlank)) return *refused;
                           if (call.body.contains("credentialID") == call.body.contains("thumbprint"))
                             return failure(9400, "one of credentialID and thumbprint", {}, 400);
                           return success();
                         }});
}

}  // namespace standin
