// The inbox path: the owner's messages and meeting invitations ("/messages/list").

#include "service/Database.h"
#include "service/DeviceCrypto.h"
#include "service/StandInServer.h"
#include "service/routes/Approvals.h"
#include "service/routes/Owners.h"
#include "service/routes/Routes.h"

namespace standin {
namespace {

/// The caller's messages in the order a test added them.
Reply listMessages(Call& call, StandIn& standIn) {
  // Checked before the database is touched, so a request with the wrong blank gets HTTP 400 and no
  // list.
  if (!hasOneLeadingBlank(call.body))
    return failure(9400, "requestID is the request identifier after one blank", {}, 400);
  JSON messages = JSON::array();
  // The owner comes from the bearer token and not from the body, so a caller reads only rows filed
  // under its own name.
  for (auto& row :
       standIn.database().query("SELECT body FROM messages WHERE owner = ? ORDER BY id", {call.token->owner})) {
    // A NULL body is read as "{}" and listed as an empty object. Text that does not parse yields a
    // discarded value instead of an exception, and that row is left out while the others are still
    // sent.
    JSON message = JSON::parse(textOf(row[0]).value_or("{}"), nullptr, /*allow_exceptions=*/false);
    if (!message.is_discarded()) messages.push_back(std::move(message));
  }
  return success(JSON{{"responseID", newUUID()}, {"messages", std::move(messages)}});
}

}  // namespace

void addMessageRoutes(StandIn& standIn) {
  prepareApprovalTables(standIn);
  standIn.addRoute("/messages/list", Route{TokenForm::bearer,
                                           "session",
                                           Presence::optional,
                                           {{"requestID", JSONType::string}, {"lang", JSONType::string}},
                                           listMessages});
}

}  // namespace standin
