#pragma once

#include <string_view>

/// Which thread the caller is on, and the check that guards main-thread-only objects.
class Thread {
 public:
  /// True on the current Environment's main thread (the one that made it, or that drives its run
  /// loop). False when there is no Environment.
  static bool isMainThread();

  /// Views, layers and controllers call this on every use. Off the main thread it writes
  /// "Main Thread Checker: UI API called on a background thread: <what>" to stderr, and stops the
  /// process when the Environment's `setOffMainFatal(true)` asked for it.
  static void checkMainThread(std::string_view what);
};
