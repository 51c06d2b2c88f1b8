/*
 * Keeps a list of fault rules, decides which one applies to a call and bends the answer
 * accordingly. `take` picks a rule as the request comes in, `replacesHandler` tells whether the
 * handler is skipped, and `shape` later changes the status, bytes and content type. Holds and
 * delays block the calling thread inside `shape` until a release, a timeout or `stop`. Rules and
 * holds have separate mutexes, so a held reply does not keep other calls from taking their rules.
 */
#include "service/FaultRules.h"

#include <chrono>
#include <utility>

namespace standin {

FaultAction FaultAction::reply(int code, std::string description, JSON extra, bool replace) {
  FaultAction action;
  action.kind = Kind::reply;
  action.code = code;
  action.description = std::move(description);
  action.fields = std::move(extra);
  action.replaceBody = replace;
  return action;
}
FaultAction FaultAction::removeField(std::string name) {
  FaultAction action;
  action.kind = Kind::removeField;
  action.field = std::move(name);
  return action;
}
FaultAction FaultAction::setField(std::string name, JSON value) {
  FaultAction action;
  action.kind = Kind::setField;
  action.field = std::move(name);
  action.value = std::move(value);
  return action;
}
FaultAction FaultAction::httpStatus(int status, std::string body, std::string contentType) {
  FaultAction action;
  action.kind = Kind::status;
  action.status = status;
  action.body = std::move(body);
  action.contentType = std::move(contentType);
  return action;
}
namespace {
// The actions that carry nothing but their kind.
FaultAction ofKind(FaultAction::Kind kind) {
  FaultAction action;
  action.kind = kind;
  return action;
}
}  // namespace

FaultAction FaultAction::raw(RawBody kind) {
  FaultAction action;
  action.kind = Kind::raw;
  // `shape` dereferences `rawKind` for this kind, so a raw action must have it set.
  action.rawKind = kind;
  return action;
}
FaultAction FaultAction::hold() { return ofKind(Kind::hold); }
FaultAction FaultAction::drop() { return ofKind(Kind::drop); }
FaultAction FaultAction::truncate() { return ofKind(Kind::truncate); }
FaultAction FaultAction::reset() { return ofKind(Kind::reset); }

FaultAction FaultAction::delay(double seconds) {
  FaultAction action;
  action.kind = Kind::delay;
  action.seconds = seconds;
  return action;
}

void FaultRules::addFault(FaultRule rule) {
  std::lock_guard lock(rulesMutex_);
  // Read before `rule` is moved into the list.
  int remaining = rule.count;
  rules_.push_back(RuleState{std::move(rule), remaining});
}

std::vector<std::string> FaultRules::unusedFaults() const {
  std::lock_guard lock(rulesMutex_);
  std::vector<std::string> out;
  for (auto& state : rules_)
    if (state.rule.count == 0 ? !state.used : state.remaining > 0)
      out.push_back(state.rule.label.empty() ? state.rule.path : state.rule.label);
  return out;
}

std::optional<FaultRule> FaultRules::take(const std::string& path, const JSON& body, const HeaderList& headers) {
  std::lock_guard lock(rulesMutex_);
  // Counts each call, whether or not a rule matches. The count belongs to the real path, so a "*"
  // rule with `nthCall` 2 fits the second call on a path, not the second call overall.
  int call = ++callCounts_[path];
  for (auto& state : rules_) {
    if (state.rule.path != "*" && state.rule.path != path) continue;
    if (state.rule.nthCall && *state.rule.nthCall != call) continue;
    if (state.rule.count != 0 && state.remaining <= 0) continue;
    // Runs with `rulesMutex_` held, so the predicate must not call back into `addFault`, `take` or
    // `unusedFaults`; the mutex is not recursive.
    if (state.rule.when && !state.rule.when(body, headers)) continue;
    // The first match in order of adding wins and is alone in being used up. The caller gets a
    // copy, which stays valid when the list grows.
    if (state.rule.count != 0) --state.remaining;
    state.used = true;
    return state.rule;
  }
  return std::nullopt;
}

void FaultRules::shape(const FaultAction& action, Reply& reply, std::string& bytes, std::string& contentType,
                       const std::string& path) {
  switch (action.kind) {
    case FaultAction::Kind::reply: {
      // Merging needs an object to merge into; otherwise the body starts empty. The extra fields
      // are written last, so they can override "error" and the description.
      JSON body = action.replaceBody || !reply.body.is_object() ? JSON::object() : reply.body;
      body["error"] = action.code;
      body["errorDescription"] = action.description;
      for (auto it = action.fields.begin(); it != action.fields.end(); ++it) body[it.key()] = it.value();
      reply.status = 200;
      bytes = body.dump();
      break;
    }
    case FaultAction::Kind::removeField:
      if (reply.body.is_object()) reply.body.erase(action.field);
      bytes = reply.body.dump();
      break;
    case FaultAction::Kind::setField:
      if (reply.body.is_object()) reply.body[action.field] = action.value;
      bytes = reply.body.dump();
      break;
    case FaultAction::Kind::status:
      reply.status = action.status;
      bytes = action.body;
      contentType = action.contentType;
      break;
    case FaultAction::Kind::raw:
      reply.status = 200;
      switch (*action.rawKind) {
        case RawBody::nonJSON: bytes = "<html><body>Service Unavailable</body></html>"; break;
        case RawBody::empty: bytes.clear(); break;
        case RawBody::array: bytes = "[]"; break;
        case RawBody::number: bytes = "0"; break;
        case RawBody::string: bytes = "\"x\""; break;
        // Cuts what the handler produced, which is why `replacesHandler` lets the handler run for
        // this kind.
        case RawBody::truncatedJSON: bytes = bytes.substr(0, bytes.size() / 2); break;
        case RawBody::refreshTokenIsExpired: bytes = "refreshTokenIsExpired"; break;
        case RawBody::huge:
          // 20u << 20 is 20,971,520, so the padding alone is 20 MiB, inside a well-formed JSON
          // object.
          bytes = "{\"error\":0,\"errorDescription\":\"\",\"padding\":\"" + std::string(20u << 20, 'a') + "\"}";
          break;
      }
      break;
    case FaultAction::Kind::hold: {
      std::unique_lock lock(holdMutex_);
      ++held_;
      ++heldOn_[path];
      holdChanged_.notify_all();
      // Remembers the counters and waits until one differs, so a release frees the replies held at
      // that moment and not later ones. If 4 was seen, the release to 5 frees this reply, while a
      // hold that begins afterwards waits for 6. Once `stopping_` is set, the wait returns at
      // once.
      const uint64_t seen = releases_;
      const uint64_t seenOnPath = pathReleases_[path];
      holdChanged_.wait(lock, [&] { return releases_ != seen || pathReleases_[path] != seenOnPath || stopping_; });
      --held_;
      --heldOn_[path];
      break;
    }
    case FaultAction::Kind::delay: {
      std::unique_lock lock(holdMutex_);
      // The predicate looks at `stopping_` alone, so a release does not cut a delay short.
      holdChanged_.wait_for(lock, std::chrono::duration<double>(action.seconds), [&] { return stopping_; });
      break;
    }
    // Drop, truncate and reset leave the bytes as they are; `StandIn::Impl::answer` carries them
    // out on the connection.
    default: break;
  }
}

size_t FaultRules::heldCount() const {
  std::lock_guard lock(holdMutex_);
  return held_;
}

size_t FaultRules::heldCount(const std::string& path) const {
  std::lock_guard lock(holdMutex_);
  auto found = heldOn_.find(path);
  return found == heldOn_.end() ? 0 : found->second;
}

void FaultRules::releaseHeld(const std::string& path) {
  {
    std::lock_guard lock(holdMutex_);
    // Changed under the mutex, so a waiter cannot miss it between testing its condition and
    // falling asleep. All waiters wake, but those on other paths find their own counter unchanged
    // and wait on.
    ++pathReleases_[path];
  }
  holdChanged_.notify_all();
}

void FaultRules::releaseHeld() {
  {
    std::lock_guard lock(holdMutex_);
    ++releases_;
  }
  holdChanged_.notify_all();
}

void FaultRules::stop() {
  {
    std::lock_guard lock(holdMutex_);
    stopping_ = true;
  }
  holdChanged_.notify_all();
}

// A merged reply, a changed field and truncated JSON need the handler's output, and hold, delay,
// drop and truncate send it late or in part, so for these the handler runs.
bool replacesHandler(const FaultAction& action) {
  auto kind = action.kind;
  return (kind == FaultAction::Kind::reply && action.replaceBody) || kind == FaultAction::Kind::status ||
         kind == FaultAction::Kind::reset ||
         (kind == FaultAction::Kind::raw && action.rawKind != RawBody::truncatedJSON);
}

}  // namespace standin
