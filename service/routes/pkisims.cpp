// The PKI SIM paths: binding a SIM to the owner by its number and a code sent to it
// ("/pki-sims/activate/initialize", "request", "response") and reloading a bound SIM's
// certificates ("/pki-sims/reload/request", "response"). Each request step sets a new SIM PIN,
// which the service keeps only once the device has signed the step's challenge.

#include "service/CodeLedger.h"
#include "service/DeviceLedger.h"
#include "service/StandInServer.h"
#include "service/routes/Approvals.h"
#include "service/routes/Challenges.h"
#include "service/routes/Owners.h"
#include "service/routes/PkiSimState.h"
#include "service/routes/Routes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace standin {
namespace {

using namespace approvalCode;

constexpr char kKind[] = "pkiSim";
constexpr char kCodeStage[] = "simCode";
constexpr char kBindStage[] = "simBind";
constexpr char kReloadStage[] = "simReload";
/// A wrong SIM code; tries remain (or none, said by "remainingCounter" 0).
constexpr int kWrongCode = 1004;
/// The code can no longer be used: expired, spent or used up.
constexpr int kCodeSpent = 3028;
/// A code was sent a moment ago: another waits for the resend delay.
constexpr int kResendTooSoon = 3029;
/// The stand-in's own code: the SIM of that number is bound to another owner.
constexpr int kSimTaken = 3960;

/// The PINs sent with the request steps, by the "responseID" they were answered with, until the
/// response step is accepted. Kept in memory only: no PIN reaches the state file.
struct PendingPins {
  std::mutex mutex;  // guards byResponse
  std::map<std::string, std::string> byResponse;

