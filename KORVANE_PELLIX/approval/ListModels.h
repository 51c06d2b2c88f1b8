#pragma once

#include "platform/foundation/JSON.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The two lists of the inbox as the service returns them: the owner's pending requests
// ("/requests/list") and inbox messages ("/messages/list"), the records one reply is read into,
// and the rows the home and inbox screens keep. Every field is read with its JSON type or left
// absent: "error" only as a whole number (the text "0" is none), a text field only as a string,
// a list only when every element is an object. Nothing here fails or reports.

/// What both replies share; `list` holds the array under the reply's list key.
struct ListReply {
  std::optional<int64_t> errorCode;     // "error"
  std::optional<std::string> errorDes;  // "errorDescription"
  std::optional<std::string> responseID;
  std::optional<JSON> list;
};
ListReply parseListReply(const JSON& json, const char* listKey);

/// A reply of "/requests/list".
class TransactionList {
 public:
  explicit TransactionList(const JSON& json);
  std::optional<int64_t> errorCode;
  std::optional<std::string> errorDes;
  std::optional<std::string> responseID;
  std::optional<JSON> requests;
};

/// A reply of "/messages/list".
class MessageList {
 public:
  explicit MessageList(const JSON& json);
  std::optional<int64_t> errorCode;
  std::optional<std::string> errorDes;
  std::optional<std::string> responseID;
  std::optional<JSON> messageList;  // "messages"
};

/// One element of "requests".
class TransactionItem {
 public:
  explicit TransactionItem(const JSON& json);
  std::optional<std::string> transactionID, notificationMessage, messageCaption, type, rpIconURL;
  std::optional<std::string> createDt;  // from "createdDt"
  std::optional<std::string> scaIdentity, expiredDt;
};

/// One element of "messages"; `data` is kept as it came, of any JSON type.
class MessageItem {
 public:
  explicit MessageItem(const JSON& json);
  std::optional<std::string> type, name, icon, date, title, description;
  std::optional<JSON> data;
};

/// The meeting a "MEETING" message invites to.
class MessageData {
 public:
  MessageData() = default;
  explicit MessageData(const JSON& json);
  std::optional<std::string> domain, meetingId, meetingDt;
};

/// A pending request as the screens keep it.
struct TransactionItemResult {
  std::optional<std::string> transactionID, notificationMessage, messageCaption, type, rpIconURL, createDt, scaIdentity,
      expiredDt;
};

/// An inbox message as the screens keep it; `data` only when the message's "data" is an object.
struct MessageItemResult {
  std::optional<std::string> type, name, icon, date, title, description;
  std::optional<MessageData> data;
};

/// The rows of a reply: only when its "error" is 0 and its list is there, in the service's
/// order, nothing sorted or left out.
std::vector<TransactionItemResult> transactionRows(const JSON& reply);
std::vector<MessageItemResult> messageRows(const JSON& reply);
