#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"
#include "platform/urlloading/URLAuthenticationChallenge.h"
#include "platform/urlloading/URLRequest.h"
#include "platform/urlloading/URLResponse.h"
#include "platform/urlloading/URLSessionConfiguration.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class DispatchQueue;
class Environment;
class URLSession;
class URLSessionDelegate;
class URLSessionTask;

/// The engine behind one task: a thread of its own with one libcurl easy handle in a multi handle,
/// so an abort (cancel, time-out) wakes it at once. Internal to URL loading.
struct URLTransfer : std::enable_shared_from_this<URLTransfer> {
  enum class Verdict { none, accepted, refused, cancelled };

  std::weak_ptr<URLSessionTask> task;
  std::weak_ptr<URLSession> session;
  std::shared_ptr<URLSessionDelegate> delegate;
  std::shared_ptr<DispatchQueue> queue;
  Environment* environment = nullptr;
  URLRequest request{*URL::make("about:blank")};
  URLSessionConfiguration configuration;
  bool waitForConnectivity = false;
  TimeInterval idleTimeout = 60;
  std::optional<std::string> hostAddress;
  size_t maximumBodyLength = 0;  // 0: no cap
  bool exceeded = false;         // transfer thread only
  /// A task that reports through its delegate: the response and the bytes go to the delegate as
  /// they arrive, so it can stop a transfer midway.
  bool streams = false;
  bool responseStreamed = false;  // transfer thread only

  std::mutex mutex;  // guards aborted, multi, answer, done
  std::condition_variable changed;
  bool aborted = false;
  bool done = false;
  void* multi = nullptr;  // CURLM*, for the wake-up
  std::optional<std::pair<URLSessionAuthChallengeDisposition, std::shared_ptr<URLCredential>>> answer;
  Verdict verdict = Verdict::none;  // transfer thread only
  std::atomic<double> lastActivity{0};

  /// Stops the transfer wherever it is (waiting, handshake, challenge, body). Any thread.
  void abort();
  void answerChallenge(URLSessionAuthChallengeDisposition disposition, std::shared_ptr<URLCredential> credential);
  /// The thread's body.
  void run();
  /// Hands bytes of the body to the delegate, the response before the first of them. Transfer
  /// thread.
  void stream(long status, const std::map<std::string, std::string>& headers, Data bytes);
  /// Ends the task with -999 unless it has ended: the process state is going, and with it
  /// whoever waited, but the task and its session must not keep each other alive after it.
  void abandon();

  /// Verifies the chain the way the platform's default handling does: the Environment's trust
  /// store and the host name.
  static bool evaluateDefault(const SecTrustRef& trust);
};

/// Owns every transfer thread of one Environment and joins them when the process state goes.
class URLLoader {
 public:
  static std::shared_ptr<URLLoader> shared();
  ~URLLoader();
  void start(const std::shared_ptr<URLTransfer>& transfer);

 private:
  std::mutex mutex_;  // guards threads_
  std::vector<std::pair<std::shared_ptr<URLTransfer>, std::thread>> threads_;
};
