#pragma once

#include <cstdint>
#include <memory>

struct sockaddr;

/// What the platform says of the path to an address.
enum SCNetworkReachabilityFlags : uint32_t {
  kSCNetworkReachabilityFlagsTransientConnection = 1u << 0,
  kSCNetworkReachabilityFlagsReachable = 1u << 1,
  kSCNetworkReachabilityFlagsConnectionRequired = 1u << 2,
  kSCNetworkReachabilityFlagsConnectionOnTraffic = 1u << 3,
  kSCNetworkReachabilityFlagsInterventionRequired = 1u << 4,
  kSCNetworkReachabilityFlagsConnectionOnDemand = 1u << 5,
  kSCNetworkReachabilityFlagsIsLocalAddress = 1u << 16,
  kSCNetworkReachabilityFlagsIsDirect = 1u << 17,
  kSCNetworkReachabilityFlagsIsWWAN = 1u << 18,
};

/// A reachability target. On this stand-in every target follows the Environment's
/// `networkReachable` device fact, read at the moment of the question.
class SCNetworkReachability {
 public:
  SCNetworkReachability() = default;
};
using SCNetworkReachabilityRef = std::shared_ptr<SCNetworkReachability>;

/// A target for `address` (the callers ask for 0.0.0.0, "any route"). Null for a null address.
/// The allocator argument of the platform call has no meaning here and is left out.
SCNetworkReachabilityRef SCNetworkReachabilityCreateWithAddress(const sockaddr* address);

/// Reachable, and no connection required, when the device is online; nothing set when it is
/// offline. True unless `target` or `flags` is null.
bool SCNetworkReachabilityGetFlags(const SCNetworkReachabilityRef& target, SCNetworkReachabilityFlags* flags);
