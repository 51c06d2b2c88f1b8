#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

/// Runs a piece of initialisation exactly once, however many threads ask at the same time; the
/// others wait until it has run. For values made once per process, prefer
/// `Environment::shared`, which a simulated restart resets.
class Once {
 public:
  void callOnce(const std::function<void()>& work) { std::call_once(flag_, work); }

 private:
  std::once_flag flag_;
};

/// An integer many threads update.
class AtomicInt {
 public:
  explicit AtomicInt(int64_t value = 0) : value_(value) {}

  int64_t load() const { return value_.load(); }
  void store(int64_t value) { value_.store(value); }
  /// Each gives the new value.
  int64_t increment() { return value_.fetch_add(1) + 1; }
  int64_t decrement() { return value_.fetch_sub(1) - 1; }
  int64_t add(int64_t delta) { return value_.fetch_add(delta) + delta; }
  /// Sets `desired` when the value is `expected`; says whether it did.
  bool compareExchange(int64_t expected, int64_t desired) { return value_.compare_exchange_strong(expected, desired); }

 private:
  std::atomic<int64_t> value_;
};
