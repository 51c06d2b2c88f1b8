#pragma once

#include "KORVANE_PELLIX/account/HistoryActions.h"
#include "platform/foundation/JSON.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// What travels with a history query: which parts of each record to return, the search
// conditions, and the reply with its records.

/// Which parts of each record the service returns; sent as "record".
struct RecordSetting {
  bool requestData = false;
  bool responseData = false;
  bool relyingParty = false;
  bool responseMessage = false;
  bool rpRequestID = false;
  bool requestID = false;
  bool responseID = false;

  RecordSetting(bool requestData, bool responseData, bool relyingParty, bool responseMessage, bool rpRequestID,
                bool requestID, bool responseID);
  /// The seven flags under their own names.
  JSON toDictionary() const;
};

/// The period, "yyyyMMddHHmmss" in UTC, and the actions of one kind of history.
struct HistorySearchConditions {
  std::string fromDate;
  std::string toDate;
  std::variant<std::vector<OwnerAction>, std::vector<CredentialsAction>> actions;

  /// {} for no actions, whatever the dates; else "fromDate", "toDate" and "actions" (their raw
  /// values, in order).
  JSON toDictionary() const;
};

/// One record of the history. Absent members and members of another type keep "" or 0; the
/// action stays the text the service sent.
struct RecordsResponse {
  std::string relyingParty;
  int64_t responseCode = 0;
  std::string responseMessage;
  std::string action;
  std::string actionDesc;
  std::string createDt;  // "yyyyMMddHHmmss" in UTC
  std::string requestData;
  std::string responseData;
  std::string requestIP;
  std::string message;
  JSON dict = JSON::object();

  RecordsResponse() = default;
  explicit RecordsResponse(const JSON& dict);
};

/// A history reply. "records" is taken only as an array of objects: an empty one gives an empty
/// list, which differs from none.
struct HistoryResponse {
  std::optional<int64_t> error;
  std::optional<std::string> errorDescription;
  std::optional<std::string> responseID;
  int64_t currentPage = 0;
  int64_t recordCount = 0;
  int64_t recordTotal = 0;
  std::optional<std::vector<RecordsResponse>> records;
  JSON dict = JSON::object();

  HistoryResponse() = default;
  explicit HistoryResponse(const JSON& dict);
};
