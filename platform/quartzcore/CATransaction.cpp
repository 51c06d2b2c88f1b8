/*
 * Keeps a stack of open transactions and runs a completion block once a transaction is committed
 * and has no animations pending. Setters write to the innermost record and do nothing when none is
 * open. Duration and timing are looked up from the innermost record outwards, while disableActions
 * is read from the innermost alone.
 */
#include "platform/quartzcore/CATransaction.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"

#include <vector>

namespace {

struct TransactionStack {
  std::vector<std::shared_ptr<CATransaction::Record>> open;
};

// The stack belongs to the current Environment, so a begin and its commit must run under the same
// one to meet.
TransactionStack& stack() {
  return *Environment::current().shared<TransactionStack>([] { return std::make_shared<TransactionStack>(); });
}

}  // namespace

void CATransaction::Record::animationStopped() {
  // The guard keeps an extra stop from driving the count below zero.
  if (pending > 0) --pending;
  finishIfDone();
}

void CATransaction::Record::finishIfDone() {
  if (!committed || pending > 0 || !completion) return;
  // The block is taken out and the member cleared before posting, so a later call finds nothing
  // and can't run it twice. Posting means it never runs inside commit or animationStopped.
  auto block = std::move(completion);
  completion = nullptr;
  RunLoop::main().post(std::move(block));
}

void CATransaction::begin() { stack().open.push_back(std::make_shared<Record>()); }

void CATransaction::commit() {
  auto& open = stack().open;
  if (open.empty()) return;
  // This shared pointer keeps the record alive after the pop; animations still pending need their
  // own reference to it.
  auto record = open.back();
  open.pop_back();
  record->committed = true;
  record->finishIfDone();
}

std::shared_ptr<CATransaction::Record> CATransaction::current() {
  auto& open = stack().open;
  return open.empty() ? nullptr : open.back();
}

double CATransaction::animationDuration() {
  auto& open = stack().open;
  // With 1.0 set on the outer transaction and nothing on the inner one, the result is 1.0. A
  // duration of 0 counts as set, because the optional is tested and not the number.
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    if ((*it)->animationDuration) return *(*it)->animationDuration;
  return 0.25;
}

double CATransaction::effectiveDuration() { return animationDuration(); }

void CATransaction::setAnimationDuration(double seconds) {
  if (auto r = current()) r->animationDuration = seconds;
}

std::shared_ptr<CAMediaTimingFunction> CATransaction::animationTimingFunction() {
  auto& open = stack().open;
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    if ((*it)->timingFunction) return (*it)->timingFunction;
  return nullptr;
}

void CATransaction::setAnimationTimingFunction(std::shared_ptr<CAMediaTimingFunction> f) {
  if (auto r = current()) r->timingFunction = std::move(f);
}

bool CATransaction::disableActions() {
  auto r = current();
  return r && r->disableActions;
}

void CATransaction::setDisableActions(bool disable) {
  if (auto r = current()) r->disableActions = disable;
}

void CATransaction::setCompletionBlock(std::function<void()> block) {
  if (auto r = current()) r->completion = std::move(block);
}
