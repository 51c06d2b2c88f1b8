/*
 * Answers whether the caller is on the current Environment's main thread, and reports misuse.
 */
#include "platform/foundation/Thread.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"

#include <cstdio>
#include <cstdlib>
#include <string>

bool Thread::isMainThread() { return Environment::hasCurrent() && Environment::current().mainRunLoop().isMainThread(); }

void Thread::checkMainThread(std::string_view what) {
  // Without an Environment isMainThread is false, so that case is tested first to keep the check
  // silent.
  if (!Environment::hasCurrent() || isMainThread()) return;
  std::string line = "Main Thread Checker: UI API called on a background thread: ";
  line.append(what);
  std::fprintf(stderr, "%s\n", line.c_str());
  if (Environment::current().isOffMainFatal()) std::abort();
}
