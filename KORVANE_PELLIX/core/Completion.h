#pragma once

#include <atomic>
#include <cassert>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

/// What became of this process's completions that were not called exactly once. The test harness
/// reads it and fails a test that dropped one or called one twice.
class CompletionLedger {
 public:
  static std::shared_ptr<CompletionLedger> shared();

  void noteDropped(std::string label);
  void noteCalledTwice(std::string label);
  std::vector<std::string> dropped() const;
  std::vector<std::string> calledTwice() const;
  void clear();

 private:
  mutable std::mutex mutex_;  // guards dropped_, calledTwice_
  std::vector<std::string> dropped_;
  std::vector<std::string> calledTwice_;
};

namespace completion_detail {
/// The log line "completion dropped: <label>" (ERROR), noted in the ledger.
void reportDropped(const std::string& label);
/// The log line "completion called twice: <label>" (ERROR), noted in the ledger.
void reportCalledTwice(const std::string& label);
/// Whether the process state is ending (or gone), when what is in flight is let go.
bool isShuttingDown();
/// The log line "completion abandoned: <label>: shutdown" (DEBUG).
void reportAbandonedAtShutdown(const std::string& label);
}  // namespace completion_detail

/// A completion handler that runs at most once. Move-only, so one owner at a time holds the duty
/// to call it. A second call asserts in a debug build and, in every build, is logged and
/// ignored. Destroyed without being called, it logs "completion dropped: <label>", unless it was
/// let go on purpose with `abandon(reason)` (a path on which no completion comes). The body is
/// released right after its call, so what it captured does not outlive it. Callable from any
/// thread; it runs on the caller's.
///
/// An empty completion (default-made or moved from) has no duty: calling it does nothing.
template <class... Args>
class Completion {
 public:
  Completion() = default;
  template <class Body, class = std::enable_if_t<std::is_invocable_v<Body&, Args...>>>
  Completion(std::string label, Body body)
      : label_(std::move(label)), body_(std::make_unique<Holder<Body>>(std::move(body))), state_(pending) {}

  ~Completion() { release(); }
  Completion(const Completion&) = delete;
  Completion& operator=(const Completion&) = delete;
  Completion(Completion&& other) noexcept
      : label_(std::move(other.label_)),
        abandonReason_(std::move(other.abandonReason_)),
        body_(std::move(other.body_)),
        state_(other.state_.exchange(empty)) {}
  /// Assigning over a pending completion drops it.
  Completion& operator=(Completion&& other) noexcept {
    if (this == &other) return *this;
    release();
    label_ = std::move(other.label_);
    abandonReason_ = std::move(other.abandonReason_);
    body_ = std::move(other.body_);
    state_ = other.state_.exchange(empty);
    return *this;
  }

  void operator()(Args... args) {
    int expected = pending;
    if (!state_.compare_exchange_strong(expected, called)) {
      if (expected != called) return;
      completion_detail::reportCalledTwice(label_);
      assert(false && "a completion was called twice");
      return;
    }
    auto body = std::move(body_);
    body->call(std::forward<Args>(args)...);
  }

  /// Lets the completion go without calling it: `reason` says why none comes. Later calls are
  /// then ignored without a line.
  void abandon(std::string_view reason) {
    int expected = pending;
    if (!state_.compare_exchange_strong(expected, abandoned)) return;
    abandonReason_ = reason;
    auto body = std::move(body_);
    body->abandoned(reason);
  }

  /// Not yet called nor abandoned.
  bool isPending() const { return state_.load() == pending; }
  explicit operator bool() const { return isPending(); }
  const std::string& label() const { return label_; }
  const std::string& abandonReason() const { return abandonReason_; }

 private:
  enum State : int { empty, pending, called, abandoned };
  struct Callable {
    virtual ~Callable() = default;
    virtual void call(Args&&... args) = 0;
    virtual void abandoned(std::string_view reason) = 0;
  };
  template <class Body>
  struct Holder final : Callable {
    explicit Holder(Body b) : body(std::move(b)) {}
    void call(Args&&... args) override { std::invoke(body, std::forward<Args>(args)...); }
    // A body that hands its outcome on to another completion lets that one go too.
    void abandoned(std::string_view reason) override {
      if constexpr (requires { body.abandon(reason); }) body.abandon(reason);
    }
    Body body;
  };

  void release() {
    // A call still in flight when the process state ends is let go, not dropped: only real drops
    // reach the log's errors.
    if (state_.load() == pending && completion_detail::isShuttingDown()) {
      completion_detail::reportAbandonedAtShutdown(label_);
      abandon("shutdown");
    }
    if (state_.exchange(empty) == pending) completion_detail::reportDropped(label_);
    body_.reset();
  }

  std::string label_;
  std::string abandonReason_;
  std::unique_ptr<Callable> body_;
  std::atomic<int> state_{empty};
};

namespace completion_detail {
template <class Target, class Body>
struct Relay {
  Target target;
  Body body;
  template <class... Args>
  void operator()(Args&&... args) {
    std::invoke(body, target, std::forward<Args>(args)...);
  }
  void abandon(std::string_view reason) { target.abandon(reason); }
};
}  // namespace completion_detail

/// A completion of `Args...` that hands its outcome on to `target` through
/// `body(target, args...)`, which calls `target` (or abandons it) as it sees fit. Abandoning the
/// relay abandons `target` with the same reason, so a path that gives no answer stays one through
/// every wrapper; a relay dropped uncalled drops `target` too.
///
///     Completion<bool, std::string> done = ...;
///     passwordLogin(..., relay<int64_t, std::string>("login", std::move(done),
///         [](auto& done, int64_t code, std::string message) { done(code == 0, message); }));
template <class... Args, class... TargetArgs, class Body>
Completion<Args...> relay(std::string label, Completion<TargetArgs...> target, Body body) {
  return Completion<Args...>(
      std::move(label), completion_detail::Relay<Completion<TargetArgs...>, Body>{std::move(target), std::move(body)});
}
