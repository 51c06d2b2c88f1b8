// The service's catalogue paths: the certificate authorities a credential can come from
// ("/systems/getCertificateAuthorities"), as a test or the demo sets them.

#include "service/Database.h"
#include "service/StandInServer.h"
#include "service/routes/Approvals.h"
#include "service/routes/Owners.h"
#include "service/routes/Routes.h"

namespace standin {
namespace {

/// The list until one is set: one authority, for the demo.
JSON defaultAuthorities() {
  return JSON::array(
      {JSON{{"name", "STANDIN-CA"}, {"description", "The stand-in's authority"}, {"productionEnabled", true}}});
}

void prepareAuthorityTable(StandIn& standIn) {
  standIn.database().execute(
      "CREATE TABLE IF NOT EXISTS certificate_authorities (id INTEGER PRIMARY KEY CHECK (id = 1), list TEXT)");
}

JSON certificateAuthorities(StandIn& standIn) {
  auto rows = standIn.database().query("SELECT list FROM certificate_authorities WHERE id = 1");
  if (rows.empty()) return defaultAuthorities();
  JSON list = JSON::parse(textOf(rows[0][0]).value_or(""), nullptr, /*allow_exceptions=*/false);
  return list.is_discarded() ? defaultAuthorities() : list;
}

}  // namespace

void setCertificateAuthorities(StandIn& standIn, const JSON& authorities) {
  prepareAuthorityTable(standIn);
  standIn.database().execute("INSERT OR REPLACE INTO certificate_authorities (id, list) VALUES (1, ?)",
                             {authorities.dump()});
}

void addSystemRoutes(StandIn& standIn) {
  prepareAuthorityTable(standIn);
  standIn.addRoute(
      "/systems/getCertificateAuthorities",
      Route{TokenForm::bearer,
            "session",
            Presence::optional,
            {{"requestID", JSONType::string}, {"lang", JSONType::string}, {"certificates", JSONType::string}},
            [](Call& call, StandIn& self) -> Reply {
              if (auto refused = requestIDRefusal(call, RequestIDShape::leadingBlank)) return *refused;
              if (call.body["certificates"] != "none") return failure(9400, "certificates must be \"none\"", {}, 400);
              return success(JSON{{"certificateAuthorities", certificateAuthorities(self)}});
            }});
}

}  // namespace standin
