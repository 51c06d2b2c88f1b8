#include "platform/urlloading/URLSession.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/Logger.h"

#include <map>
#include <vector>

/// Sessions and tasks whose delegate-queue work is queued but has not run, owned by the
/// Environment. When the process state ends first, whatever never ran is let go here, and the
/// links a running task and its session keep to each other are cut.
class URLSessionPendingWork {
 public:
  using Entry = std::pair<std::shared_ptr<URLSession>, std::shared_ptr<URLSessionTask>>;

  static std::shared_ptr<URLSessionPendingWork> shared() {
    return Environment::current().shared<URLSessionPendingWork>(
        [] { return std::make_shared<URLSessionPendingWork>(); });
  }

  ~URLSessionPendingWork() {
    for (auto& [id, entry] : entries_) {
      auto& [session, task] = entry;
      if (!task) continue;
      {
        std::lock_guard lock(session->mutex_);
        session->running_.erase(task);
      }
      std::lock_guard lock(task->stateMutex_);
      task->session_.reset();
    }
  }

  uint64_t hold(Entry entry) {
    std::lock_guard lock(mutex_);
    uint64_t id = next_++;
    entries_.emplace(id, std::move(entry));
    return id;
  }
  std::optional<Entry> take(uint64_t id) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(id);
    if (found == entries_.end()) return std::nullopt;
    Entry entry = std::move(found->second);
    entries_.erase(found);
    return entry;
  }

 private:
  std::mutex mutex_;  // guards next_, entries_
  uint64_t next_ = 1;
  std::map<uint64_t, Entry> entries_;
};

/// Every session made in this process state that may still hold its delegate. A client that is
/// its session's delegate and keeps the session lives as long as the session holds it, which is
/// until the session is invalidated: when the process state ends, whatever was never invalidated
/// lets go of its delegate here, so nothing is kept alive by such a cycle.
class URLSessionLiveSessions {
 public:
  static std::shared_ptr<URLSessionLiveSessions> shared() {
    return Environment::current().shared<URLSessionLiveSessions>(
        [] { return std::make_shared<URLSessionLiveSessions>(); });
  }

  ~URLSessionLiveSessions() {
    for (auto& weak : sessions_)
      if (auto session = weak.lock()) session->endWithProcess();
  }

  void add(const std::shared_ptr<URLSession>& session) {
    std::lock_guard lock(mutex_);
    std::erase_if(sessions_, [](const std::weak_ptr<URLSession>& weak) { return weak.expired(); });
    sessions_.push_back(session);
  }
  std::vector<std::shared_ptr<URLSession>> all() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<URLSession>> out;
    for (auto& weak : sessions_)
      if (auto session = weak.lock()) out.push_back(session);
    return out;
  }

 private:
  std::mutex mutex_;  // guards sessions_
  std::vector<std::weak_ptr<URLSession>> sessions_;
};

void URLSessionDelegate::didReceiveChallenge(URLSession&, const URLAuthenticationChallenge&,
                                             URLSessionChallengeCompletion completion) {
  completion(URLSessionAuthChallengeDisposition::performDefaultHandling, nullptr);
}

URLSession::URLSession(URLSessionConfiguration configuration, std::shared_ptr<URLSessionDelegate> delegate,
                       std::shared_ptr<DispatchQueue> delegateQueue, bool isShared)
    : configuration_(std::move(configuration)),
      delegateQueue_(delegateQueue ? std::move(delegateQueue) : DispatchQueue::make("URLSession delegate queue")),
      isShared_(isShared),
      delegate_(std::move(delegate)) {}

URLSession::~URLSession() = default;

std::shared_ptr<URLSession> URLSession::make(URLSessionConfiguration configuration,
                                             std::shared_ptr<URLSessionDelegate> delegate,
                                             std::shared_ptr<DispatchQueue> delegateQueue) {
  auto session = std::shared_ptr<URLSession>(
      new URLSession(std::move(configuration), std::move(delegate), std::move(delegateQueue), false));
  if (Environment::hasCurrent()) URLSessionLiveSessions::shared()->add(session);
  return session;
}

