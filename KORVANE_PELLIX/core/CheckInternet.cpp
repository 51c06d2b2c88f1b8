#include "KORVANE_PELLIX/core/CheckInternet.h"

#include "platform/foundation/Environment.h"

bool CheckInternet::isConnected() {
  // FIXME: read the reachability flags once the system-configuration stand-in exists; they
  // report this device fact.
  return Environment::current().device().networkReachable;
}
