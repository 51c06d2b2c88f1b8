#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/// The worker threads of one Environment, behind `DispatchQueue::global()` and serial queues.
/// Threads are added when every one is busy (work that blocks does not starve the rest) and
/// joined when the Environment ends.
///
/// Each job carries the process generation it was queued in; after a simulated restart, jobs of
/// the old generation still queued are dropped, and the ones already running see their posts to
/// the main queue dropped (`runningGeneration`).
class WorkerPool {
 public:
  static constexpr size_t maximumThreads = 64;

  WorkerPool();
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  /// Runs `job` on a worker thread. `generation` < 0: run whatever the generation (the job
  /// checks it itself). Dropped once the pool is stopped.
  void submit(std::function<void()> job, int generation);

  int generation() const;
  /// A restart: queued jobs of older generations will be dropped.
  void setGeneration(int generation);

  /// Refuses new jobs and drops the queued ones; running ones go on.
  void stop();
  /// `stop`, then waits for the running jobs to end and joins the threads. Called on a worker
  /// (the last owner let go there), that worker is left to end by itself.
  void shutdown();
  bool isShutDown() const;
  /// Waits, at most `seconds` of real time, until no job is queued or running. True when none is.
  bool waitUntilIdle(double seconds) const;

  /// The generation of the job running on this thread, or -1 off the pool.
  static int runningGeneration();

  /// Marks the calling thread as running work of `generation` for its lifetime.
  class ScopedGeneration {
   public:
    explicit ScopedGeneration(int generation);
    ~ScopedGeneration();
    ScopedGeneration(const ScopedGeneration&) = delete;
    ScopedGeneration& operator=(const ScopedGeneration&) = delete;

   private:
    int previous_;
  };

 private:
  struct State;  // shared with the threads, so a thread left running never outlives it

  std::shared_ptr<State> state_;
};