void URLSession::endWithProcess() {
  std::shared_ptr<URLSessionDelegate> delegate;
  std::lock_guard lock(mutex_);
  invalidating_ = true;
  invalidated_ = true;
  delegate.swap(delegate_);
  // `delegate` goes after the lock: its destructor may reach this session again.
}

std::shared_ptr<URLSession> URLSession::shared() {
  return Environment::current().shared<URLSession>([] {
    return std::shared_ptr<URLSession>(
        new URLSession(URLSessionConfiguration::defaultConfiguration(), nullptr, nullptr, true));
  });
}

bool URLSession::anyTaskRunning() {
  if (!Environment::hasCurrent()) return false;
  auto sessions = URLSessionLiveSessions::shared()->all();
  if (auto shared = Environment::current().sharedIfMade<URLSession>()) sessions.push_back(shared);
  for (auto& session : sessions) {
    std::lock_guard lock(session->mutex_);
    if (!session->running_.empty()) return true;
  }
  return false;
}

std::shared_ptr<URLSessionDelegate> URLSession::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}

bool URLSession::isInvalidated() const {
  std::lock_guard lock(mutex_);
  return invalidating_;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(URLRequest request, URLSessionDataTaskCompletion completion) {
  std::unique_lock lock(mutex_);
  uint64_t identifier = nextIdentifier_++;
  bool doomed = invalidating_;
  lock.unlock();
  auto task =
      std::make_shared<URLSessionDataTask>(shared_from_this(), std::move(request), identifier, std::move(completion));
  if (doomed) {
    // The platform raises here; we fail the task instead, so a late caller gets its completion.
    Logger("URLSession", "tasks").error("Task created in a session that has been invalidated");
    task->doomed_ = true;
  }
  return task;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(URL url, URLSessionDataTaskCompletion completion) {
  return dataTask(URLRequest(std::move(url)), std::move(completion));
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(URLRequest request) {
  return dataTask(std::move(request), nullptr);
}

void URLSession::taskStarted(const std::shared_ptr<URLSessionTask>& task) {
  std::lock_guard lock(mutex_);
  running_.insert(task);
}

void URLSession::taskEnded(const std::shared_ptr<URLSessionTask>& task) {
  std::unique_lock lock(mutex_);
  running_.erase(task);
  invalidateIfDone(lock);
}

void URLSession::finishTasksAndInvalidate() {
  if (isShared_) return;
  std::unique_lock lock(mutex_);
  if (invalidating_) return;
  invalidating_ = true;
  invalidateIfDone(lock);
}

void URLSession::invalidateAndCancel() {
  if (isShared_) return;
  std::unique_lock lock(mutex_);
  if (invalidating_) return;
  invalidating_ = true;
  auto running = running_;
  lock.unlock();
  for (auto& task : running) task->cancel();
  lock.lock();
  invalidateIfDone(lock);
}

void URLSession::invalidateIfDone(std::unique_lock<std::mutex>& lock) {
  if (!invalidating_ || invalidated_ || !running_.empty()) return;
  invalidated_ = true;
  lock.unlock();
  // After the last completion: the final call, then the delegate is let go.
  enqueue(nullptr, [](URLSession& self, const std::shared_ptr<URLSessionTask>&) {
    std::shared_ptr<URLSessionDelegate> delegate;
    {
      std::lock_guard guard(self.mutex_);
      delegate.swap(self.delegate_);
    }
    if (delegate) delegate->didBecomeInvalidWithError(self, std::nullopt);
  });
  lock.lock();
}

void URLSession::enqueue(std::shared_ptr<URLSessionTask> task,
                         std::function<void(URLSession&, const std::shared_ptr<URLSessionTask>&)> work) {
  if (!Environment::hasCurrent()) return;
  auto pending = URLSessionPendingWork::shared();
  uint64_t id = pending->hold({shared_from_this(), std::move(task)});
  delegateQueue_->async([weak = std::weak_ptr<URLSessionPendingWork>(pending), id, work = std::move(work)] {
    auto owner = weak.lock();
    auto entry = owner ? owner->take(id) : std::nullopt;
    if (entry) work(*entry->first, entry->second);
  });
}
