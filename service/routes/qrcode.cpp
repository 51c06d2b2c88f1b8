// The QR road: the owner's device reads the code a relying party shows ("/qrCode/scan"), which
// binds the request to that owner and answers the request itself, then confirms it with the
// device key and the one-time code ("/qrCode/confirm") or refuses it ("/qrCode/cancel").

#include "service/Database.h"
#include "service/DeviceLedger.h"
#include "service/RequestLedger.h"
#include "service/StandInServer.h"
#include "service/routes/Approvals.h"
#include "service/routes/Challenges.h"
#include "service/routes/Owners.h"
#include "service/routes/Routes.h"

#include <variant>

namespace standin {
namespace {

using namespace approvalCode;

/// The members of a QR request's details that the scan reply carries as texts: an object the
/// relying party gave is written out as JSON text, as the service sends it.
constexpr const char* kTextMembers[] = {"notificationMessage", "messageCaption", "message", "rpName", "scaIdentity"};
constexpr const char* kImageMembers[] = {"logoURI", "bgImageURI", "rpIconURI"};

/// The owner's QR request in a state that may still be answered, or the refusal. A request
/// nobody has scanned yet counts as the caller's when `unboundIsOwn`.
std::variant<PendingRequest, Reply> answerableQr(StandIn& standIn, const Call& call, const std::string& id,
                                                 bool unboundIsOwn) {
  auto request = standIn.requestLedger().pendingRequest(id);
  const bool own = request && (request->owner == call.token->owner || (unboundIsOwn && request->owner.empty()));
  if (!request || request->kind != "qr" || !own) return failure(notFound, "The QR code is not known");
  if (request->state == "EXPIRED") return failure(expired, "The QR request has expired");
  if (request->state != "PENDING") return failure(notPending, "The QR request is no longer pending");
  return *request;
}

/// A request identifier as the QR paths take it: no blank in front.
bool isBareRequestID(const JSON& body) {
  const std::string text = stringOr(body, "requestID");
  return !text.empty() && text.front() != ' ';
}

Reply scanQr(Call& call, StandIn& standIn) {
  if (!isBareRequestID(call.body)) return failure(9400, "requestID is the bare request identifier", {}, 400);
  const std::string id = call.body["qrCodeUUID"].get<std::string>();
  auto found = answerableQr(standIn, call, id, /*unboundIsOwn=*/true);
  if (auto* refused = std::get_if<Reply>(&found)) return *refused;
  PendingRequest request = std::get<PendingRequest>(found);
  // The first owner to scan the code is the one who answers it.
  standIn.database().execute("UPDATE requests SET owner = ? WHERE id = ? AND owner = ''", {call.token->owner, id});

  Approval approval;
  approval.kind = "qr";
  approval.target = id;
  approval.stage = "approve";
  approval.owner = call.token->owner;
  approval.device = call.token->device;
  approval.type = request.type;
  const std::string responseID = recordApproval(standIn, approval);

  JSON members{{"type", request.type},
               {"authData", issueChallenge(standIn, "authData", responseID)},
               {"expiredDt", serviceTimestamp(request.expiresAt)}};
  for (const char* key : kTextMembers) {
    auto value = request.details.find(key);
    if (value == request.details.end()) continue;
    members[key] = value->is_string() ? value->get<std::string>() : value->dump();
  }
  for (const char* key : kImageMembers)
    if (auto value = request.details.find(key); value != request.details.end()) members[key] = *value;
  members["responseID"] = responseID;
  members["requestID"] = call.body["requestID"];
  return success(std::move(members));
}

Reply confirmQr(Call& call, StandIn& standIn) {
  const std::string id = call.body["qrCodeUUID"].get<std::string>();
  auto approval = findApproval(standIn, call.body["requestID"].get<std::string>());
  if (!approval || approval->kind != "qr" || approval->target != id || approval->device != call.token->device)
    return failure(notFound, "The QR request was not found");
  auto found = answerableQr(standIn, call, id, /*unboundIsOwn=*/false);
  if (auto* refused = std::get_if<Reply>(&found)) return *refused;

  if (auto refused = signatureRefusal(standIn, *approval, call.body)) return *refused;
  if (standIn.deviceLedger().checkDeviceOTP(approval->device, stringOr(call.body, "otp"), /*rotate=*/false) !=
      OTPCheck::ok)
    return failure(wrongCode, "The one-time code is not correct");
  const std::string owner = approval->owner;
  return acceptApproval(standIn, *approval, /*spendDeviceCode=*/true,
                        [&](JSON&) { standIn.requestLedger().settleRequest(id, "CONFIRMED", owner); });
}

Reply cancelQr(Call& call, StandIn& standIn) {
  const std::string id = call.body["qrCodeUUID"].get<std::string>();
  if (call.body.contains("requestID")) {
    auto approval = findApproval(standIn, stringOr(call.body, "requestID"));
    if (!approval || approval->kind != "qr" || approval->target != id)
      return failure(notFound, "The QR request was not found");
  }
  auto found = answerableQr(standIn, call, id, /*unboundIsOwn=*/false);
  if (auto* refused = std::get_if<Reply>(&found)) return *refused;
  standIn.requestLedger().settleRequest(id, "CANCELLED");
  for (auto& row : standIn.database().query("SELECT response FROM approvals WHERE target = ?", {id}))
    closeApproval(standIn, textOf(row[0]).value_or(""));
  return success();
}

}  // namespace

void addQrCodeRoutes(StandIn& standIn) {
  prepareApprovalTables(standIn);
  standIn.addRoute(
      "/qrCode/scan",
      Route{TokenForm::bearer,
            "session",
            Presence::optional,
            {{"qrCodeUUID", JSONType::string}, {"lang", JSONType::string}, {"requestID", JSONType::string}},
            scanQr});
  standIn.addRoute("/qrCode/confirm", Route{TokenForm::bearer,
                                            "session",
                                            Presence::optional,
                                            {{"qrCodeUUID", JSONType::string},
                                             {"lang", JSONType::string},
                                             {"requestID", JSONType::string},
                                             {"authSignature", JSONType::string},
                                             {"otp", JSONType::string}},
                                            confirmQr});
  standIn.addRoute(
      "/qrCode/cancel",
      Route{TokenForm::bearer,
            "session",
            Presence::optional,
            {{"qrCodeUUID", JSONType::string}, {"lang", JSONType::string}, {"requestID", JSONType::string, false}},
            cancelQr});
}

}  // namespace standin
