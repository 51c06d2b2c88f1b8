#pragma once

#include "platform/foundation/Date.h"

#include <compare>
#include <functional>
#include <memory>
#include <string>

class WorkerPool;

/// A moment on the clock's uptime, for `asyncAfter`.
struct DispatchTime {
  TimeInterval uptime = 0;

  /// The current Environment's clock uptime.
  static DispatchTime now();
  friend DispatchTime operator+(DispatchTime time, TimeInterval seconds) { return DispatchTime{time.uptime + seconds}; }
  friend DispatchTime operator-(DispatchTime time, TimeInterval seconds) { return DispatchTime{time.uptime - seconds}; }
  auto operator<=>(const DispatchTime&) const = default;
};

enum class DispatchQoS { background, utility, default_, userInitiated, userInteractive };

/// Queues of work. `main()` is the main run loop's queue: strict first-in-first-out and always
/// deferred, also when called on the main thread. `global()` runs work concurrently on worker
/// threads; `make(label)` gives a serial queue of our own on worker threads.
///
/// Work queued from a worker before a simulated restart is dropped afterwards, as that process
/// is gone; work queued once the Environment is gone is dropped too.
class DispatchQueue {
 public:
  enum class Kind { main, global, serial };

  static DispatchQueue& main();
  static DispatchQueue& global(DispatchQoS qos = DispatchQoS::default_);
  /// A serial queue: its work runs one at a time, in order, on a worker thread.
  static std::shared_ptr<DispatchQueue> make(std::string label);

  ~DispatchQueue();
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  void async(std::function<void()> work);
  /// Runs `work` once the clock reaches `deadline`. A deadline already passed runs like `async`.
  void asyncAfter(DispatchTime deadline, std::function<void()> work);
  /// Runs `work` `seconds` from now.
  void asyncAfter(TimeInterval seconds, std::function<void()> work);
  /// Runs `work` on this queue and waits for it. Never call it for the queue you are on (it would
  /// wait for itself), nor `main().sync` on the main thread.
  void sync(const std::function<void()>& work);

  Kind kind() const { return kind_; }
  const std::string& label() const { return label_; }

 private:
  struct Serial;
  DispatchQueue(Kind kind, std::string label);

  Kind kind_;
  std::string label_;
  std::shared_ptr<Serial> serial_;
};
