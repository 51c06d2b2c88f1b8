#pragma once

#include "KORVANE_PELLIX/core/Completion.h"

#include <memory>
#include <string>

class InboxMessage;
class UIViewController;

/// The gate an operation enters when the service refuses the access token: by the stored lock
/// type, "NOLOCK" renews the session with the refresh token under `key` and then runs `retry`
/// (or, with an expired refresh token, opens the login screen tagged with `key`); "PIN" and
/// "TOUCHID" present their lock screen and "IDENTITY" the face lock, each with `key` as its
/// `typeSercurity`, which resume the operation themselves; any other value does nothing. Where
/// `retry` does not run it is abandoned with the reason. Main thread.
/// FIXME: the lock screens' continuations (`afterReauth…`) that resume with the outcome.
void reauthenticate(UIViewController& self, const std::string& key, Completion<> retry);

/// The inbox's gates: "inbox_message_list" and "inbox_request_list", retried by
/// `retryInboxMessageList` and `retryInboxRequestList`. Main thread.
void reauthInboxMessageList(UIViewController& self, const std::shared_ptr<InboxMessage>& client);
void reauthInboxRequestList(UIViewController& self, const std::shared_ptr<InboxMessage>& client);
