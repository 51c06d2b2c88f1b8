#pragma once

#include "platform/urlloading/URLSessionConfiguration.h"
#include "platform/urlloading/URLSessionDelegate.h"
#include "platform/urlloading/URLSessionTask.h"

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class DispatchQueue;

/// Loads URLs over libcurl with OpenSSL, on threads of its own; every delegate call and
/// completion runs on the session's serial delegate queue, in order.
///
/// Time-outs run on the Environment's clock: the request time-out is the longest wait for the
/// next bytes (a request's explicit `timeoutInterval` replaces the configuration's), the resource
/// time-out caps the whole task, waiting for connectivity included. Each task opens a new
/// connection, so each gets the server-trust challenge.
class URLSession : public std::enable_shared_from_this<URLSession> {
 public:
  /// `delegateQueue` null: a serial queue of the session's own. The session holds `delegate`
  /// until it is invalidated, or until the process state (the Environment) ends, whichever
  /// comes first.
  static std::shared_ptr<URLSession> make(URLSessionConfiguration configuration,
                                          std::shared_ptr<URLSessionDelegate> delegate = nullptr,
                                          std::shared_ptr<DispatchQueue> delegateQueue = nullptr);
  /// The process's shared session: default configuration, no delegate (default trust). It is
  /// never invalidated.
  static std::shared_ptr<URLSession> shared();
  /// Whether a task of this process state's sessions is under way: resumed, and its end not yet
  /// handed to its completion or delegate. A headless script lets real time pass for it.
  static bool anyTaskRunning();

  ~URLSession();
  URLSession(const URLSession&) = delete;
  URLSession& operator=(const URLSession&) = delete;

  const URLSessionConfiguration& configuration() const { return configuration_; }
  std::shared_ptr<URLSessionDelegate> delegate() const;
  const std::shared_ptr<DispatchQueue>& delegateQueue() const { return delegateQueue_; }

  /// A suspended task whose completion gets (data, response, error) once. The body comes back for
  /// every status; an empty body is empty Data, not nothing. On an invalidated session the task
  /// is made all the same, logged, and fails with -999 as soon as it is resumed.
  std::shared_ptr<URLSessionDataTask> dataTask(URLRequest request, URLSessionDataTaskCompletion completion);
  std::shared_ptr<URLSessionDataTask> dataTask(URL url, URLSessionDataTaskCompletion completion);
  /// A task that reports through the delegate: the response, the bytes as they arrive, the
  /// completion.
  std::shared_ptr<URLSessionDataTask> dataTask(URLRequest request);

  /// Lets running tasks end, then calls didBecomeInvalidWithError(nothing) and lets go of the
  /// delegate. New tasks fail. Ignored on the shared session.
  void finishTasksAndInvalidate();
  /// The same after cancelling every running task.
  void invalidateAndCancel();
  bool isInvalidated() const;

 private:
  friend class URLSessionTask;
  friend struct URLTransfer;
  friend class URLSessionPendingWork;
  friend class URLSessionLiveSessions;
  friend std::optional<Data> dataWithContentsOfURL(const URL& url, std::optional<NSError>* error);
  URLSession(URLSessionConfiguration configuration, std::shared_ptr<URLSessionDelegate> delegate,
             std::shared_ptr<DispatchQueue> delegateQueue, bool isShared);

  /// The process state ends: the session is invalidated at once and lets go of its delegate.
  void endWithProcess();
  void taskStarted(const std::shared_ptr<URLSessionTask>& task);
  void taskEnded(const std::shared_ptr<URLSessionTask>& task);
  void invalidateIfDone(std::unique_lock<std::mutex>& lock);
  /// Runs `work` on the delegate queue with this session (and `task`, which may be null) alive.
  /// The Environment keeps them until it runs, not the queued closure: the session owns its
  /// queue, so a closure that never runs (the process state ended first) would otherwise keep
  /// the session and its queue alive through each other.
  void enqueue(std::shared_ptr<URLSessionTask> task,
               std::function<void(URLSession&, const std::shared_ptr<URLSessionTask>&)> work);

  URLSessionConfiguration configuration_;
  std::shared_ptr<DispatchQueue> delegateQueue_;
  const bool isShared_;
  size_t maximumBodyLength_ = 0;  // 0: no cap; only the synchronous read sets one

  mutable std::mutex mutex_;  // guards everything below
  std::shared_ptr<URLSessionDelegate> delegate_;
  std::set<std::shared_ptr<URLSessionTask>> running_;
  bool invalidating_ = false;
  bool invalidated_ = false;
  uint64_t nextIdentifier_ = 1;
};
