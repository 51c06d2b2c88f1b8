#pragma once

#include "service/Route.h"
#include "service/Values.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace standin {

/// Raw bodies a fault can answer with.
enum class RawBody { nonJSON, empty, array, number, string, truncatedJSON, refreshTokenIsExpired, huge };

struct FaultAction {
  enum class Kind { reply, removeField, setField, status, raw, hold, drop, truncate, reset, delay };
  Kind kind = Kind::reply;
  int code = 0;
  std::string description;
  JSON fields = JSON::object();
  bool replaceBody = true;
  std::string field;
  JSON value;
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::optional<RawBody> rawKind;
  double seconds = 0;

  /// {"error": code, "errorDescription": description} plus `extra`, replacing the handler's
  /// reply (the handler does not run) or merged into it.
  static FaultAction reply(int code, std::string description, JSON extra = JSON::object(), bool replace = true);
  static FaultAction removeField(std::string name);
  /// Sets a member to any JSON value: null, or another type than the handler's ("0" for 0).
  static FaultAction setField(std::string name, JSON value);
  /// Any HTTP status with any body (the handler does not run).
  static FaultAction httpStatus(int status, std::string body, std::string contentType = "application/json");
  static FaultAction raw(RawBody kind);
  /// Keeps the reply until `releaseHeld()`; late replies go to a client that may have gone.
  static FaultAction hold();
  /// Sends the headers, then closes the connection without a body.
  static FaultAction drop();
  /// Sends the headers and half the body, then closes.
  static FaultAction truncate();
  /// Resets the connection without any response.
  static FaultAction reset();
  /// Answers after `seconds` of real time. For the demo only: tests hold and advance their clock.
  static FaultAction delay(double seconds);
};

struct FaultRule {
  std::string path = "*";      // a REST path, or "*" for any
  std::optional<int> nthCall;  // 1-based count of calls on the path
  std::function<bool(const JSON& body, const HeaderList& headers)> when;
  int count = 1;  // 0: always
  FaultAction action;
  std::string label;  // shown in the journal; defaults to the path
};

/// The fault rules a test or the demo set, and the replies they hold back. Faults apply
/// whatever the checks said; the journal keeps the verdict.
class FaultRules {
 public:
  void addFault(FaultRule rule);
  /// Rules that still had uses left (an "always" rule counts once it matched).
  std::vector<std::string> unusedFaults() const;
  /// Counts a call on `path` and takes the first rule that applies to it, using it up.
  std::optional<FaultRule> take(const std::string& path, const JSON& body, const HeaderList& headers);

  /// Shapes the answer as `action` says: `reply`'s status, the `bytes` sent and their
  /// `contentType`. A hold waits here until released, a delay its seconds, either until `stop`.
  void shape(const FaultAction& action, Reply& reply, std::string& bytes, std::string& contentType,
             const std::string& path = "");

  size_t heldCount() const;
  /// The replies held on `path`.
  size_t heldCount(const std::string& path) const;
  void releaseHeld();
  /// Frees the replies held on `path` alone, so a test chooses the order of replies.
  void releaseHeld(const std::string& path);
  /// Ends every hold and delay, now and to come: the stand-in stops.
  void stop();

 private:
  struct RuleState {
    FaultRule rule;
    int remaining;
    bool used = false;
  };
  mutable std::mutex rulesMutex_;  // guards rules_ and callCounts_
  std::vector<RuleState> rules_;
  std::map<std::string, int> callCounts_;

  mutable std::mutex holdMutex_;  // guards held_, releases_ and stopping_
  std::condition_variable holdChanged_;
  size_t held_ = 0;
  std::map<std::string, size_t> heldOn_;
  uint64_t releases_ = 0;
  std::map<std::string, uint64_t> pathReleases_;
  bool stopping_ = false;
};

/// Whether the handler does not run: the fault answers in its place (a replacing reply, a
/// status, a raw body but truncated JSON, a reset).
bool replacesHandler(const FaultAction& action);

}  // namespace standin
