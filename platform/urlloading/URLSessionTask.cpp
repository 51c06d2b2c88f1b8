/*
 * Drives one load from its start to its single end. resume() checks the request, copies what the
 * load needs into a URLTransfer and hands that to the loader; the transfer, cancel() and the
 * deadlines on the main run loop then compete to call finish(), where the first caller wins.
 * Completions and delegate calls go through the session's delegate queue, so streamed pieces
 * queued earlier come before the end. stateMutex_ guards the state these threads share and is not
 * held while a completion or delegate runs.
 */
#include "platform/urlloading/URLSessionTask.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/urlloading/URLError.h"
#include "platform/urlloading/URLLoadingSettings.h"
#include "platform/urlloading/URLSession.h"
#include "platform/urlloading/URLTransfer.h"

// Keeps only a weak reference to the session; resume() takes the strong one, so a task that is
// never resumed does not keep its session alive.
URLSessionTask::URLSessionTask(std::shared_ptr<URLSession> session, URLRequest request, uint64_t identifier,
                               URLSessionDataTaskCompletion completion)
    : weakSession_(session),
      request_(std::move(request)),
      identifier_(identifier),
      completion_(std::move(completion)) {}

URLSessionTask::~URLSessionTask() = default;

URLSessionTask::State URLSessionTask::state() const {
  std::lock_guard lock(stateMutex_);
  return state_;
}

std::shared_ptr<URLResponse> URLSessionTask::response() const {
  std::lock_guard lock(stateMutex_);
  return response_;
}

std::optional<NSError> URLSessionTask::error() const {
  std::lock_guard lock(stateMutex_);
  return error_;
}

void URLSessionTask::resume() {
  auto session = weakSession_.lock();
  {
    std::lock_guard lock(stateMutex_);
    // Test and change share one lock, so when two threads call resume() only one goes on. A task
    // cancelled before it was resumed has ended_ set and stops here too.
    if (state_ != State::suspended || ended_) return;
    state_ = State::running;
    session_ = session;  // callers often let go of the session once the task runs
  }
  const std::optional<URL>& url = request_.url();
  if (!session || doomed_) return finish(std::nullopt, nullptr, makeURLError(NSURLErrorCancelled, url));
  // Registered before the URL checks, so a task that fails them still counts as running until its
  // failure is delivered.
  session->taskStarted(shared_from_this());
  if (!url || !url->host() || url->host()->empty())
    return finish(std::nullopt, nullptr, makeURLError(NSURLErrorBadURL, url));
  if (url->scheme() != "https" && url->scheme() != "http")
    return finish(std::nullopt, nullptr, makeURLError(NSURLErrorUnsupportedURL, url));

  Environment& environment = Environment::current();
  const URLSessionConfiguration& configuration = session->configuration();
  bool reachable = environment.device().networkReachable;
  if (!reachable && !configuration.waitsForConnectivity)
    return finish(std::nullopt, nullptr, makeURLError(NSURLErrorNotConnectedToInternet, url));

  auto transfer = std::make_shared<URLTransfer>();
  // The task owns its transfer through transfer_, so the way back is weak; a strong one would keep
  // both alive in a cycle.
  transfer->task = weak_from_this();
  transfer->session = session;
  transfer->delegate = session->delegate();
  transfer->queue = session->delegateQueue();
  transfer->environment = &environment;
  transfer->request = request_;
  transfer->configuration = configuration;
  transfer->waitForConnectivity = !reachable;
  transfer->idleTimeout =
      request_.hasExplicitTimeoutInterval() ? request_.timeoutInterval() : configuration.timeoutIntervalForRequest;
  transfer->hostAddress = URLLoadingSettings::shared()->addressForHost(*url->host());
  transfer->maximumBodyLength = session->maximumBodyLength_;
  // Without a delegate, or with a completion, onBody collects the bytes instead, so that finish()
  // can hand over the body whole.
  transfer->streams = !completion_ && transfer->delegate;
  {
    std::lock_guard lock(stateMutex_);
    // Stored before the loader starts the thread, so a cancel() or deadline during the load finds
    // a transfer to abort.
    transfer_ = transfer;
    std::weak_ptr<URLSessionTask> weak = weak_from_this();
    resourceDeadline_ = environment.mainRunLoop().scheduleAt(
        environment.clock().uptime() + configuration.timeoutIntervalForResource, [weak] {
          if (auto self = weak.lock()) self->deadlineFired(/*resourceDeadline=*/true);
        });
  }
  if (!reachable) {
    // Reported once, before anything else of this task reaches the delegate.
    auto delegate = transfer->delegate;
    if (delegate)
      session->enqueue(shared_from_this(), [delegate](URLSession& owner, const std::shared_ptr<URLSessionTask>& self) {
        delegate->taskIsWaitingForConnectivity(owner, *self);
      });
  }
  // The new thread reads the transfer's settings without a lock, so they must all be in place
  // before this call.
  URLLoader::shared()->start(transfer);
}

void URLSessionTask::cancel() { finish(std::nullopt, nullptr, makeURLError(NSURLErrorCancelled, request_.url())); }

