#pragma once

#include "service/StandIn.h"

#include <memory>
#include <optional>
#include <string>

namespace standin {

/// A fault rule from its JSON form, as the control port takes it:
/// {"path": "/login", "nthCall": 2, "count": 1, "label": "...", "whenBody": {"key": value},
///  "action": {"kind": "reply" | "removeField" | "setField" | "status" | "raw" | "hold" | "drop" |
///             "truncate" | "reset" | "delay", "seconds", "code", "description", "fields", "replace", "field", "value",
///             "status", "body", "contentType", "raw": "nonJSON" | "empty" | "array" | "number" |
///             "string" | "truncatedJSON" | "refreshTokenIsExpired" | "huge"}}.
/// Nothing when a member is missing or of the wrong type.
std::optional<FaultRule> faultRuleFromJSON(const JSON& rule);
JSON journalEntryToJSON(const JournalEntry& entry);

/// The stand-in's test verbs over plain HTTP on 127.0.0.1, for the demo: POST /faults (a rule),
/// POST /release, POST /profile {"profile", "handshakes"}, POST /owners (an owner seed),
/// POST /devices {"username", "deviceUUID", "clientUUID", "kakPublicKey", "firebaseID"} (an
/// activated device: gives "accessToken", "refreshToken", "refreshExpiresIn", "otpEncrypted"),
/// POST /requests {"owner", "type", "clusterName", "lifetime", "details", "title", "body", "push"}
/// (gives "transactionID"), POST /qr {"type", "lifetime", "details"} (gives "qrCodeUUID"),
/// POST /messages {"owner", "message"} (an inbox message as "/messages/list" lists it),
/// POST /pages {"path", "status", "body"} (a plain page, such as a meeting host's answer),
/// POST /orders {"owner", "status", "order"} (an order, the default one with "order"'s members
/// over it: gives "orderUUID"), POST /orders/paid {"orderUUID"} (the gateway's notice: PAID),
/// GET /qr/<qrCodeUUID>/image (the PNG of its QR code), GET /requests?id=, GET /journal?path=, GET /outbox?to=.
/// What the owner's screens read (ControlSeeds.h), for a known owner:
/// POST /credentials {"owner", "status", "authMode", "kakChanged" (false: waits for its activation
/// on the device), "subject" and "issuer" (DN texts, "CN=...,O=..."), "validDays" or "validTo"
/// (seconds since 1970), "SCAL", "multisign", "email", "phone", "passphrase", "iccid",
/// "trialEnabled", "profile" {"name", "description", "type"}, "authority" {"name", "description"}}
/// (gives the integer "credentialID"); POST /credentials/code {"owner", "authority", "iccid",
/// "subject", "issuer", "email", "profile", "duration", "certificates", "authorizeKey"} (an
/// authority's activation code, also in the owner's outbox: gives "activationCode");
/// POST /authorities {"authorities": [{"name", "description", "productionEnabled"}]};
/// POST /catalogues {"signingProfiles": [{"name", "description"}], "certificateProfiles":
/// {authority: [{"name", "description", "type"}]}}; POST /renewals {"credentialID", "payFirst"
/// (true: the signed renewal or upgrade answers 3063 with an order to pay), "authorizeKey",
/// "certificates"}; POST /payment-providers {"providers": [{"name", "code", "image", "imageUrl",
/// "returnUrl", "ipnUrl"}]} (texts; what "/systems/getPaymentProviders" offers, the first one paid with);
/// POST /sims {"msisdn", "owner", "pin", "iccid", "certificates" (subject DN texts, minted by a
/// SIM authority of the verb's own)} (the SIM of that number, bound to the owner when named:
/// gives "iccid" and "certificates"); POST /history {"owner", "action", "actionDesc",
/// "credentialID", "relyingParty", "responseCode", "responseMessage", "at" (seconds since 1970,
/// now when not given)} (a record of the owner's activity history); GET /owners?username= ("state", "fullName",
/// "ownerInfo", "deviceActivated"). Loopback only; it answers nothing that the journal does not already redact.
///
/// It is also the demo's push route, as the device runs in another process: it becomes the
/// service's push sink and keeps the newest 256 pushes; GET /pushes?after=ID gives those after ID
/// as {"pushes": [{"id", "firebaseID", "payload"}]}, oldest first.
class ControlPort {
 public:
  /// `port` 0: a free one. Nothing when it cannot listen.
  static std::unique_ptr<ControlPort> start(StandIn& service, int port);
  ~ControlPort();
  ControlPort(const ControlPort&) = delete;
  ControlPort& operator=(const ControlPort&) = delete;
  int port() const;

 private:
  struct Impl;
  explicit ControlPort(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace standin
