#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"
#include "platform/urlloading/URLRequest.h"
#include "platform/urlloading/URLResponse.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class URLSession;
struct URLTransfer;

using URLSessionDataTaskCompletion =
    std::function<void(std::optional<Data>, std::shared_ptr<URLResponse>, std::optional<NSError>)>;

/// One load. Made suspended by its session; `resume()` starts it. It ends exactly once: with its
/// response and body, an error, a time-out (-1001) or a cancellation (-999).
class URLSessionTask : public std::enable_shared_from_this<URLSessionTask> {
 public:
  enum class State { running, suspended, canceling, completed };

  virtual ~URLSessionTask();
  URLSessionTask(const URLSessionTask&) = delete;
  URLSessionTask& operator=(const URLSessionTask&) = delete;

  uint64_t taskIdentifier() const { return identifier_; }
  State state() const;
  const URLRequest& originalRequest() const { return request_; }
  const URLRequest& currentRequest() const { return request_; }
  std::shared_ptr<URLResponse> response() const;
  std::optional<NSError> error() const;

  /// Starts a suspended task; does nothing once it runs or has ended.
  void resume();
  /// Ends the task with -999 unless it has ended already. Any thread.
  void cancel();

 protected:
  URLSessionTask(std::shared_ptr<URLSession> session, URLRequest request, uint64_t identifier,
                 URLSessionDataTaskCompletion completion);

 private:
  friend class URLSession;
  friend struct URLTransfer;
  friend class URLSessionPendingWork;

  /// The first ending wins; later ones are ignored. Any thread.
  void finish(std::optional<Data> data, std::shared_ptr<URLResponse> response, std::optional<NSError> error);
  void deadlineFired(bool resourceDeadline);
  /// On the delegate queue: a streamed response (when not null) and bytes of the body; nothing
  /// once the task was cancelled or failed.
  void deliverStreamed(URLSession& session, const std::shared_ptr<URLResponse>& response, const Data& bytes);
  void armIdleDeadline(double at);

  std::shared_ptr<URLSession> session_;  // while running: the session lives until its tasks end
  std::weak_ptr<URLSession> weakSession_;
  URLRequest request_;
  const uint64_t identifier_;
  URLSessionDataTaskCompletion completion_;

  mutable std::mutex stateMutex_;  // guards everything below
  State state_ = State::suspended;
  bool ended_ = false;
  std::shared_ptr<URLResponse> response_;
  std::optional<NSError> error_;
  std::shared_ptr<URLTransfer> transfer_;
  uint64_t resourceDeadline_ = 0;
  uint64_t idleDeadline_ = 0;
  bool doomed_ = false;             // made on an invalidated session
  bool responseDelivered_ = false;  // delegate queue only
};

class URLSessionDataTask : public URLSessionTask {
 public:
  URLSessionDataTask(std::shared_ptr<URLSession> session, URLRequest request, uint64_t identifier,
                     URLSessionDataTaskCompletion completion)
      : URLSessionTask(std::move(session), std::move(request), identifier, std::move(completion)) {}
};
