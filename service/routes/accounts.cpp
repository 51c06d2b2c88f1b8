// The owners' paths before and beside activation: whether a user name or an identity document
// already has an owner ("/owners/checkExist"), and the owner registration of the chip road with
// the identity service's evidence ("/owners/registration"). The account packages add their
// owner paths here.

#include "service/Database.h"
#include "service/StandInServer.h"
#include "service/routes/Approvals.h"
#include "service/routes/Evidence.h"
#include "service/routes/Owners.h"
#include "service/routes/Registrations.h"
#include "service/routes/Routes.h"

namespace standin {
namespace {

/// Whether an owner who is not "DELETED" has the user name, or the document (its type when one
/// is given, and its number).
bool ownerExists(StandIn& standIn, const JSON& body) {
  const bool byName = body.contains("username");
  const bool byDocument = body.contains("identification");
  const std::string username = stringOr(body, "username");
  const std::string type = stringOr(body, "identificationType");
  const std::string identification = stringOr(body, "identification");
  for (const auto& row : standIn.database().query("SELECT username, info, state FROM owners")) {
    if (textOf(row[2]).value_or("") == "DELETED") continue;
    if (byName && textOf(row[0]).value_or("") == username) return true;
    if (!byDocument) continue;
    JSON info = JSON::parse(textOf(row[1]).value_or("{}"), nullptr, /*allow_exceptions=*/false);
    if (!info.is_object() || stringOr(info, "identification") != identification) continue;
    if (type.empty() || stringOr(info, "identificationType") == type) return true;
  }
  return false;
}

Reply checkExist(Call& call, StandIn& standIn) { return success(JSON{{"exist", ownerExists(standIn, call.body)}}); }

/// The service's name of the document type a chip-road token names.
std::string identificationTypeOf(const std::string& documentType) {
  if (documentType == "CITIZEN_CARD") return "CITIZENCARD";
  if (documentType == "PASSPORT") return "PASSPORT";
  if (documentType == "IDENTITY_CARD") return "IDENTITYCARD";
  return "";
}

/// The owner the identity service's evidence proves: the document, phone and address come from
/// the token, never from the body.
Reply registration(Call& call, StandIn& standIn) {
  JSON claims;
  if (auto refused = evidenceRefusal(standIn, call.body, &claims)) return *refused;
  if (stringOr(claims, "document_number").empty())
    return failure(approvalCode::wrongEvidence, "The evidence proves no identity document");
  if (!isPNGPicture(stringOr(call.body, "handSignature")))
    return failure(9400, "handSignature is not a PNG picture", {}, 400);
  return registerNewOwner(
      standIn, RegisteredOwner{stringOr(call.body, "username"), identificationTypeOf(stringOr(claims, "document_type")),
                               stringOr(claims, "document_number"), stringOr(claims, "full_name"),
                               stringOr(claims, "phone_number"), stringOr(claims, "email")});
}

}  // namespace

void addAccountRoutes(StandIn& standIn) {
  prepareOwnerTables(standIn);
  standIn.addRoute("/owners/checkExist", Route{TokenForm::none,
                                               "",
                                               Presence::optional,
                                               {{"requestID", JSONType::string},
                                                {"lang", JSONType::string},
                                                {"username", JSONType::string, false},
                                                {"identificationType", JSONType::string, false},
                                                {"identification", JSONType::string, false}},
                                               checkExist});
  standIn.addRoute("/owners/registration", Route{TokenForm::none,
                                                 "",
                                                 Presence::optional,
                                                 {{"username", JSONType::string},
                                                  {"identityEvidence", JSONType::string},
                                                  {"handSignature", JSONType::string},
                                                  {"registerTrialCert", JSONType::boolean}},
                                                 registration});
}

}  // namespace standin
