/*
 * Records completions that broke the rule of being called exactly once, in the log and in a
 * mutex-guarded ledger held by the current Environment. Both kinds of breach go through report(),
 * which is told by a member pointer which list to add to. Reporting and the shutdown test first
 * ask whether an Environment exists, since a completion can outlive it.
 */
#include "KORVANE_PELLIX/core/Completion.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/Environment.h"

#include <cstdio>

std::shared_ptr<CompletionLedger> CompletionLedger::shared() {
  return Environment::current().shared<CompletionLedger>([] { return std::make_shared<CompletionLedger>(); });
}

void CompletionLedger::noteDropped(std::string label) {
  std::lock_guard lock(mutex_);
  dropped_.push_back(std::move(label));
}

void CompletionLedger::noteCalledTwice(std::string label) {
  std::lock_guard lock(mutex_);
  calledTwice_.push_back(std::move(label));
}

// The copy is made under the lock, so the caller can go through it while other threads add labels.
std::vector<std::string> CompletionLedger::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

std::vector<std::string> CompletionLedger::calledTwice() const {
  std::lock_guard lock(mutex_);
  return calledTwice_;
}

void CompletionLedger::clear() {
  std::lock_guard lock(mutex_);
  dropped_.clear();
  calledTwice_.clear();
}

namespace {

// The ledger gets the bare label and the log the whole message: "login" is noted as "login" but
// logged as "completion dropped: login".
void report(const char* what, const std::string& label, void (CompletionLedger::*note)(std::string)) {
  const std::string message = std::string(what) + ": " + label;
  // Once the process state is gone (a completion freed after its Environment), only stderr is left.
  if (!Environment::hasCurrent()) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return;
  }
  log(message, LogLevel::error);
  (CompletionLedger::shared().get()->*note)(label);
}

}  // namespace

namespace completion_detail {

void reportDropped(const std::string& label) { report("completion dropped", label, &CompletionLedger::noteDropped); }

void reportCalledTwice(const std::string& label) {
  report("completion called twice", label, &CompletionLedger::noteCalledTwice);
}

// The order of the tests matters, as current() is reached only when an Environment exists.
bool isShuttingDown() { return !Environment::hasCurrent() || Environment::current().isEnding(); }

void reportAbandonedAtShutdown(const std::string& label) {
  if (Environment::hasCurrent()) log("completion abandoned: " + label + ": shutdown", LogLevel::debug);
}

}  // namespace completion_detail
