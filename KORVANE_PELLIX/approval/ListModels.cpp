#include "KORVANE_PELLIX/approval/ListModels.h"

#include "platform/foundation/JSON.h"

namespace {

/// The array under `key` when every element is an object.
const JSON* objectList(const JSON& reply, const char* key) {
  if (integerField(reply, "error") != 0 || !reply.is_object()) return nullptr;
  auto found = reply.find(key);
  if (found == reply.end() || !found->is_array()) return nullptr;
  for (const auto& element : *found)
    if (!element.is_object()) return nullptr;
  return &*found;
}

}  // namespace

std::vector<TransactionItemResult> transactionRows(const JSON& reply) {
  std::vector<TransactionItemResult> rows;
  const JSON* list = objectList(reply, "requests");
  if (!list) return rows;
  for (const auto& item : *list)
    rows.push_back(TransactionItemResult{stringField(item, "transactionID"), stringField(item, "notificationMessage"),
                                         stringField(item, "messageCaption"), stringField(item, "type"),
                                         stringField(item, "rpIconURL"), stringField(item, "createdDt"),
                                         stringField(item, "scaIdentity"), stringField(item, "expiredDt")});
  return rows;
}

std::vector<MessageItemResult> messageRows(const JSON& reply) {
  std::vector<MessageItemResult> rows;
  const JSON* list = objectList(reply, "messages");
  if (!list) return rows;
  for (const auto& item : *list) {
    MessageItemResult row{stringField(item, "type"),
                          stringField(item, "name"),
                          stringField(item, "icon"),
                          stringField(item, "date"),
                          stringField(item, "title"),
                          stringField(item, "description"),
                          std::nullopt};
    if (auto data = objectField(item, "data"))
      row.data =
          MessageData{stringField(*data, "domain"), stringField(*data, "meetingId"), stringField(*data, "meetingDt")};
    rows.push_back(std::move(row));
  }
  return rows;
}