  void keep(const std::string& responseID, const std::string& pin) {
    std::lock_guard lock(mutex);
    byResponse[responseID] = pin;
  }
  std::optional<std::string> take(const std::string& responseID) {
    std::lock_guard lock(mutex);
    auto found = byResponse.find(responseID);
    if (found == byResponse.end()) return std::nullopt;
    std::string pin = found->second;
    byResponse.erase(found);
    return pin;
  }
};

using Service = std::shared_ptr<PendingPins>;

bool isDigits(const std::string& text, size_t length) {
  return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isSimNumber(const std::string& msisdn) { return msisdn.rfind("84", 0) == 0 && isDigits(msisdn, 11); }

/// The approval `requestID` names at `stage`, when it is the caller's.
std::optional<Approval> callersExchange(StandIn& standIn, const Call& call, const std::string& stage) {
  auto approval = findApproval(standIn, stringOr(call.body, "requestID"));
  if (!approval || approval->kind != kKind || approval->stage != stage || approval->owner != call.token->owner)
    return std::nullopt;
  return approval;
}

/// A new "responseID" for the caller's exchange on `sim` at `stage`, the latest counting.
std::string recordExchange(StandIn& standIn, const Call& call, const PkiSim& sim, const std::string& stage) {
  Approval approval;
  approval.kind = kKind;
  approval.target = sim.iccid;
  approval.stage = stage;
  approval.owner = call.token->owner;
  approval.device = call.token->device;
  approval.iccid = sim.iccid;
  return recordApproval(standIn, approval);
}

/// The next step of an exchange: its "responseID", the challenge by the switches and the SIM.
JSON nextStep(StandIn& standIn, const Call& call, const PkiSim& sim, const std::string& stage) {
  const std::string responseID = recordExchange(standIn, call, sim, stage);
  JSON members{{"responseID", responseID}};
  const PkiSimSwitches switches = pkiSimSwitches(standIn);
  if (switches.authData) members["authData"] = issueChallenge(standIn, "authData", responseID, switches.challengeForm);
  members["pkiSimInfo"] = pkiSimInfo(sim);
  return members;
}

Reply activateInitialize(Call& call, StandIn& standIn) {
  if (!hasOneLeadingBlank(call.body)) return failure(9400, "requestID takes one blank in front", {}, 400);
  const std::string msisdn = stringOr(call.body, "msisdn");
  if (!isSimNumber(msisdn)) return failure(9400, "msisdn is 84 and nine digits", {}, 400);
  auto sim = findPkiSimByNumber(standIn, msisdn);
  if (!sim) sim = makePkiSim(standIn, msisdn);
  if (!sim->owner.empty() && sim->owner != call.token->owner)
    return failure(kSimTaken, "The SIM is bound to another owner");
  const CodeRule rule = standIn.codeRule(kPkiSimCodeKind);
  double wait = 0;
  if (!standIn.issueCode(msisdn, kPkiSimCodeKind, rule, &wait))
    return failure(kResendTooSoon, "A code was sent a moment ago",
                   JSON{{"nextOtpDelay", static_cast<int64_t>(std::ceil(wait))}});
  JSON members = codeFormatMembers(rule);
  members["responseID"] = recordExchange(standIn, call, *sim, kCodeStage);
  return success(members);
}

Reply activateRequest(Call& call, StandIn& standIn, const Service& service) {
  auto exchange = callersExchange(standIn, call, kCodeStage);
  if (!exchange) return failure(notFound, "The code request was not found");
  const std::string pin = stringOr(call.body, "pkiSimPin");
  if (!isDigits(pin, 8)) return failure(9400, "pkiSimPin is eight digits", {}, 400);
  auto sim = findPkiSim(standIn, exchange->iccid);
  if (!sim) return failure(notFound, "The SIM was not found");
  const CodeVerdict verdict = standIn.checkCode(sim->msisdn, kPkiSimCodeKind, stringOr(call.body, "otp"));
  if (verdict.result == CodeCheck::wrong)
    return failure(kWrongCode, "The code is not correct", JSON{{"remainingCounter", verdict.remaining}});
  if (verdict.result != CodeCheck::ok) return failure(kCodeSpent, "The code can no longer be used");
  closeApproval(standIn, exchange->responseID);
  JSON members = nextStep(standIn, call, *sim, kBindStage);
  service->keep(members["responseID"], pin);
  return success(members);
}

/// The checks a response step passes: its exchange, the signature over its challenge and the
/// device's code, which is not spent here.
std::optional<Reply> responseRefusal(StandIn& standIn, const Call& call, const Approval& exchange) {
  if (!checkChallenge(standIn, "authData", exchange.responseID, registeredKey(standIn, exchange.device),
                      stringOr(call.body, "authSignature")))
    return failure(badSignature, "The signature does not verify");
  if (standIn.deviceLedger().checkDeviceOTP(exchange.device, stringOr(call.body, "otp"), /*rotate=*/false) !=
      OTPCheck::ok)
    return failure(wrongCode, "The one-time code is not correct");
  return std::nullopt;
}

/// The exchange is accepted: the SIM takes the request's PIN, the device's code is spent, and
/// the reply carries the next one.
Reply acceptResponse(StandIn& standIn, const Approval& exchange, const Service& service) {
  if (auto pin = service->take(exchange.responseID)) setSimPin(standIn, exchange.iccid, *pin);
  closeApproval(standIn, exchange.responseID);
  JSON members = JSON::object();
  if (auto next = standIn.deviceLedger().rotateDeviceOTP(exchange.device)) members["otpEncrypted"] = *next;
  return success(members);
}

Reply activateResponse(Call& call, StandIn& standIn, const Service& service) {
  auto exchange = callersExchange(standIn, call, kBindStage);
  if (!exchange) return failure(notFound, "The activation request was not found");
  if (auto refused = responseRefusal(standIn, call, *exchange)) return *refused;
  if (auto code = pkiSimSwitches(standIn).refuseBinding) return failure(*code, "The SIM cannot be bound");
  auto sim = findPkiSim(standIn, exchange->iccid);
  if (!sim) return failure(notFound, "The SIM was not found");
  sim->owner = exchange->owner;
  savePkiSim(standIn, *sim);
  listBoundSims(standIn, sim->owner);
  return acceptResponse(standIn, *exchange, service);
}

Reply reloadRequest(Call& call, StandIn& standIn, const Service& service) {
  const std::string requestID = stringOr(call.body, "requestID");
  if (requestID.empty() || requestID[0] == ' ') return failure(9400, "requestID takes no blank in front", {}, 400);
  if (stringOr(call.body, "uiccEnabled") != "false") return failure(9400, "uiccEnabled is the text false", {}, 400);
  const std::string pin = stringOr(call.body, "pkiSimPin");
  if (!isDigits(pin, 8)) return failure(9400, "pkiSimPin is eight digits", {}, 400);
  auto sim = findPkiSim(standIn, stringOr(call.body, "iccid"));
  if (!sim || sim->owner != call.token->owner) return failure(notFound, "The SIM is not bound to this owner");
  JSON members = nextStep(standIn, call, *sim, kReloadStage);
  service->keep(members["responseID"], pin);
  return success(members);
}

Reply reloadResponse(Call& call, StandIn& standIn, const Service& service) {
  auto exchange = callersExchange(standIn, call, kReloadStage);
  if (!exchange) return failure(notFound, "The reload request was not found");
  if (auto refused = responseRefusal(standIn, call, *exchange)) return *refused;
  return acceptResponse(standIn, *exchange, service);
}

}  // namespace

void addPkiSimRoutes(StandIn& standIn) {
  prepareApprovalTables(standIn);
  preparePkiSimTables(standIn);
  standIn.setCodeRule(kPkiSimCodeKind, CodeRule{"XXX-XXX", 300, 5, 60});
  auto service = std::make_shared<PendingPins>();
  const Field requestID{"requestID", JSONType::string};
  const Field lang{"lang", JSONType::string};
  const Field otp{"otp", JSONType::string};
  const Field pin{"pkiSimPin", JSONType::string};
  const std::vector<Field> response{requestID, lang, otp, {"authSignature", JSONType::string}};
  auto route = [&](const char* path, std::vector<Field> schema, Handler handler) {
    standIn.addRoute(path,
                     Route{TokenForm::bearer, "session", Presence::optional, std::move(schema), std::move(handler)});
  };
  route("/pki-sims/activate/initialize", {requestID, lang, {"msisdn", JSONType::string}}, activateInitialize);
  route("/pki-sims/activate/request", {requestID, lang, otp, {"uiccEnabled", JSONType::boolean}, pin},
        [service](Call& call, StandIn& self) { return activateRequest(call, self, service); });
  route("/pki-sims/activate/response", response,
        [service](Call& call, StandIn& self) { return activateResponse(call, self, service); });
  route("/pki-sims/reload/request",
        {requestID, lang, {"iccid", JSONType::string}, {"uiccEnabled", JSONType::string}, pin},
        [service](Call& call, StandIn& self) { return reloadRequest(call, self, service); });
  route("/pki-sims/reload/response", response,
        [service](Call& call, StandIn& self) { return reloadResponse(call, self, service); });
}

}  // namespace standin
