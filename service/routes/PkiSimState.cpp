/*
 * Keeps the SIMs and the reply switches in the database, makes certificates for new SIMs and
 * shapes SIMs as JSON for replies. A SIM's certificates are a vector in memory and one JSON array
 * in its row; replies number them from "1" in the same order. A new SIM is saved without an owner,
 * and binding saves it again with one, sets its PIN and rebuilds the owner's list from the table.
 * The tables must be prepared before any other call that reads or saves.
 */
#include "service/routes/PkiSimState.h"

#include "service/Database.h"
#include "service/DeviceCrypto.h"
#include "service/StandInServer.h"
#include "service/TestCA.h"
#include "service/routes/Activation.h"
#include "service/routes/Approvals.h"

#include <algorithm>

namespace standin {
namespace {

// Expects the columns iccid, msisdn, owner, certs in that order. Certificates that do not parse as
// an array give an empty list, and entries that are not strings are dropped, which moves later
// ones up a number.
PkiSim simOf(const SQLRow& row) {
  PkiSim sim;
  sim.iccid = textOf(row[0]).value_or("");
  sim.msisdn = textOf(row[1]).value_or("");
  sim.owner = textOf(row[2]).value_or("");
  JSON texts = JSON::parse(textOf(row[3]).value_or("[]"), nullptr, /*allow_exceptions=*/false);
  if (texts.is_array())
    for (const auto& text : texts)
      if (text.is_string()) sim.certificates.push_back(text.get<std::string>());
  return sim;
}

// The query must select simOf's four columns and hold one placeholder. Only the ICCID is unique in
// the table, so a query by number could match several rows, of which the first is taken.
std::optional<PkiSim> firstSim(StandIn& standIn, const char* query, const std::string& value) {
  auto rows = standIn.database().query(query, {value});
  if (rows.empty()) return std::nullopt;
  return simOf(rows[0]);
}

// Encodes the PEM text itself, header and footer lines included, so decoding gives text and not
// DER.
std::string base64OfText(const std::string& text) { return base64(Bytes(text.begin(), text.end())); }

}  // namespace

void preparePkiSimTables(StandIn& standIn) {
  standIn.database().execute(
      "CREATE TABLE IF NOT EXISTS pki_sims (iccid TEXT PRIMARY KEY, msisdn TEXT, owner TEXT, certs TEXT);"
      "CREATE TABLE IF NOT EXISTS pki_sim_settings (name TEXT PRIMARY KEY, value TEXT)");
}

// "84912345678" gives "8984849123456780001". The same number gives the same ICCID each time, so
// making its SIM again replaces the earlier row.
std::string iccidForNumber(const std::string& msisdn) { return "8984" + msisdn + "0001"; }

std::optional<PkiSim> findPkiSim(StandIn& standIn, const std::string& iccid) {
  return firstSim(standIn, "SELECT iccid, msisdn, owner, certs FROM pki_sims WHERE iccid = ?", iccid);
}

std::optional<PkiSim> findPkiSimByNumber(StandIn& standIn, const std::string& msisdn) {
  return firstSim(standIn, "SELECT iccid, msisdn, owner, certs FROM pki_sims WHERE msisdn = ?", msisdn);
}

// Writes the whole row, so a caller changing one field must start from the full SIM. The owner's
// "pkiSimInfos" stay as they were until listBoundSims runs.
void savePkiSim(StandIn& standIn, const PkiSim& sim) {
  JSON texts = JSON::array();
  for (const auto& text : sim.certificates) texts.push_back(text);
  standIn.database().execute("INSERT OR REPLACE INTO pki_sims (iccid, msisdn, owner, certs) VALUES (?, ?, ?, ?)",
                             {sim.iccid, sim.msisdn, sim.owner, texts.dump()});
}

// Each call makes its own authority, so the certificates of two SIMs do not share an issuer key.
// Saving a number that was already bound clears its owner.
PkiSim makePkiSim(StandIn& standIn, const std::string& msisdn, SimCertificates kind) {
  const auto now = static_cast<int64_t>(standIn.now());
  // The authority is valid from a day ago and the leaves from an hour ago, which keeps each leaf's
  // period inside its issuer's.
  auto authority = TestCA::make("Stand-in PKI SIM CA", now - 86400, now + 10 * 365 * 86400);
  auto leaf = [&](std::vector<std::pair<std::string, std::string>> subject) {
    LeafRequest request;
    request.dnsNames.clear();
    request.ipAddresses.clear();
    request.notBefore = now - 3600;
    request.notAfter = now + 365 * 86400;
    request.extendedKeyUsage = "clientAuth,emailProtection";
    request.subject = std::move(subject);
    return authority->issue(request);
  };
  PkiSim sim{iccidForNumber(msisdn), msisdn, "", {}};
  auto& texts = sim.certificates;
  // A certificate that could not be issued is skipped, so the following ones take lower numbers in
  // the replies.
  if (auto der = leaf({{"O", "Stand-in PKI SIM"}, {"CN", "SIM " + msisdn + " signing"}}))
    texts.push_back(base64(der->der()));
  if (auto pem = leaf({{"O", "Stand-in PKI SIM"}, {"CN", "SIM " + msisdn + " authentication"}}))
    texts.push_back(base64OfText(pem->pem()));
  if (kind == SimCertificates::readable) {
    savePkiSim(standIn, sim);
    return sim;
  }
  if (auto nameless = leaf({{"O", "Stand-in PKI SIM"}, {"OU", "Encryption"}})) texts.push_back(base64(nameless->der()));
  if (auto wrapped = leaf({{"O", "Stand-in PKI SIM"}, {"CN", "SIM " + msisdn + " archive"}})) {
    std::string text = base64(wrapped->der());
    // Inserting past the end of a string throws, hence the limit to its length.
    texts.push_back(text.insert(std::min<size_t>(64, text.size()), "\n"));
  }
  savePkiSim(standIn, sim);
  return sim;
}

// The SIM is saved first because the list is read back from the table; sim.owner must already be
// set.
void bindPkiSim(StandIn& standIn, const PkiSim& sim, const std::string& pin) {
  savePkiSim(standIn, sim);
  setSimPin(standIn, sim.iccid, pin);
  listBoundSims(standIn, sim.owner);
}

// An owner without SIMs gets an empty array, which clears the earlier list.
void listBoundSims(StandIn& standIn, const std::string& owner) {
  JSON infos = JSON::array();
  for (const auto& row : standIn.database().query(
           "SELECT iccid, msisdn, owner, certs FROM pki_sims WHERE owner = ? ORDER BY iccid", {owner})) {
    const PkiSim sim = simOf(row);
    JSON certs = JSON::object();
    for (size_t i = 0; i < sim.certificates.size(); ++i) certs[std::to_string(i + 1)] = sim.certificates[i];
    infos.push_back(JSON{{"iccid", sim.iccid}, {"certs", certs}});
  }
  setPkiSimInfos(standIn, owner, infos);
}

// Here each text is wrapped in an object under "cert", while listBoundSims puts the bare text
// under the number; the two forms are not interchangeable.
JSON pkiSimInfo(const PkiSim& sim) {
  JSON certs = JSON::object();
  for (size_t i = 0; i < sim.certificates.size(); ++i)
    certs[std::to_string(i + 1)] = JSON{{"cert", sim.certificates[i]}};
  return JSON{{"iccid", sim.iccid}, {"certs", certs}};
}

// All switches share one row, so each call replaces every one of them; an unset refuseBinding is
// stored as null.
void setPkiSimSwitches(StandIn& standIn, const PkiSimSwitches& switches) {
  JSON value{{"authData", switches.authData},
             {"hashOID", switches.challengeForm.hashOID},
             {"pss", switches.challengeForm.pss},
             {"refuseBinding", switches.refuseBinding ? JSON(*switches.refuseBinding) : JSON(nullptr)}};
  standIn.database().execute("INSERT OR REPLACE INTO pki_sim_settings (name, value) VALUES ('switches', ?)",
                             {value.dump()});
}

// A missing row, broken JSON or a missing member falls back to the defaults.
PkiSimSwitches pkiSimSwitches(StandIn& standIn) {
  PkiSimSwitches switches;
  auto rows = standIn.database().query("SELECT value FROM pki_sim_settings WHERE name = 'switches'");
  if (rows.empty()) return switches;
  JSON value = JSON::parse(textOf(rows[0][0]).value_or("{}"), nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return switches;
  switches.authData = boolOr(value, "authData", true);
  switches.challengeForm.hashOID = stringOr(value, "hashOID", switches.challengeForm.hashOID);
  switches.challengeForm.pss = boolOr(value, "pss", false);
  // The null stored for an unset code is no integer, so the switch stays empty.
  if (auto found = value.find("refuseBinding"); found != value.end() && found->is_number_integer())
    switches.refuseBinding = found->get<int>();
  return switches;
}

}  // namespace standin
