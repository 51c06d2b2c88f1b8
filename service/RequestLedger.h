#pragma once

#include "service/Values.h"

#include <optional>
#include <string>

namespace standin {

class Database;
class DeviceLedger;

/// A request a relying party sends for the owner to approve. `lifetime` sets expiredDt;
/// `details` holds whatever else the request carries (hashes, relying party, attributes).
struct RequestSpec {
  std::string type = "SIGN";
  std::string clusterName;  // empty: not clustered
  double lifetime = 300;
  JSON details = JSON::object();
  std::string title = "New request";
  std::string body = "A request is waiting for your approval";
  bool push = true;
};

/// A QR request, made by the test acting as the relying party.
struct QrSpec {
  std::string type = "AUTHENTICATE";
  double lifetime = 120;
  JSON details = JSON::object();
};

/// A signing or QR request as the stand-in keeps it.
struct PendingRequest {
  std::string id;     // transactionID, or qrCodeUUID
  std::string kind;   // "request" or "qr"
  std::string owner;  // empty for a QR request nobody has scanned
  std::string type;
  std::string clusterName;
  std::string state;  // PENDING, CONFIRMED, CANCELLED, EXPIRED
  double createdAt = 0;
  double expiresAt = 0;
  JSON details = JSON::object();
};

/// The requests relying parties send for an owner to approve, signing and QR ones alike.
class RequestLedger {
 public:
  /// Makes the ledger's table when it is not there yet. A request is pushed through `devices`.
  RequestLedger(Database& db, Clock now, DeviceLedger& devices);
  RequestLedger(const RequestLedger&) = delete;
  RequestLedger& operator=(const RequestLedger&) = delete;

  /// A PENDING request for `owner`; its transactionID. Unless `spec.push` is false it is pushed
  /// to the owner's latest device as {"transactionID", "x-cluster-name" (when clustered),
  /// "aps": {"alert": {"title", "body"}}}.
  std::string createRequest(const std::string& owner, const RequestSpec& spec);
  /// A PENDING QR request; its qrCodeUUID, which the test shows the device as a QR code.
  std::string createQr(const QrSpec& spec);
  /// The request (either kind) with its state as of the stand-in's clock: PENDING turns EXPIRED
  /// at expiresAt. Nothing for an unknown id.
  std::optional<PendingRequest> pendingRequest(const std::string& id) const;
  /// Moves a PENDING request to `state` (CONFIRMED or CANCELLED), binding a QR request to
  /// `owner` when given. False, and nothing changed, unless it is PENDING (expired included).
  bool settleRequest(const std::string& id, const std::string& state, const std::string& owner = "");

 private:
  Database& db_;
  Clock now_;
  DeviceLedger& devices_;
};

}  // namespace standin
