#pragma once

#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/JSON.h"
#include "service/routes/Approvals.h"
#include "tests/KORVANE_PELLIX/session/SessionTestSupport.h"

#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <string>

/// An activated device, a plain screen in the window as the caller of the approval clients, and
/// the stand-in as the relying party that sends the owner requests.
class ApprovalTest : public SessionTest {
 protected:
  /// A request for the device's owner, not pushed.
  std::string createRequest(standin::RequestSpec spec = {}) {
    spec.push = false;
    return harness.service().createRequest(seed.username, spec);
  }

  /// The controller on top, when it is a `T`.
  template <class T>
  std::shared_ptr<T> top() {
    return std::dynamic_pointer_cast<T>(harness.driver().topViewController());
  }
  /// Pumps the main loop until `condition` holds, then lets the main queue settle.
  bool waitUntil(const std::function<bool()>& condition) {
    bool done = harness.runUntil(condition);
    harness.driver().runUntilIdle();
    return done;
  }
  /// How many requests the stand-in got on `path`.
  size_t sent(const std::string& path) { return harness.service().requests(path).size(); }

  /// Waits until every one of `calls` is done with, then lets the main queue settle.
  template <class... Args>
  bool settleAll(const std::vector<std::shared_ptr<Calls<Args...>>>& all) {
    bool done = harness.runUntil([&] {
      for (auto& calls : all)
        if (!calls->settled()) return false;
      return true;
    });
    harness.driver().runUntilIdle();
    return done;
  }

  /// How many lines of the log file hold `text`.
  static size_t logLinesWith(const std::string& text) {
    const std::string contents = logFileContents();
    size_t count = 0;
    for (size_t at = contents.find(text); at != std::string::npos; at = contents.find(text, at + text.size())) ++count;
    return count;
  }

  /// The reply bytes as a JSON object; an empty one when they are not.
  static JSON parsed(const std::optional<Data>& bytes) {
    auto json = bytes ? JSONSerialization::jsonObject(*bytes) : std::nullopt;
    return json && json->is_object() ? *json : JSON::object();
  }

  /// The value of header `name` (any case) in a journal entry, or nothing.
  static std::optional<std::string> header(const standin::JournalEntry& entry, const std::string& name) {
    auto lower = [](std::string text) {
      for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return text;
    };
    for (auto& [key, value] : entry.headers)
      if (lower(key) == lower(name)) return value;
    return std::nullopt;
  }

  void fault(const std::string& path, standin::FaultAction action, std::optional<int> nth = std::nullopt) {
    harness.service().addFault(standin::FaultRule{path, nth, {}, 1, std::move(action), ""});
  }
};
