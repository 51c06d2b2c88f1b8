/*
 * Reads a list reply into records and flattens those into the rows the screens keep.
 * parseListReply extracts the shared fields and the array, the two list classes call it with their
 * own key, and the row functions build one item per element. Missing or mistyped fields stay
 * absent along the whole path, so a bad reply ends as an empty vector.
 */
#include "KORVANE_PELLIX/approval/ListModels.h"

#include <algorithm>

ListReply parseListReply(const JSON& json, const char* listKey) {
  ListReply out;
  out.errorCode = integerField(json, "error");
  out.errorDes = stringField(json, "errorDescription");
  out.responseID = stringField(json, "responseID");
  auto list = arrayField(json, listKey);
  // One element that is no object discards the whole list, so [{}, 5] leaves it absent. An empty
  // array passes and counts as a present list.
  if (list && list->is_array() && std::all_of(list->begin(), list->end(), [](const JSON& e) { return e.is_object(); }))
    out.list = std::move(list);
  return out;
}

TransactionList::TransactionList(const JSON& json) {
  ListReply reply = parseListReply(json, "requests");
  errorCode = reply.errorCode;
  errorDes = std::move(reply.errorDes);
  responseID = std::move(reply.responseID);
  requests = std::move(reply.list);
}

MessageList::MessageList(const JSON& json) {
  ListReply reply = parseListReply(json, "messages");
  errorCode = reply.errorCode;
  errorDes = std::move(reply.errorDes);
  responseID = std::move(reply.responseID);
  messageList = std::move(reply.list);
}

TransactionItem::TransactionItem(const JSON& json)
    : transactionID(stringField(json, "transactionID")),
      notificationMessage(stringField(json, "notificationMessage")),
      messageCaption(stringField(json, "messageCaption")),
      type(stringField(json, "type")),
      rpIconURL(stringField(json, "rpIconURL")),
      createDt(stringField(json, "createdDt")),
      scaIdentity(stringField(json, "scaIdentity")),
      expiredDt(stringField(json, "expiredDt")) {}

MessageItem::MessageItem(const JSON& json)
    : type(stringField(json, "type")),
      name(stringField(json, "name")),
      icon(stringField(json, "icon")),
      date(stringField(json, "date")),
      title(stringField(json, "title")),
      description(stringField(json, "description")) {
  // The object check comes first, so findField is not called on another JSON type.
  if (const JSON* found = json.is_object() ? findField(json, "data") : nullptr) data = *found;
}

MessageData::MessageData(const JSON& json)
    : domain(stringField(json, "domain")),
      meetingId(stringField(json, "meetingId")),
      meetingDt(stringField(json, "meetingDt")) {}

std::vector<TransactionItemResult> transactionRows(const JSON& reply) {
  std::vector<TransactionItemResult> rows;
  TransactionList list(reply);
  // An absent code is unequal to 0 too, so a reply without "error", or with the text "0", yields
  // no rows.
  if (list.errorCode != 0 || !list.requests) return rows;
  for (const auto& element : *list.requests) {
    TransactionItem item(element);
    // Filled by position: the order must match the struct's declaration, and since the members
    // share one type, a swap would still compile.
    rows.push_back(TransactionItemResult{item.transactionID, item.notificationMessage, item.messageCaption, item.type,
                                         item.rpIconURL, item.createDt, item.scaIdentity, item.expiredDt});
  }
  return rows;
}

std::vector<MessageItemResult> messageRows(const JSON& reply) {
  std::vector<MessageItemResult> rows;
  MessageList list(reply);
  if (list.errorCode != 0 || !list.messageList) return rows;
  for (const auto& element : *list.messageList) {
    MessageItem item(element);
    MessageItemResult row{item.type, item.name, item.icon, item.date, item.title, item.description, std::nullopt};
    // A text or null "data" leaves the row's data absent, while {} gives a MessageData with three
    // absent fields.
    if (item.data && item.data->is_object()) row.data = MessageData(*item.data);
    rows.push_back(std::move(row));
  }
  return rows;
}
