/*
 * Keeps both counters in one object shared through the current Environment, so a new Environment
 * starts again from zero.
 */
#include "KORVANE_PELLIX/core/Counters.h"

#include "platform/foundation/Environment.h"

namespace {

struct AppCounters {
  std::atomic<int> pendingRequests{0};
  std::atomic<int> inboxMessages{0};
};

AppCounters& counters() {
  return *Environment::current().shared<AppCounters>([] { return std::make_shared<AppCounters>(); });
}

}  // namespace

std::atomic<int>& pendingRequestCount() { return counters().pendingRequests; }
std::atomic<int>& inboxMessageCount() { return counters().inboxMessages; }

void decrementPendingRequestCount() {
  auto& count = pendingRequestCount();
  int value = count.load();
  // A failed exchange reloads `value`, so the test against 0 is repeated; two threads racing at 1
  // leave 0, not -1.
  while (value > 0 && !count.compare_exchange_weak(value, value - 1)) {}
}
