/*
 * Asks the system for the reachability flags of the IPv4 zero address and reads them as a yes or
 * no; a failed query counts as not connected.
 */
#include "KORVANE_PELLIX/core/CheckInternet.h"

#include "platform/systemconfiguration/SCNetworkReachability.h"

#include <netinet/in.h>

bool CheckInternet::isConnected() {
  sockaddr_in zeroAddress{};
  zeroAddress.sin_family = AF_INET;
  auto target = SCNetworkReachabilityCreateWithAddress(reinterpret_cast<const sockaddr*>(&zeroAddress));
  SCNetworkReachabilityFlags flags{};
  if (!target || !SCNetworkReachabilityGetFlags(target, &flags)) return false;
  return (flags & kSCNetworkReachabilityFlagsReachable) && !(flags & kSCNetworkReachabilityFlagsConnectionRequired);
}
