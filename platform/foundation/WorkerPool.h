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

  WorkerPool() = default;
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  /// Runs `job` on a worker thread. `generation` < 0: run whatever the generation (the job
  /// checks it itself). Dropped once the pool is shut down.
  void submit(std::function<void()> job, int generation);

  int generation() const { return generation_.load(); }
  /// A restart: queued jobs of older generations will be dropped.
  void setGeneration(int generation) { generation_.store(generation); }

  /// Drops queued jobs, lets running ones end and joins the threads.
  void shutdown();
  bool isShutDown() const { return stopped_.load(); }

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
  struct Job {
    std::function<void()> work;
    int generation;
  };
  void workerLoop();

  std::atomic<int> generation_{0};
  std::atomic<bool> stopped_{false};
  std::mutex jobsMutex_;  // guards jobs_, threads_, idle_
  std::condition_variable jobsChanged_;
  std::deque<Job> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
};
