// The owner's waiting requests ("/requests/list") and the approval paths of one: its details
// ("/requests/info"), its confirmation ("/requests/confirm") and its refusal ("/requests/cancel").

#include "service/CodeLedger.h"
#include "service/Database.h"
#include "service/DeviceCrypto.h"
#include "service/DeviceLedger.h"
#include "service/RequestLedger.h"
#include "service/StandInServer.h"
#include "service/routes/Approvals.h"
#include "service/routes/Challenges.h"
#include "service/routes/Evidence.h"
#include "service/routes/Owners.h"
#include "service/routes/Routes.h"

#include <algorithm>
#include <set>
#include <variant>

namespace standin {
namespace {

using namespace approvalCode;

/// Members of a request's details that steer the stand-in and never reach the device.
constexpr char kAuthorizeKeyFlag[] = "_authorizeKey";   // Boolean: confirmations get 3243
constexpr char kCertificatesCount[] = "_certificates";  // integer: issued after 3243 (1)

// Used by the list, info and cancel paths. confirmRequest does not call it, because its
// "requestID" is the bare "responseID" that requestInfo gave out.
std::optional<Reply> badRequestID(const Call& call) {
  if (hasOneLeadingBlank(call.body)) return std::nullopt;
  return failure(9400, "requestID is the request identifier after one blank", {}, 400);
}

// A missing header and an empty one are different: the empty one is compared with the request's
// cluster like any other name and fits only a request without one.
std::optional<std::string> clusterHeader(const Call& call) {
  auto found = call.headers.find("x-cluster-name");
  if (found == call.headers.end()) return std::nullopt;
  return found->second;
}

/// The owner's request in a state that may still be answered, or the reply that refuses it. A
/// cluster header must name the request's cluster; a clustered request must carry it when
/// `clusterRequired`.
std::variant<PendingRequest, Reply> answerableRequest(StandIn& standIn, const Call& call, const std::string& id,
                                                      bool clusterRequired) {
  auto request = standIn.requestLedger().pendingRequest(id);
  // A request that does not exist, one of another kind such as "qr" and one of another owner share
  // this reply.
  if (!request || request->kind != "request" || request->owner != call.token->owner)
    return failure(notFound, "The request was not found");
  auto cluster = clusterHeader(call);
  // For a request in cluster "a", the header "b" is always refused, and a missing header only when
  // `clusterRequired`. A request without a cluster passes without the header.
  if ((cluster && *cluster != request->clusterName) || (clusterRequired && !request->clusterName.empty() && !cluster))
    return failure(notFound, "The request was not found in this cluster");
  // The state is looked at last, so only the owner, with a fitting cluster, learns that a request
  // has expired or is settled.
  if (request->state == "EXPIRED") return failure(expired, "The request has expired");
  if (request->state != "PENDING") return failure(notPending, "The request is no longer pending");
  return *request;
}

// A credential request counts when its details name an "iccid". confirmRequest then asks for the
// SIM PIN as well.
bool isSimType(const PendingRequest& request) {
  return request.type == "SIGN_PKI_SIM" ||
         (isCredentialType(request.type) && !stringOr(request.details, "iccid").empty());
}

Reply requestInfo(Call& call, StandIn& standIn) {
  if (auto refused = badRequestID(call)) return *refused;
  auto found =
      answerableRequest(standIn, call, call.body["transactionID"].get<std::string>(), /*clusterRequired=*/false);
  if (auto* refused = std::get_if<Reply>(&found)) return *refused;
  PendingRequest request = std::get<PendingRequest>(found);

  // The service may move a request to another cluster; later calls then carry the new one.
  if (auto moved = request.details.find("xClusterName"); moved != request.details.end() && moved->is_string())
    standIn.database().execute("UPDATE requests SET cluster = ? WHERE id = ?", {moved->get<std::string>(), request.id});

  // Keeps what the confirmation will need. confirmRequest finds this record by its "responseID",
  // so a request has to be read here before it can be confirmed. The device is the reading one,
  // and its one-time code is the one checked later.
  Approval approval;
  approval.kind = "request";
  approval.target = request.id;
  approval.stage = "approve";
  approval.owner = request.owner;
  approval.device = call.token->device;
  approval.iccid = stringOr(request.details, "iccid");
  approval.type = request.type;
  approval.assignKey = isCredentialType(request.type);
  approval.authorizeKey = boolOr(request.details, kAuthorizeKeyFlag, false);
  approval.certificates = static_cast<int>(integerOr(request.details, kCertificatesCount, 1));
  // Comes before the challenges because they are filed under this identifier.
  const std::string responseID = recordApproval(standIn, approval);

  JSON members{{"type", request.type},
               {"createdDt", serviceTimestamp(request.createdAt)},
               {"expiredDt", serviceTimestamp(request.expiresAt)}};
  // Details may replace the type and the two dates set above. "authData" and "responseID" are
  // written after this loop, so details cannot replace those. Names that begin with an underscore
  // stay behind.
  for (auto it = request.details.begin(); it != request.details.end(); ++it)
    if (it.key().rfind('_', 0) != 0) members[it.key()] = it.value();
  members["authData"] = issueChallenge(standIn, "authData", responseID);
  // A second challenge, only for types that assign a key; the approval recorded above carries the
  // same flag.
  if (approval.assignKey) members["assignKeyData"] = issueChallenge(standIn, "assignKeyData", responseID);
  members["responseID"] = responseID;
  if (request.type == "SYNC") {
    // The code the owner types comes by another channel, in the request's format; every reading
    // of the request sends a new one (the device's resend waits out "nextOtpDelay" itself).
    CodeRule rule;
    rule.format = stringOr(request.details, "otpFormat", "XXXXXX");
    // Filed under the owner and "SYNC", the same pair confirmRequest checks, and not under the
    // device or the request.
    standIn.codeLedger().issueCode(request.owner, "SYNC", rule);
    members["otpFormat"] = rule.format;
  }
  return success(std::move(members));
}

/// Whether "attributeTypesAllow" holds every mandatory attribute of the request once and
/// nothing the request did not offer.
bool attributesFit(const PendingRequest& request, const JSON& body) {
  // A missing or malformed list does not fit, even when the request has no mandatory attribute.
  auto allowed = body.find("attributeTypesAllow");
  if (allowed == body.end() || !allowed->is_array()) return false;
  std::set<std::string> offered, mandatory, seen;
  if (auto asked = request.details.find("attributesToReturn"); asked != request.details.end() && asked->is_array())
    for (auto& attribute : *asked) {
      if (!attribute.is_object()) continue;
      std::string type = stringOr(attribute, "attributeType");
      offered.insert(type);
      if (boolOr(attribute, "require", false)) mandatory.insert(type);
    }
  for (auto& type : *allowed) {
    if (!type.is_string()) return false;
    std::string text = type.get<std::string>();
    // insert() reports false for a value already there, which catches an attribute named twice.
    if (!offered.count(text) || !seen.insert(text).second) return false;
  }
  // std::includes needs both ranges sorted, which std::set gives. If name and phone are offered
  // and name is mandatory, then [name] and [name, phone] fit, while [phone] lacks name and [name,
  // name] has already failed above. An empty list fits when nothing is mandatory.
  return std::includes(seen.begin(), seen.end(), mandatory.begin(), mandatory.end());
}

// All checks come before acceptApproval, the step that carries the approval out. Their order
// decides which refusal a caller with several mistakes gets; the one-time code is looked at last.
Reply confirmRequest(Call& call, StandIn& standIn) {
  auto approval = findApproval(standIn, call.body["requestID"].get<std::string>());
  const std::string transactionID = call.body["transactionID"].get<std::string>();
  // The approval must have been recorded for this very transaction, so the "responseID" of one
  // request cannot confirm another.
  if (!approval || approval->kind != "request" || approval->stage != "approve" || approval->target != transactionID)
    return failure(notFound, "The request was not found");
  // Asked again because the request may have expired, been settled or changed cluster since
  // requestInfo. This time a clustered request must carry its header.
  auto found = answerableRequest(standIn, call, transactionID, /*clusterRequired=*/true);
  if (auto* refused = std::get_if<Reply>(&found)) return *refused;
  PendingRequest request = std::get<PendingRequest>(found);

  if (auto refused = signatureRefusal(standIn, *approval, call.body)) return *refused;
  if (isSimType(request) &&
      !simPinMatches(standIn, stringOr(request.details, "iccid"), stringOr(call.body, "pkiSimPin")))
    return failure(wrongSimPin, "The SIM PIN is not correct");
  if (request.type == "AUTHENTICATION" && !attributesFit(request, call.body))
    return failure(wrongAttributes, "The released attributes do not fit the request");
  if (stringOr(request.details, "confirmationPolicy") == "IDENTITY")
    if (auto refused = evidenceRefusal(standIn, call.body)) return *refused;

  const std::string otp = stringOr(call.body, "otp");
  const bool sync = request.type == "SYNC";
  // A "SYNC" request is confirmed with the code sent to the owner, any other with the device's own
  // code. That one is checked without rotating it; spending it is left to acceptApproval. A
  // missing "otp" reads as an empty text and goes through the same check.
  const bool codeOK =
      sync ? standIn.codeLedger().checkCode(request.owner, "SYNC", otp).result == CodeCheck::ok
           : standIn.deviceLedger().checkDeviceOTP(approval->device, otp, /*rotate=*/false) == OTPCheck::ok;
  if (!codeOK) return failure(wrongCode, "The one-time code is not correct");

  // The code is spent now: the device gets its next one. A "SYNC" code was the owner's.
  return acceptApproval(standIn, *approval, /*spendDeviceCode=*/!sync);
}

/// The owner's requests still waiting, oldest first: the stored row, then whatever the request's
/// details carry (which wins: a test shapes an entry through them), members that steer the
/// stand-in left out.
Reply listRequests(Call& call, StandIn& standIn) {
  if (auto refused = badRequestID(call)) return *refused;
  // The time is compared as well as the state, so a request whose time has run out is left out
  // even while its row still says "PENDING".
  auto rows = standIn.database().query(
      "SELECT id, type, created, expires, details FROM requests WHERE kind = 'request' AND owner = ? AND "
      "state = 'PENDING' AND expires > ? ORDER BY created",
      {call.token->owner, call.now});
  JSON requests = JSON::array();
  for (const auto& row : rows) {
    JSON entry{{"transactionID", textOf(row[0]).value_or("")},
               {"type", textOf(row[1]).value_or("")},
               {"createdDt", serviceTimestamp(realOf(row[2]).value_or(0))},
               {"expiredDt", serviceTimestamp(realOf(row[3]).value_or(0))}};
    // Details that do not parse as an object cost the entry only its extra members; the four from
    // the row are still listed.
    JSON details = JSON::parse(textOf(row[4]).value_or("{}"), nullptr, /*allow_exceptions=*/false);
    if (details.is_object())
      for (auto it = details.begin(); it != details.end(); ++it)
        if (!it.key().starts_with("_")) entry[it.key()] = it.value();
    requests.push_back(std::move(entry));
  }
  // This "responseID" is not recorded as an approval, so it cannot be used to confirm anything;
  // that takes the one from requestInfo.
  return success(JSON{{"responseID", newUUID()}, {"requests", std::move(requests)}});
}

Reply cancelRequest(Call& call, StandIn& standIn) {
  if (auto refused = badRequestID(call)) return *refused;
  // The comparison is exact, including case, and comes before the request is looked up, so another
  // reason leaves the request waiting.
  if (call.body["denyReason"] != "Not accept this transaction")
    return failure(9400, "denyReason is not one the service knows", {}, 400);
  auto found =
      answerableRequest(standIn, call, call.body["transactionID"].get<std::string>(), /*clusterRequired=*/true);
  if (auto* refused = std::get_if<Reply>(&found)) return *refused;
  PendingRequest request = std::get<PendingRequest>(found);
  // Refusing takes neither a signature nor a one-time code. The request is then no longer
  // "PENDING", and a later confirmation stops in answerableRequest.
  standIn.requestLedger().settleRequest(request.id, "CANCELLED");
  return success();
}

}  // namespace

void addRequestRoutes(StandIn& standIn) {
  // Must run before the routes serve a call, because requestInfo records an approval each time it
  // answers.
  prepareApprovalTables(standIn);
  standIn.addRoute("/requests/list", Route{TokenForm::bearer,
                                           "session",
                                           Presence::optional,
                                           {{"requestID", JSONType::string}, {"lang", JSONType::string}},
                                           listRequests});
  standIn.addRoute(
      "/requests/info",
      Route{TokenForm::bearer,
            "session",
            Presence::optional,
            {{"requestID", JSONType::string}, {"lang", JSONType::string}, {"transactionID", JSONType::string}},
            requestInfo});
  // Which of the optional members a request needs depends on its type and details, so the handler
  // checks them: "pkiSimPin" for SIM requests, "attributeTypesAllow" for "AUTHENTICATION",
  // "identityEvidence" under the "IDENTITY" policy.
  standIn.addRoute("/requests/confirm", Route{TokenForm::bearer,
                                              "session",
                                              Presence::optional,
                                              {{"requestID", JSONType::string},
                                               {"lang", JSONType::string},
                                               {"transactionID", JSONType::string},
                                               {"authSignature", JSONType::string},
                                               {"otp", JSONType::string, false},
                                               {"assignKeySignature", JSONType::string, false},
                                               {"pkiSimPin", JSONType::string, false},
                                               {"credentialID", JSONType::integer, false},
                                               {"identityEvidence", JSONType::string, false},
                                               {"attributeTypesAllow", JSONType::array, false}},
                                              confirmRequest});
  standIn.addRoute("/requests/cancel", Route{TokenForm::bearer,
                                             "session",
                                             Presence::optional,
                                             {{"requestID", JSONType::string},
                                              {"lang", JSONType::string},
                                              {"transactionID", JSONType::string},
                                              {"denyReason", JSONType::string}},
                                             cancelRequest});
}

}  // namespace standin
