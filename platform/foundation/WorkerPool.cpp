/*
 * Runs queued jobs in order on threads that submit starts on demand and shutdown joins. Queue,
 * thread list and idle count change under one mutex, which is released while a job runs, so a job
 * may itself submit work. The generation and stop flag are atomics that the getters read without
 * the lock. Each thread holds the shared State, not the pool, so a worker may destroy the pool and
 * still leave its loop.
 */
#include "platform/foundation/WorkerPool.h"

#include <chrono>

namespace {
thread_local int tlRunningGeneration = -1;
}

struct WorkerPool::State {
  struct Job {
    std::function<void()> work;
    int generation;
  };

  std::atomic<int> generation{0};
  std::atomic<bool> stopped{false};
  std::mutex jobsMutex;  // guards jobs, threads, idle
  std::condition_variable jobsChanged;
  std::condition_variable becameIdle;
  std::deque<Job> jobs;
  std::vector<std::thread> threads;
  // Includes workers that were notified but have not woken yet, so submit compares it with the
  // queue length instead of testing it for zero.
  size_t idle = 0;

  static void workerLoop(const std::shared_ptr<State>& state) {
    std::unique_lock lock(state->jobsMutex);
    for (;;) {
      ++state->idle;
      if (state->jobs.empty() && state->idle == state->threads.size()) state->becameIdle.notify_all();
      state->jobsChanged.wait(lock, [&] { return state->stopped.load() || !state->jobs.empty(); });
      --state->idle;
      if (state->stopped.load()) return;
      Job job = std::move(state->jobs.front());
      state->jobs.pop_front();
      // Compared when the job is taken: one queued in generation 3 is dropped if setGeneration(4)
      // came first.
      if (job.generation >= 0 && job.generation != state->generation.load()) {
        // Dropped outside the lock: what the job holds may queue work as it goes.
        lock.unlock();
        job.work = nullptr;
        lock.lock();
        continue;
      }
      lock.unlock();
      {
        ScopedGeneration scope(job.generation >= 0 ? job.generation : state->generation.load());
        job.work();
        job.work = nullptr;  // captured state dies on the worker, before the next wait
      }
      lock.lock();
    }
  }
};

WorkerPool::WorkerPool() : state_(std::make_shared<State>()) {}

WorkerPool::~WorkerPool() { shutdown(); }

int WorkerPool::generation() const { return state_->generation.load(); }

void WorkerPool::setGeneration(int generation) { state_->generation.store(generation); }

bool WorkerPool::isShutDown() const { return state_->stopped.load(); }

void WorkerPool::submit(std::function<void()> job, int generation) {
  std::lock_guard lock(state_->jobsMutex);
  if (state_->stopped.load()) return;
  state_->jobs.push_back(State::Job{std::move(job), generation});
  // The new job is already counted: one idle worker and one job start no thread, one idle worker
  // and two jobs do.
  if (state_->idle < state_->jobs.size() && state_->threads.size() < maximumThreads)
    state_->threads.emplace_back([state = state_] { State::workerLoop(state); });
  state_->jobsChanged.notify_one();
}

void WorkerPool::stop() {
  std::deque<State::Job> dropped;  // destroyed outside the lock: a dropped job may own anything
  std::lock_guard lock(state_->jobsMutex);
  state_->stopped.store(true);
  dropped.swap(state_->jobs);
  state_->jobsChanged.notify_all();
}

void WorkerPool::shutdown() {
  stop();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(state_->jobsMutex);
    // Joined without the lock, because a worker needs it to leave its loop. A second shutdown
    // finds an empty list.
    threads.swap(state_->threads);
  }
  for (auto& thread : threads) {
    if (thread.get_id() == std::this_thread::get_id())
      thread.detach();
    else
      thread.join();
  }
}

bool WorkerPool::waitUntilIdle(double seconds) const {
  std::unique_lock lock(state_->jobsMutex);
  return state_->becameIdle.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
    // A thread just started is not idle yet, so it counts as busy.
    return state_->stopped.load() || (state_->jobs.empty() && state_->idle == state_->threads.size());
  });
}

int WorkerPool::runningGeneration() { return tlRunningGeneration; }

WorkerPool::ScopedGeneration::ScopedGeneration(int generation) : previous_(tlRunningGeneration) {
  tlRunningGeneration = generation;
}

WorkerPool::ScopedGeneration::~ScopedGeneration() { tlRunningGeneration = previous_; }
