/*
 * Stores signing and QR requests in one table, told apart by kind, and moves each from PENDING to
 * a final state at most once through settleRequest. Expiry is worked out on reading from the
 * injected clock and is not written back, so a stored PENDING may already be over. Settling
 * therefore goes through pendingRequest rather than trusting the column.
 */
#include "service/RequestLedger.h"

#include "service/Database.h"
#include "service/DeviceCrypto.h"
#include "service/DeviceLedger.h"

#include <utility>

namespace standin {

RequestLedger::RequestLedger(Database& db, Clock now, DeviceLedger& devices)
    : db_(db), now_(std::move(now)), devices_(devices) {
  db_.execute(
      "CREATE TABLE IF NOT EXISTS requests (id TEXT PRIMARY KEY, kind TEXT, owner TEXT, type TEXT, cluster TEXT,"
      " state TEXT, created REAL, expires REAL, details TEXT);");
}

std::string RequestLedger::createRequest(const std::string& owner, const RequestSpec& spec) {
  std::string id = newUUID();
  double current = now_();
  db_.execute(
      "INSERT INTO requests (id, kind, owner, type, cluster, state, created, expires, details)"
      " VALUES (?, 'request', ?, ?, ?, 'PENDING', ?, ?, ?)",
      {id, owner, spec.type, spec.clusterName, current, current + spec.lifetime, spec.details.dump()});
  // The row is inserted before the push, so a device that reacts at once can already find the id.
  if (spec.push) {
    JSON payload{{"transactionID", id}};
    if (!spec.clusterName.empty()) payload["x-cluster-name"] = spec.clusterName;
    payload["aps"] = JSON{{"alert", JSON{{"title", spec.title}, {"body", spec.body}}}};
    devices_.push(owner, payload);
  }
  return id;
}

std::string RequestLedger::createQr(const QrSpec& spec) {
  std::string id = newUUID();
  double current = now_();
  db_.execute(
      "INSERT INTO requests (id, kind, owner, type, cluster, state, created, expires, details)"
      " VALUES (?, 'qr', '', ?, '', 'PENDING', ?, ?, ?)",
      {id, spec.type, current, current + spec.lifetime, spec.details.dump()});
  return id;
}

std::optional<PendingRequest> RequestLedger::pendingRequest(const std::string& id) const {
  auto rows = db_.query(
      "SELECT id, kind, owner, type, cluster, state, created, expires, details FROM requests WHERE id = ?", {id});
  if (rows.empty()) return std::nullopt;
  auto& row = rows[0];
  PendingRequest out{textOf(row[0]).value_or(""), textOf(row[1]).value_or(""), textOf(row[2]).value_or(""),
                     textOf(row[3]).value_or(""), textOf(row[4]).value_or(""), textOf(row[5]).value_or(""),
                     realOf(row[6]).value_or(0),  realOf(row[7]).value_or(0)};
  // Missing or unparsable details become an empty object instead of an exception.
  JSON details = JSON::parse(textOf(row[8]).value_or("{}"), nullptr, /*allow_exceptions=*/false);
  out.details = details.is_discarded() ? JSON::object() : details;
  // The end is exclusive: created at 1000 with a lifetime of 300, a request is PENDING at 1299 and
  // EXPIRED at 1300.
  if (out.state == "PENDING" && out.expiresAt <= now_()) out.state = "EXPIRED";
  return out;
}

bool RequestLedger::settleRequest(const std::string& id, const std::string& state, const std::string& owner) {
  if (state != "CONFIRMED" && state != "CANCELLED") return false;
  // Held across the read and the update, so that two settlers cannot both see PENDING and
  // overwrite each other.
  std::lock_guard lock(db_.mutex());
  auto request = pendingRequest(id);
  if (!request || request->state != "PENDING") return false;
  // The owner is bound twice, for the test and for the value; an empty one keeps the stored owner.
  db_.execute("UPDATE requests SET state = ?, owner = CASE WHEN ? = '' THEN owner ELSE ? END WHERE id = ?",
              {state, owner, owner, id});
  return true;
}

}  // namespace standin
