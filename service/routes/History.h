#pragma once

#include "service/Values.h"

#include <string>

namespace standin {

class StandIn;

// The activity history the service keeps per owner and per credential, which
// "/queries/owner/history" and "/queries/credential/history" read: written as the stand-in serves
// logins, password changes and resets and credential actions, and added by a test.

/// One record, as the history replies carry it.
struct HistoryRecord {
  std::string owner;
  /// The credential's identifier; "" for the owner's own actions.
  std::string credentialID;
  std::string action;  // "LOGIN", "CHANGE_PASSWORD", ... or any text a test gives
  std::string actionDesc;
  std::string relyingParty;
  std::string requestIP = "127.0.0.1";
  /// Sent as it is: a test may make it a text, which no fault rule reaches inside "records".
  JSON responseCode = 0;
  std::string responseMessage = "Successful";
  std::string requestData;
  std::string responseData;
  std::string message;
  /// Seconds since 1970 on the stand-in's clock; 0: now.
  double at = 0;
};

/// A record of `owner`'s `action` now, of a credential when `credentialID` is given.
HistoryRecord historyRecord(std::string owner, std::string action, std::string actionDesc,
                            std::string credentialID = "");

/// Keeps `record` in the history; its "createDt" is `at` as "yyyyMMddHHmmss" in UTC.
void addHistoryRecord(StandIn& standIn, HistoryRecord record);

/// The moment `seconds` since 1970 as "yyyyMMddHHmmss" in UTC.
std::string historyTimestamp(double seconds);

}  // namespace standin
