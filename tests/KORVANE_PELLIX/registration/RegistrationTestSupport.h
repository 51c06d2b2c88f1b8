#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "platform/foundation/Thread.h"
#include "service/StandIn.h"
#include "tests/KORVANE_PELLIX/support/AppHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

/// What reached a callback, from whichever thread, and whether the callback is done with: its
/// body, which holds `alive`, is released once called, abandoned or let go by the client.
template <class... Args>
struct Answers {
  std::mutex mutex;  // guards got, onMain
  std::vector<std::tuple<Args...>> got;
  std::vector<bool> onMain;
  std::weak_ptr<void> alive;

  size_t count() {
    std::lock_guard lock(mutex);
    return got.size();
  }
  std::tuple<Args...> at(size_t i) {
    std::lock_guard lock(mutex);
    return got.at(i);
  }
  bool anyOnMain() {
    std::lock_guard lock(mutex);
    return std::find(onMain.begin(), onMain.end(), true) != onMain.end();
  }
  bool settled() const { return alive.expired(); }

  /// A plain callback that records into this.
  std::function<void(Args...)> callback(const std::shared_ptr<Answers>& self) {
    auto keep = std::make_shared<int>(0);
    alive = keep;
    return [self, keep](Args... args) { self->add(std::move(args)...); };
  }
  /// A completion that records into this.
  Completion<Args...> completion(const std::shared_ptr<Answers>& self, std::string label = "test") {
    auto keep = std::make_shared<int>(0);
    alive = keep;
    return Completion<Args...>(std::move(label), [self, keep](Args... args) { self->add(std::move(args)...); });
  }

 private:
  void add(Args... args) {
    std::lock_guard lock(mutex);
    got.emplace_back(std::move(args)...);
    onMain.push_back(Thread::isMainThread());
  }
};

template <class... Args>
std::shared_ptr<Answers<Args...>> makeAnswers() {
  return std::make_shared<Answers<Args...>>();
}

/// The harness and the helpers the registration tests share.
class RegistrationTest : public ::testing::Test {
 protected:
  AppHarness harness;

  UITestDriver& driver() { return harness.driver(); }
  /// The screen on top when it is a `T` on screen.
  template <class T>
  std::shared_ptr<T> top() {
    auto shown = std::dynamic_pointer_cast<T>(driver().topViewController());
    return shown && shown->viewIfLoaded() && shown->viewIfLoaded()->window() ? shown : nullptr;
  }
  /// Waits up to `seconds` for a `T` on top, then lets the main queue settle and the screen finish
  /// sliding in.
  template <class T>
  std::shared_ptr<T> waitFor(double seconds = 20) {
    harness.runUntil([&] { return top<T>() != nullptr; }, seconds);
    driver().runUntilIdle();
    letTransitionsEnd();
    return top<T>();
  }
  /// A person lets a screen finish sliding in or out before touching it: the phone ignores
  /// touches until then.
  void letTransitionsEnd() {
    for (int frame = 0; frame < 60 && UITestDriver::isIgnoringTouches(); ++frame) harness.advance(1.0 / 60);
  }

  /// Waits until the client let go of the callback, then lets the main queue settle.
  template <class... Args>
  bool settle(const std::shared_ptr<Answers<Args...>>& answers) {
    bool done = harness.runUntil([&] { return answers->settled(); });
    harness.driver().runUntilIdle();
    return done;
  }
  /// Runs one operation to its end (`start` gets the completion): what its completion got.
  template <class... Args, class Start>
  std::shared_ptr<Answers<Args...>> run(Start start) {
    auto answers = makeAnswers<Args...>();
    start(answers->completion(answers));
    EXPECT_TRUE(settle(answers));
    return answers;
  }

  void fault(const std::string& path, standin::FaultAction action, std::optional<int> nthCall = std::nullopt) {
    harness.service().addFault(standin::FaultRule{path, nthCall, {}, 1, std::move(action), ""});
  }

  /// The value of the request header `name` of `entry`, or nothing.
  static std::optional<std::string> header(const standin::JournalEntry& entry, const std::string& name) {
    for (const auto& [key, value] : entry.headers)
      if (standin::lower(key) == standin::lower(name)) return value;
    return std::nullopt;
  }
};
