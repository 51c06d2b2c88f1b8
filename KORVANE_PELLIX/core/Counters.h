#pragma once

#include <atomic>

/// The counts of the pending requests and of the inbox messages last listed, process-wide. The
/// list parsers write them on the thread that parses; the badges read them.
std::atomic<int>& pendingRequestCount();
std::atomic<int>& inboxMessageCount();

/// One fewer pending request (after a confirmation, refusal or time-out), never below 0.
void decrementPendingRequestCount();
