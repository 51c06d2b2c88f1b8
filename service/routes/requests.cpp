// The pending-request list ("/requests/list") and the inbox messages ("/messages/list") of the
// owner of the session.

#include "service/DeviceCrypto.h"
#include "service/routes/Owners.h"
#include "service/routes/Routes.h"

#include <cmath>
#include <ctime>

namespace standin {
namespace {

/// "yyyyMMddHHmmss" in UTC.
std::string utcStamp(double seconds) {
  std::time_t t = static_cast<std::time_t>(std::floor(seconds));
  std::tm tm{};
  gmtime_r(&t, &tm);
  char out[16];
  std::strftime(out, sizeof out, "%Y%m%d%H%M%S", &tm);
  return out;
}

/// The owner's requests still waiting, oldest first: the stored row, then whatever the request's
/// details carry (which wins: a test shapes an entry through them).
Reply listRequests(Call& call, StandIn& standIn) {
  auto rows = standIn.database().query(
      "SELECT id, type, created, expires, details FROM requests WHERE kind = 'request' AND owner = ? AND "
      "state = 'PENDING' AND expires > ? ORDER BY created",
      {call.token->owner, call.now});
  JSON requests = JSON::array();
  for (const auto& row : rows) {
    JSON entry{{"transactionID", textOf(row[0]).value_or("")},
               {"type", textOf(row[1]).value_or("")},
               {"createdDt", utcStamp(realOf(row[2]).value_or(0))},
               {"expiredDt", utcStamp(realOf(row[3]).value_or(0))}};
    JSON details = JSON::parse(textOf(row[4]).value_or("{}"), nullptr, /*allow_exceptions=*/false);
    if (details.is_object())
      for (auto it = details.begin(); it != details.end(); ++it) entry[it.key()] = it.value();
    requests.push_back(std::move(entry));
  }
  return success(JSON{{"responseID", newUUID()}, {"requests", std::move(requests)}});
}

/// The stand-in keeps no inbox: an empty one.
Reply listMessages(Call&, StandIn&) { return success(JSON{{"responseID", newUUID()}, {"messages", JSON::array()}}); }

const std::vector<Field> kListSchema = {{"requestID", JSONType::string}, {"lang", JSONType::string}};

}  // namespace

void addRequestRoutes(StandIn& standIn) {
  standIn.addRoute("/requests/list",
                   Route{TokenForm::bearer, "session", Presence::optional, kListSchema, listRequests});
  standIn.addRoute("/messages/list",
                   Route{TokenForm::bearer, "session", Presence::optional, kListSchema, listMessages});
}

}  // namespace standin
