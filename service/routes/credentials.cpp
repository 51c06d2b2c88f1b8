// The credential paths of the approval road: the owner's approval of an added or upgraded
// credential ("/credentials/approve") and the authorize-key signature that an approval answered
// 3243 asks for ("/credentials/sendAuthorizeKeySignature", also after a request's confirmation).

#include "service/DeviceLedger.h"
#include "service/StandInServer.h"
#include "service/TestCA.h"
#include "service/routes/Approvals.h"
#include "service/routes/Challenges.h"
#include "service/routes/Owners.h"
#include "service/routes/Routes.h"

#include <memory>

namespace standin {
namespace {

using namespace approvalCode;

/// The authority that issues the owner's signing certificates, one per stand-in.
using Issuer = std::shared_ptr<TestCA>;

JSON issueCertificates(const Issuer& issuer, const Approval& approval, double now) {
  JSON out = JSON::array();
  for (int i = 0; issuer && i < approval.certificates; ++i) {
    LeafRequest leaf;
    leaf.commonName = approval.owner + " " + std::to_string(i + 1);
    leaf.dnsNames.clear();
    leaf.ipAddresses.clear();
    leaf.notBefore = static_cast<int64_t>(now) - 3600;
    leaf.notAfter = static_cast<int64_t>(now) + 365 * 86400;
    leaf.extendedKeyUsage = "clientAuth,emailProtection";
    if (auto certificate = issuer->issue(leaf)) out.push_back(base64(certificate->der()));
  }
  return out;
}

/// The approval `responseID` names at `stage`, when it is the caller's.
std::optional<Approval> callersApproval(StandIn& standIn, const Call& call, const std::string& stage) {
  auto approval = findApproval(standIn, call.body["requestID"].get<std::string>());
  if (!approval || approval->stage != stage || approval->owner != call.token->owner) return std::nullopt;
  return approval;
}

Reply approveCredential(Call& call, StandIn& standIn, const Issuer& issuer) {
  auto approval = callersApproval(standIn, call, "approve");
  if (!approval || approval->kind != "credential") return failure(notFound, "The credential was not found");
  if (auto refused = signatureRefusal(standIn, *approval, call.body)) return *refused;
  if (!approval->iccid.empty() && !simPinMatches(standIn, approval->iccid, stringOr(call.body, "pkiSimPin")))
    return failure(wrongSimPin, "The SIM PIN is not correct");
  if (standIn.deviceLedger().checkDeviceOTP(approval->device, stringOr(call.body, "otp"), /*rotate=*/false) !=
      OTPCheck::ok)
    return failure(wrongCode, "The one-time code is not correct");

  return acceptApproval(standIn, *approval, /*spendDeviceCode=*/true, [&](JSON& members) {
    members["certificates"] = issueCertificates(issuer, *approval, call.now);
  });
}

/// The answer to a 3243: the signature over its "authorizeKeyData" with the code that reply
/// carried, which is checked and not spent, so the next confirmation sends it again.
Reply sendAuthorizeKeySignature(Call& call, StandIn& standIn, const Issuer& issuer) {
  auto approval = callersApproval(standIn, call, "authorizeKey");
  if (!approval) return failure(notFound, "Nothing waits for an authorize-key signature");
  if (call.body["certificates"] != "single") return failure(9400, "certificates must be \"single\"", {}, 400);
  if (!checkChallenge(standIn, "authorizeKeyData", approval->responseID, registeredKey(standIn, approval->device),
                      stringOr(call.body, "authorizeKeySignature")))
    return failure(badSignature, "The authorize-key signature does not verify");
  if (standIn.deviceLedger().checkDeviceOTP(approval->device, stringOr(call.body, "otp"), /*rotate=*/false) !=
      OTPCheck::ok)
    return failure(wrongCode, "The one-time code is not correct");
  closeApproval(standIn, approval->responseID);
  settleApproval(standIn, *approval);
  return success(JSON{{"certificates", issueCertificates(issuer, *approval, call.now)}});
}

}  // namespace

void addCredentialRoutes(StandIn& standIn) {
  prepareApprovalTables(standIn);
  const auto now = static_cast<int64_t>(standIn.now());
  Issuer issuer = TestCA::make("Stand-in Signing CA", now - 86400, now + 10 * 365 * 86400);
  standIn.addRoute("/credentials/approve",
                   Route{TokenForm::bearer,
                         "session",
                         Presence::optional,
                         {{"requestID", JSONType::string},
                          {"lang", JSONType::string},
                          {"otp", JSONType::string},
                          {"authSignature", JSONType::string},
                          {"assignKeySignature", JSONType::string, false},
                          {"pkiSimPin", JSONType::string, false}},
                         [issuer](Call& call, StandIn& self) { return approveCredential(call, self, issuer); }});
  standIn.addRoute(
      "/credentials/sendAuthorizeKeySignature",
      Route{TokenForm::bearer,
            "session",
            Presence::optional,
            {{"requestID", JSONType::string},
             {"lang", JSONType::string},
             {"authorizeKeySignature", JSONType::string},
             {"otp", JSONType::string},
             {"certificates", JSONType::string}},
            [issuer](Call& call, StandIn& self) { return sendAuthorizeKeySignature(call, self, issuer); }});
}

}  // namespace standin
