#pragma once

/// Network reachability as the start of every service call asks it.
class CheckInternet {
 public:
  /// True when the reachability flags of 0.0.0.0 hold "reachable" and not "connection
  /// required"; never fails, no side effect.
  static bool isConnected();
};
