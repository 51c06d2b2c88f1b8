#pragma once

#include "platform/foundation/JSONFwd.h"

#include <optional>
#include <string>
#include <vector>

// The rows the home and inbox screens keep of the pending-request and inbox-message lists.
// FIXME: the list and item records of the replies; the rows are made here directly.

/// One pending request of "/requests/list"; a field is absent when its member is missing or is
/// not a text.
struct TransactionItemResult {
  std::optional<std::string> transactionID, notificationMessage, messageCaption, type, rpIconURL, createDt, scaIdentity,
      expiredDt;
};

/// The meeting of an inbox invitation.
struct MessageData {
  std::optional<std::string> domain, meetingId, meetingDt;
};

/// One inbox message of "/messages/list".
struct MessageItemResult {
  std::optional<std::string> type, name, icon, date, title, description;
  std::optional<MessageData> data;
};

/// The rows of a reply whose "error" is the integer 0 and whose "requests" is an array of
/// objects, in its order; none otherwise.
std::vector<TransactionItemResult> transactionRows(const JSON& reply);
/// The rows of a reply whose "error" is the integer 0 and whose "messages" is an array of
/// objects, in its order; none otherwise.
std::vector<MessageItemResult> messageRows(const JSON& reply);