// Replaces a pending idle deadline by one at the uptime `at`. The transfer thread calls it when
// loading begins, deadlineFired() when the wait has to go on.
void URLSessionTask::armIdleDeadline(double at) {
  std::lock_guard lock(stateMutex_);
  if (ended_ || !Environment::hasCurrent()) return;
  std::weak_ptr<URLSessionTask> weak = weak_from_this();
  RunLoop& loop = Environment::current().mainRunLoop();
  if (idleDeadline_) loop.cancel(idleDeadline_);
  idleDeadline_ = loop.scheduleAt(at, [weak] {
    if (auto self = weak.lock()) self->deadlineFired(/*resourceDeadline=*/false);
  });
}

// Arriving bytes only update lastActivity; the deadline is not moved until it fires. With an idle
// time of 60 and a start at 100 it fires at 160; if the last bytes came at 130, idleEnd is 190 and
// it is set again for then. Without newer bytes, or for the resource deadline, the task times out.
void URLSessionTask::deadlineFired(bool resourceDeadline) {
  if (!resourceDeadline) {
    std::shared_ptr<URLTransfer> transfer;
    {
      std::lock_guard lock(stateMutex_);
      if (ended_) return;
      // This id has fired, so 0 (none pending) keeps armIdleDeadline() from cancelling it. The
      // lock must be released before that call, which takes it again.
      idleDeadline_ = 0;
      transfer = transfer_;
    }
    // Bytes arrived since the deadline was set: wait the idle time from the last of them.
    double idleEnd = transfer ? transfer->lastActivity.load() + transfer->idleTimeout : 0;
    if (transfer && idleEnd > Environment::current().clock().uptime()) return armIdleDeadline(idleEnd);
  }
  finish(std::nullopt, nullptr, makeURLError(NSURLErrorTimedOut, request_.url()));
}

void URLSessionTask::deliverStreamed(URLSession& session, const std::shared_ptr<URLResponse>& response,
                                     const Data& bytes) {
  {
    // A cancelled or failed task reports nothing more but its end; a finished one still gets
    // the bytes queued before its end.
    std::lock_guard lock(stateMutex_);
    if (ended_ && error_) return;
  }
  auto delegate = session.delegate();
  if (!delegate) return;
  auto* dataTask = static_cast<URLSessionDataTask*>(this);
  if (response && !responseDelivered_) {
    responseDelivered_ = true;
    {
      std::lock_guard lock(stateMutex_);
      // finish() may have run on the transfer thread while this piece was queued; the response it
      // stored is kept.
      if (!response_) response_ = response;
    }
    std::weak_ptr<URLSessionTask> weak = weak_from_this();
    delegate->didReceiveResponse(session, *dataTask, *response, [weak](URLSessionResponseDisposition disposition) {
      if (auto task = weak.lock(); task && disposition == URLSessionResponseDisposition::cancel) task->cancel();
    });
  }
  if (!bytes.empty() && responseDelivered_) delegate->didReceiveData(session, *dataTask, bytes);
}

void URLSessionTask::finish(std::optional<Data> data, std::shared_ptr<URLResponse> response,
                            std::optional<NSError> error) {
  std::shared_ptr<URLTransfer> transfer;
  uint64_t deadlines[2];
  {
    std::lock_guard lock(stateMutex_);
    if (ended_) return;
    ended_ = true;
    state_ = State::completed;
    response_ = response;
    error_ = error;
    transfer = transfer_;
    deadlines[0] = resourceDeadline_;
    deadlines[1] = idleDeadline_;
    resourceDeadline_ = idleDeadline_ = 0;
  }
  // Wakes the transfer thread wherever it waits. When that thread itself reported the end, the
  // load is already over and this changes nothing.
  if (transfer) transfer->abort();
  if (Environment::hasCurrent())
    for (auto id : deadlines)
      if (id) Environment::current().mainRunLoop().cancel(id);
  auto session = weakSession_.lock();
  if (!session) return;  // the session is gone, and with it whoever waited for this task
  session->enqueue(shared_from_this(), [data = std::move(data), response, error](
                                           URLSession& owner, const std::shared_ptr<URLSessionTask>& self) mutable {
    auto session = owner.shared_from_this();
    if (self->completion_) {
      // A body, possibly empty, whenever a response came; nothing with an error.
      self->completion_(response ? std::optional<Data>(data.value_or(Data{})) : std::nullopt, response, error);
      // Dropping the closure frees what it captured, which may include this very task.
      self->completion_ = nullptr;
    } else if (auto delegate = session->delegate()) {
      auto* dataTask = static_cast<URLSessionDataTask*>(self.get());
      if (response && !self->responseDelivered_) {
        // Nothing was streamed (an empty body): the response comes just before the end.
        self->responseDelivered_ = true;
        delegate->didReceiveResponse(*session, *dataTask, *response, [](URLSessionResponseDisposition) {});
        if (data && !data->empty()) delegate->didReceiveData(*session, *dataTask, *data);
      }
      delegate->didCompleteWithError(*session, *self, error);
    }
    // Comes after the callbacks, so the task counts as running until its end has been handed over.
    session->taskEnded(self);
    std::lock_guard lock(self->stateMutex_);
    // A running task and its session hold each other through session_ and running_; this lets go
    // of the task's side. The local `session` keeps the object alive until the closure returns.
    self->session_.reset();
  });
}
