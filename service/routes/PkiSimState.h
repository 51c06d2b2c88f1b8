#pragma once

#include "service/Values.h"
#include "service/routes/Challenges.h"

#include <optional>
#include <string>
#include <vector>

namespace standin {

class StandIn;

// The PKI SIMs the stand-in knows (routes/pkisims.cpp): each SIM's number, ICCID, certificates
// and, once bound, its owner. A number the stand-in meets for the first time gets a SIM of its
// own with four certificates of the stand-in's SIM authority, in this order: Base64 of a DER
// certificate, Base64 of a PEM text, one without a common name, and one whose Base64 holds a
// line break. Their PINs are the approval paths' (`setSimPin`, `simPinMatches`).

/// The kind of the SIM codes in the outbox (sent to the SIM's number) and in `setCodeRule`. Until
/// a test sets its rule it is "XXX-XXX", 300 s, 5 tries, 60 s between two sends.
inline constexpr char kPkiSimCodeKind[] = "pkiSim";

struct PkiSim {
  std::string iccid;
  std::string msisdn;  // "84" and nine digits
  std::string owner;   // "" until bound
  /// The certificate texts, as the request replies send them.
  std::vector<std::string> certificates;
};

/// What the request replies carry and how the response is answered, as a test sets it.
struct PkiSimSwitches {
  /// "authData" in the activation and reload request replies.
  bool authData = true;
  ChallengeForm challengeForm;
  /// A binding response that passed its checks is answered with this code (3214 to 3218) and
  /// binds nothing.
  std::optional<int> refuseBinding;
};

/// The table of the SIMs; routes/pkisims.cpp makes it when it adds its routes.
void preparePkiSimTables(StandIn& standIn);
/// The ICCID the stand-in gives the SIM of `msisdn`.
std::string iccidForNumber(const std::string& msisdn);

std::optional<PkiSim> findPkiSim(StandIn& standIn, const std::string& iccid);
std::optional<PkiSim> findPkiSimByNumber(StandIn& standIn, const std::string& msisdn);
/// Adds the SIM, or replaces the one of its ICCID.
void savePkiSim(StandIn& standIn, const PkiSim& sim);
/// What a new SIM carries: two certificates that read (one as DER, one as PEM text), or those
/// and two that a reader must cope with (one without common name, one broken by a line break).
enum class SimCertificates { readable, withUnreadable };
/// A new SIM for `msisdn`, not bound, with certificates of a new authority, saved.
PkiSim makePkiSim(StandIn& standIn, const std::string& msisdn, SimCertificates kind = SimCertificates::readable);
/// The test API: `sim` bound to its owner with `pin`, in the owner's "pkiSimInfos" as after an
/// accepted binding.
void bindPkiSim(StandIn& standIn, const PkiSim& sim, const std::string& pin);
/// Every SIM bound to `owner`, as an activation reply lists it ({"iccid", "certs": {"1": text,
/// ...}}), becomes the owner's "pkiSimInfos", in place of what was set before.
void listBoundSims(StandIn& standIn, const std::string& owner);

/// The SIM as a request reply carries it: {"iccid", "certs": {"1": {"cert": text}, ...}}.
JSON pkiSimInfo(const PkiSim& sim);

void setPkiSimSwitches(StandIn& standIn, const PkiSimSwitches& switches);
PkiSimSwitches pkiSimSwitches(StandIn& standIn);

}  // namespace standin
