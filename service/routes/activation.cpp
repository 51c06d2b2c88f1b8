// The activation paths: the password login of the second login screen ("/activate/login").

#include "service/routes/Owners.h"
#include "service/routes/Routes.h"

namespace standin {
namespace {

/// The owner's password login for the activation of a device: an access token of the scope
/// "activation", or 3202 while the account waits for the operator's approval.
Reply activationLogin(Call& call, StandIn& standIn) {
  if (call.basicPrefix != "USERNAME") return failure(9402, "an activation login names its user", {}, 403);
  auto owner = findOwner(standIn, call.basicId);
  if (!owner) return failure(3000, "The user name or password is not correct");
  if (auto refused = checkOwnerPassword(standIn, *owner, call.basicPassword)) return *refused;
  if (owner->state == "PENDING") return failure(3202, "The account is waiting for approval");
  return activationLoginReply(standIn, *owner);
}

}  // namespace

void addActivationRoutes(StandIn& standIn) {
  prepareOwnerTables(standIn);
  standIn.addRoute("/activate/login", Route{TokenForm::basic,
                                            "",
                                            Presence::optional,
                                            {{"requestID", JSONType::string}, {"lang", JSONType::string}},
                                            activationLogin});
}

}  // namespace standin
