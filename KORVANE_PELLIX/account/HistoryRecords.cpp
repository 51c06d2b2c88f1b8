/*
 * Builds the JSON sent with a history query and reads the reply back into plain structs. Scalars
 * that can't be read fall back to defaults or stay unset, while the record list is taken whole or
 * not at all.
 */
#include "KORVANE_PELLIX/account/HistoryRecords.h"

RecordSetting::RecordSetting(bool requestData, bool responseData, bool relyingParty, bool responseMessage,
                             bool rpRequestID, bool requestID, bool responseID)
    : requestData(requestData),
      responseData(responseData),
      relyingParty(relyingParty),
      responseMessage(responseMessage),
      rpRequestID(rpRequestID),
      requestID(requestID),
      responseID(responseID) {}

JSON RecordSetting::toDictionary() const {
  return JSON{{"requestData", requestData},   {"responseData", responseData},
              {"relyingParty", relyingParty}, {"responseMessage", responseMessage},
              {"rpRequestID", rpRequestID},   {"requestID", requestID},
              {"responseID", responseID}};
}

JSON HistorySearchConditions::toDictionary() const {
  JSON raw = JSON::array();
  // The generic lambda is instantiated for both vector types, and the element type picks the
  // rawValue overload. A vector of login and all becomes ["LOGIN","ALL"].
  std::visit(
      [&](const auto& list) {
        for (auto action : list) raw.push_back(std::string(rawValue(action)));
      },
      actions);
  if (raw.empty()) return JSON::object();
  return JSON{{"fromDate", fromDate}, {"toDate", toDate}, {"actions", std::move(raw)}};
}

RecordsResponse::RecordsResponse(const JSON& dict) : dict(dict) {
  auto text = [&](const char* key) { return stringField(dict, key).value_or(""); };
  relyingParty = text("relyingParty");
  responseCode = integerField(dict, "responseCode").value_or(0);
  responseMessage = text("responseMessage");
  action = text("action");
  actionDesc = text("actionDesc");
  createDt = text("createDt");
  requestData = text("requestData");
  responseData = text("responseData");
  requestIP = text("requestIP");
  message = text("message");
}

HistoryResponse::HistoryResponse(const JSON& dict) : dict(dict) {
  // Kept optional so that a missing code stays distinct from 0, which the history screen takes as
  // success.
  error = integerField(dict, "error");
  errorDescription = stringField(dict, "errorDescription");
  responseID = stringField(dict, "responseID");
  currentPage = integerField(dict, "currentPage").value_or(0);
  recordCount = integerField(dict, "recordCount").value_or(0);
  recordTotal = integerField(dict, "recordTotal").value_or(0);
  auto list = arrayField(dict, "records");
  if (!list || !list->is_array()) return;
  // Filled aside and moved into place at the end, so a bad element can't leave a partial list: an
  // object followed by the number 7 gives no records at all.
  std::vector<RecordsResponse> parsed;
  for (const auto& element : *list) {
    if (!element.is_object()) return;  // only an array of objects counts
    parsed.emplace_back(element);
  }
  records = std::move(parsed);
}
