// The service's catalogue paths: the certificate authorities a credential can come from
// ("/systems/getCertificateAuthorities"), the certificate profiles each offers
// ("/systems/getCertificateProfiles") and the signing profiles ("/systems/getSigningProfiles"),
// as a test or the demo sets them.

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

// The CHECK admits a single row, id 1, so the table holds one whole list and a replacement cannot
// leave a second one beside it. Repeated calls do no harm.
void prepareAuthorityTable(StandIn& standIn) {
  standIn.database().execute(
      "CREATE TABLE IF NOT EXISTS certificate_authorities (id INTEGER PRIMARY KEY CHECK (id = 1), list TEXT)");
}

/// The signing profiles until set: a count of the owner's choice, and one without a count.
JSON defaultSigningProfiles() {
  return JSON::array({JSON{{"name", "CUSTOM_PROFILE"}, {"description", "A number of signatures you choose"}},
                      JSON{{"name", "UNLIMITED"}, {"description", "Unlimited signatures"}}});
}

/// The certificate profiles of an authority until set: two of the personal type, one of another.
JSON defaultCertificateProfiles() {
  return JSON::array(
      {JSON{{"name", "PERSONAL.2Y"}, {"description", "Personal signing, two years"}, {"type", "PERSONAL"}},
       JSON{{"name", "PERSONAL.3Y"}, {"description", "Personal signing, three years"}, {"type", "PERSONAL"}},
       JSON{{"name", "ORGANIZATION.1Y"}, {"description", "Organisation signing, one year"}, {"type", "ORGANIZATION"}}});
}

// One row per list, keyed "signing" for the signing profiles or "certificate:" plus the
// authority's name for that authority's certificate profiles.
void prepareCatalogueTable(StandIn& standIn) {
  standIn.database().execute("CREATE TABLE IF NOT EXISTS catalogues (name TEXT PRIMARY KEY, list TEXT)");
}

// Gives the stored list, or the fallback when no row has the name or its text is not valid JSON.
// Valid JSON is returned as it stands, without a check of its shape, so a stored empty list is an
// answer and does not bring the fallback back.
JSON catalogue(StandIn& standIn, const std::string& name, JSON fallback) {
  prepareCatalogueTable(standIn);
  auto rows = standIn.database().query("SELECT list FROM catalogues WHERE name = ?", {name});
  if (rows.empty()) return fallback;
  // With exceptions off, a bad text parses to a discarded value instead of throwing; a column that
  // yields no text is parsed as "", which is discarded as well.
  JSON list = JSON::parse(textOf(rows[0][0]).value_or(""), nullptr, /*allow_exceptions=*/false);
  return list.is_discarded() ? fallback : list;
}

// Replaces the whole list under the name; nothing is merged with what was stored before.
void setCatalogue(StandIn& standIn, const std::string& name, const JSON& list) {
  prepareCatalogueTable(standIn);
  standIn.database().execute("INSERT OR REPLACE INTO catalogues (name, list) VALUES (?, ?)", {name, list.dump()});
}

// Follows the same fallback rule as catalogue but does not create its table, so addSystemRoutes or
// setCertificateAuthorities must have run on this database first.
JSON certificateAuthorities(StandIn& standIn) {
  auto rows = standIn.database().query("SELECT list FROM certificate_authorities WHERE id = 1");
  if (rows.empty()) return defaultAuthorities();
  JSON list = JSON::parse(textOf(rows[0][0]).value_or(""), nullptr, /*allow_exceptions=*/false);
  return list.is_discarded() ? defaultAuthorities() : list;
}

}  // namespace

// Creates the table itself, so a list can be set before the routes are added; addSystemRoutes then
// finds the table and keeps the row.
void setCertificateAuthorities(StandIn& standIn, const JSON& authorities) {
  prepareAuthorityTable(standIn);
  standIn.database().execute("INSERT OR REPLACE INTO certificate_authorities (id, list) VALUES (1, ?)",
                             {authorities.dump()});
}

// Gives code outside this file the same list the route answers with, since certificateAuthorities
// has internal linkage.
JSON certificateAuthorityList(StandIn& standIn) { return certificateAuthorities(standIn); }

void setSigningProfiles(StandIn& standIn, const JSON& profiles) { setCatalogue(standIn, "signing", profiles); }

JSON signingProfiles(StandIn& standIn) { return catalogue(standIn, "signing", defaultSigningProfiles()); }

// The prefix keeps an authority's profiles apart from the signing profiles: "STANDIN-CA" is stored
// under "certificate:STANDIN-CA", and even an authority called "signing" gets a key of its own.
void setCertificateProfiles(StandIn& standIn, const std::string& authority, const JSON& profiles) {
  setCatalogue(standIn, "certificate:" + authority, profiles);
}

// The authority is not looked up in the authority list: a name nobody has set profiles for gets
// the default three, not an error.
JSON certificateProfiles(StandIn& standIn, const std::string& authority) {
  return catalogue(standIn, "certificate:" + authority, defaultCertificateProfiles());
}

// Both tables are created before the routes are added, because the authorities handler reads its
// table without creating it. The handlers read the lists anew on each request, so a list set later
// shows in the next reply.
void addSystemRoutes(StandIn& standIn) {
  prepareCatalogueTable(standIn);
  prepareAuthorityTable(standIn);
  standIn.addRoute(
      "/systems/getCertificateAuthorities",
      Route{TokenForm::bearer,
            "session",
            Presence::optional,
            {{"requestID", JSONType::string}, {"lang", JSONType::string}, {"certificates", JSONType::string}},
            [](Call& call, StandIn& self) -> Reply {
              if (auto refused = requestIDRefusal(call, RequestIDShape::leadingBlank)) return *refused;
              // "none" is the one value answered; the reply carries the authority list without
              // certificates of its own accord.
              if (call.body["certificates"] != "none") return failure(9400, "certificates must be \"none\"", {}, 400);
              return success(JSON{{"certificateAuthorities", certificateAuthorities(self)}});
            }});
  standIn.addRoute("/systems/getSigningProfiles",
                   Route{TokenForm::bearer,
                         "session",
                         Presence::optional,
                         {{"requestID", JSONType::string}, {"lang", JSONType::string}},
                         [](Call& call, StandIn& self) -> Reply {
                           if (auto refused = requestIDRefusal(call, RequestIDShape::leadingBlank)) return *refused;
                           return success(JSON{{"profiles", signingProfiles(self)}});
                         }});
  standIn.addRoute("/systems/getCertificateProfiles",
                   Route{TokenForm::bearer,
                         "session",
                         Presence::optional,
                         {{"requestID", JSONType::string}, {"lang", JSONType::string}, {"caName", JSONType::string}},
                         [](Call& call, StandIn& self) -> Reply {
                           if (auto refused = requestIDRefusal(call, RequestIDShape::leadingBlank)) return *refused;
                           const std::string authority = stringOr(call.body, "caName");
                           // An empty name is refused here, as it would otherwise be looked up
                           // under the bare key "certificate:" and answered with the defaults.
                           if (authority.empty()) return failure(9400, "caName names the authority", {}, 400);
                           return success(JSON{{"profiles", certificateProfiles(self, authority)}});
                         }});
}

}  // namespace standin
