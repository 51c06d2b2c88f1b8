#include "platform/foundation/DispatchQueue.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/WorkerPool.h"

#include <cassert>
#include <deque>
#include <future>
#include <mutex>

namespace {

// The generation new work belongs to: that of the work that queues it, else the current one.
int generationForNewWork(const WorkerPool& pool) {
  int running = WorkerPool::runningGeneration();
  return running >= 0 ? running : pool.generation();
}

}  // namespace

struct DispatchQueue::Serial : std::enable_shared_from_this<Serial> {
  struct Item {
    std::function<void()> work;
    int generation;
  };

  std::weak_ptr<WorkerPool> pool;
  std::mutex itemsMutex;  // guards items, draining
  std::deque<Item> items;
  bool draining = false;

  void enqueue(std::function<void()> work) {
    auto owner = pool.lock();
    if (!owner || owner->isShutDown()) return;
    int generation = generationForNewWork(*owner);
    if (generation != owner->generation()) return;
    std::lock_guard lock(itemsMutex);
    items.push_back(Item{std::move(work), generation});
    if (draining) return;
    draining = true;
    auto ticket = std::make_shared<DrainTicket>(shared_from_this());
    owner->submit([ticket] { ticket->run(); }, -1);
  }

  /// The worker pool's hold on a drain. A drain the pool drops unrun (it stopped first) lets go of
  /// the work still queued: that work often holds this queue's owner (a session and its delegate
  /// queue), so keeping it would keep both alive for good.
  struct DrainTicket {
    explicit DrainTicket(std::shared_ptr<Serial> serial) : serial(std::move(serial)) {}
    ~DrainTicket() {
      if (!ran) serial->abandon();
    }
    DrainTicket(const DrainTicket&) = delete;
    DrainTicket& operator=(const DrainTicket&) = delete;
    void run() {
      ran = true;
      serial->drain();
    }
    std::shared_ptr<Serial> serial;
    bool ran = false;
  };

  void abandon() {
    std::deque<Item> dropped;  // destroyed outside the lock: the work may own anything
    std::lock_guard lock(itemsMutex);
    dropped.swap(items);
    draining = false;
  }

  void drain() {
    for (;;) {
      Item item;
      {
        std::lock_guard lock(itemsMutex);
        if (items.empty()) {
          draining = false;
          return;
        }
        item = std::move(items.front());
        items.pop_front();
      }
      auto owner = pool.lock();
      if (!owner || owner->isShutDown() || item.generation != owner->generation()) continue;
      owner.reset();
      WorkerPool::ScopedGeneration scope(item.generation);
      item.work();
    }
  }
};

DispatchTime DispatchTime::now() { return DispatchTime{Environment::current().clock().uptime()}; }

DispatchQueue::DispatchQueue(Kind kind, std::string label) : kind_(kind), label_(std::move(label)) {}

DispatchQueue::~DispatchQueue() = default;

DispatchQueue& DispatchQueue::main() {
  // Stateless: each call reaches the current Environment's run loop.
  static DispatchQueue queue(Kind::main, "com.apple.main-thread");
  return queue;
}

DispatchQueue& DispatchQueue::global(DispatchQoS) {
  // Stateless: work goes to the current Environment's worker threads.
  static DispatchQueue queue(Kind::global, "com.apple.root.default-qos");
  return queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::make(std::string label) {
  auto queue = std::shared_ptr<DispatchQueue>(new DispatchQueue(Kind::serial, std::move(label)));
  queue->serial_ = std::make_shared<Serial>();
  if (Environment::hasCurrent()) queue->serial_->pool = Environment::current().workerPool();
  return queue;
}

void DispatchQueue::async(std::function<void()> work) {
  if (!work || !Environment::hasCurrent()) return;
  switch (kind_) {
    case Kind::main: Environment::current().mainRunLoop().post(std::move(work)); return;
    case Kind::global: {
      auto pool = Environment::current().workerPool();
      int generation = generationForNewWork(*pool);
      if (generation != pool->generation()) return;
      pool->submit(std::move(work), generation);
      return;
    }
    case Kind::serial: serial_->enqueue(std::move(work)); return;
  }
}

void DispatchQueue::asyncAfter(DispatchTime deadline, std::function<void()> work) {
  if (!work || !Environment::hasCurrent()) return;
  auto& environment = Environment::current();
  // Compared as the run loop compares deadlines, so one that is due now is never a step late.
  if (Clock::ticksFromSeconds(deadline.uptime) <= environment.clock().uptimeTicks()) return async(std::move(work));
  if (kind_ == Kind::main) {
    environment.mainRunLoop().scheduleAt(deadline.uptime, std::move(work));
    return;
  }
  // A worker queue's delayed work is handed over when its deadline comes.
  if (kind_ == Kind::serial) {
    environment.mainRunLoop().scheduleAt(
        deadline.uptime, [serial = serial_, work = std::move(work)]() mutable { serial->enqueue(std::move(work)); });
    return;
  }
  environment.mainRunLoop().scheduleAt(
      deadline.uptime, [work = std::move(work)]() mutable { DispatchQueue::global().async(std::move(work)); });
}

void DispatchQueue::asyncAfter(TimeInterval seconds, std::function<void()> work) {
  if (!Environment::hasCurrent()) return;
  asyncAfter(DispatchTime::now() + seconds, std::move(work));
}

void DispatchQueue::sync(const std::function<void()>& work) {
  if (!work) return;
  if (kind_ == Kind::main && Thread::isMainThread()) {
    assert(false && "main().sync on the main thread waits for itself");
    return;
  }
  // Work that is dropped (restart, Environment gone) breaks the promise, which ends the wait too.
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  async([&work, done] {
    work();
    done->set_value();
  });
  done.reset();
  finished.wait();
}
