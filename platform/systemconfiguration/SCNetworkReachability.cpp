/*
 * Answers whether an address can be reached from one device fact of the Environment, read at each
 * query. The address is checked for null and is not stored in the target.
 */
#include "platform/systemconfiguration/SCNetworkReachability.h"

#include "platform/foundation/Environment.h"

SCNetworkReachabilityRef SCNetworkReachabilityCreateWithAddress(const sockaddr* address) {
  if (!address) return nullptr;
  return std::make_shared<SCNetworkReachability>();
}

bool SCNetworkReachabilityGetFlags(const SCNetworkReachabilityRef& target, SCNetworkReachabilityFlags* flags) {
  if (!target || !flags) return false;
  *flags = Environment::current().device().networkReachable ? kSCNetworkReachabilityFlagsReachable
                                                            : SCNetworkReachabilityFlags{};
  return true;
}
