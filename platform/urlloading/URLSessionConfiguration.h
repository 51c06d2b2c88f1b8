#pragma once

#include "platform/foundation/Date.h"

#include <map>
#include <string>

/// How a session loads: time-outs, waiting for connectivity, extra headers. A value: a session
/// keeps a copy of the one it was made with.
struct URLSessionConfiguration {
  /// Idle time-out of each request: the longest wait for the next bytes.
  TimeInterval timeoutIntervalForRequest = 60;
  /// The longest a task may take, waiting for connectivity included.
  TimeInterval timeoutIntervalForResource = 7 * 24 * 3600;
  /// Offline: wait for the network (until the resource time-out) instead of failing at once.
  bool waitsForConnectivity = false;
  /// Headers added to each request that does not set them itself.
  std::map<std::string, std::string> httpAdditionalHeaders;

  /// The platform's `URLSessionConfiguration.default`.
  static URLSessionConfiguration defaultConfiguration() { return URLSessionConfiguration{}; }
};
