#include "platform/foundation/WorkerPool.h"

namespace {
thread_local int tlRunningGeneration = -1;
}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::submit(std::function<void()> job, int generation) {
  std::lock_guard lock(jobsMutex_);
  if (stopped_.load()) return;
  jobs_.push_back(Job{std::move(job), generation});
  if (idle_ < jobs_.size() && threads_.size() < maximumThreads)
    threads_.emplace_back([this] { workerLoop(); });
  jobsChanged_.notify_one();
}

void WorkerPool::workerLoop() {
  std::unique_lock lock(jobsMutex_);
  for (;;) {
    ++idle_;
    jobsChanged_.wait(lock, [this] { return stopped_.load() || !jobs_.empty(); });
    --idle_;
    if (stopped_.load()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    if (job.generation >= 0 && job.generation != generation_.load()) continue;
    lock.unlock();
    {
      ScopedGeneration scope(job.generation >= 0 ? job.generation : generation_.load());
      job.work();
      job.work = nullptr;  // captured state dies on the worker, before the next wait
    }
    lock.lock();
  }
}

void WorkerPool::shutdown() {
  std::vector<std::thread> threads;
  std::deque<Job> dropped;
  {
    std::lock_guard lock(jobsMutex_);
    stopped_.store(true);
    dropped.swap(jobs_);
    threads.swap(threads_);
    jobsChanged_.notify_all();
  }
  dropped.clear();
  for (auto& thread : threads) {
    if (thread.get_id() == std::this_thread::get_id())
      thread.detach();  // the last owner let go on a worker: it ends by itself
    else
      thread.join();
  }
}

int WorkerPool::runningGeneration() { return tlRunningGeneration; }

WorkerPool::ScopedGeneration::ScopedGeneration(int generation) : previous_(tlRunningGeneration) {
  tlRunningGeneration = generation;
}

WorkerPool::ScopedGeneration::~ScopedGeneration() { tlRunningGeneration = previous_; }
