/*
 * Turns a pending-requests reply into parallel lists and publishes the count for the whole
 * process. The constructor reads the error first and goes on only for an explicit 0, then makes
 * one pass over the entries.
 */
#include "KORVANE_PELLIX/credentials/service/RequestList.h"

#include "KORVANE_PELLIX/core/Counters.h"
#include "KORVANE_PELLIX/core/DateHelpers.h"
#include "KORVANE_PELLIX/credentials/service/RecordFields.h"
#include "platform/foundation/JSON.h"

#include <algorithm>
#include <limits>

namespace {

std::optional<std::string> transactionIDOf(const JSON& entry) {
  if (auto id = stringField(entry, "transactionID")) return id;
  auto ids = arrayField(entry, "transactionID");
  // Only the front element is looked at; an empty array counts as no ID.
  if (ids && ids->is_array() && !ids->empty()) return stringValue(ids->front());
  return std::nullopt;
}

void appendText(std::vector<std::string>& list, const JSON& entry, std::string_view key) {
  if (auto text = stringField(entry, key)) list.push_back(std::move(*text));
}

}  // namespace

RequestList::RequestList(const JSON& json) {
  auto code = integerField(json, "error");
  error = code.value_or(0);
  errorDescription = stringField(json, "errorDescription").value_or("");
  // A refused token (3208...) or a reply without a code says nothing about what is pending.
  if (code != 0) return;
  auto requests = objectListField(json, "requests");
  if (requests) {
    constexpr size_t most = std::numeric_limits<int>::max();
    // Clamped before the cast, so a huge list cannot overflow the int.
    requestCount = static_cast<int>(std::min(requests->size(), most));
    for (const auto& entry : *requests) {
      if (auto id = transactionIDOf(entry)) arrTrans.push_back(std::move(*id));
      if (auto created = stringField(entry, "createdDt"))
        if (auto shown = serviceTimestampTexts(*created)) {
          // These three lists grow together or not at all, so they stay aligned with one another,
          // though not with `arrTrans` when an entry lacks a readable date.
          arrDate.push_back(std::move(shown->first));
          arrTime.push_back(std::move(shown->second));
          arrCreatedDt.push_back(std::move(*created));
        }
      appendText(arrNotifi, entry, "notificationMessage");
      appendText(arrCaption, entry, "messageCaption");
      appendText(arrRpIconURI, entry, "rpIconURI");
      appendText(arrExpiredDt, entry, "expiredDt");
      appendText(arrScaIdentity, entry, "scaIdentity");
    }
  }
  // Set even when "requests" is missing, which brings the count back to 0.
  pendingRequestCount() = requestCount;
}

std::optional<std::string> RequestList::entry(const std::vector<std::string>& list, size_t index) {
  if (index >= list.size()) return std::nullopt;
  return list[index];
}
