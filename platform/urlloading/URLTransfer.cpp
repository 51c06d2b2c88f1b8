/*
 * Performs HTTP loads, each on a thread of its own, with libcurl for the protocol and OpenSSL for
 * the handshake. run() waits for the network if asked, sets up the handles, then loops until
 * libcurl is done, the network goes or abort() is called. libcurl calls back on that same thread
 * for headers, body and the certificate check, which may block until the delegate queue answers.
 * The transfer's mutex guards what other threads touch, such as the abort flag, the answer and the
 * multi handle. URLLoader owns the threads and joins them.
 */
#include "platform/urlloading/URLTransfer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/urlloading/URLError.h"
#include "platform/urlloading/URLSession.h"
#include "platform/urlloading/URLSessionTask.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace {

// Transfers start on several threads at once; call_once makes the later ones wait until the first
// has finished libcurl's global set-up.
void initialiseCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string text) {
  // The parameter is unsigned char because std::tolower is undefined for negative values, which a
  // plain char above 127 can be.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// What the callbacks gather for one load. It lives on run()'s stack and is touched only by the
// transfer thread, so it needs no lock. `status` is filled in after the loop; onBody asks `easy`
// for it while the response is still arriving.
struct Received {
  long status = 0;
  std::map<std::string, std::string> headers;
  Data body;
  URLTransfer* transfer = nullptr;
  CURL* easy = nullptr;
};

// Called by libcurl once per header line, status line included. The buffer is not null-terminated,
// hence the explicit length. Any return value other than size * count would make libcurl fail the
// transfer.
size_t onHeader(char* buffer, size_t size, size_t count, void* context) {
  auto* received = static_cast<Received*>(context);
  std::string line(buffer, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    received->headers.clear();  // a new response (after 100 Continue or a redirect)
  } else if (auto colon = line.find(':'); colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(value.begin());
    // The map compares names by case, HTTP does not, so the search lowers both sides. "Vary: A"
    // followed by "vary: B" gives one entry, "Vary" with "A, B": the first spelling stays.
    auto existing = std::find_if(received->headers.begin(), received->headers.end(),
                                 [&](auto& header) { return lower(header.first) == lower(name); });
    if (existing != received->headers.end())
      existing->second += ", " + value;
    else
      received->headers.emplace(name, value);
  }
  received->transfer->lastActivity = received->transfer->environment->clock().uptime();
  return size * count;
}

// Either passes the piece on at once or adds it to the collected body. The bytes are copied in
// both cases, since libcurl's buffer is only valid during the call.
size_t onBody(char* buffer, size_t size, size_t count, void* context) {
  auto* received = static_cast<Received*>(context);
  if (received->transfer->streams) {
    long status = 0;
    curl_easy_getinfo(received->easy, CURLINFO_RESPONSE_CODE, &status);
    received->transfer->lastActivity = received->transfer->environment->clock().uptime();
    received->transfer->stream(status, received->headers, Data(buffer, buffer + size * count));
    return size * count;
  }
  size_t cap = received->transfer->maximumBodyLength;
  // A cap of 0 means no limit. With a cap of 10 and 6 bytes held, 4 more are taken (10 is not over
  // the cap), while 5 more would make 11 and end the load with nothing of that piece kept.
  if (cap && received->body.size() + size * count > cap) {
    received->transfer->exceeded = true;
    return 0;  // libcurl stops the transfer
  }
  received->body.insert(received->body.end(), buffer, buffer + size * count);
  received->transfer->lastActivity = received->transfer->environment->clock().uptime();
  return size * count;
}

int onVerify(X509_STORE_CTX* context, void* argument);

CURLcode onSSLContext(CURL*, void* sslContext, void* argument) {
  // Replaces OpenSSL's own chain verification by onVerify for this connection; `argument` is the
  // URLTransfer that run() set as CURLOPT_SSL_CTX_DATA.
  SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslContext), onVerify, argument);
  return CURLE_OK;
}

Data derOf(X509* certificate) {
  unsigned char* out = nullptr;
  // Given a null pointer, i2d_X509 allocates the buffer itself, so it has to be released with
  // OPENSSL_free once copied. On failure the result is empty Data.
  int length = i2d_X509(certificate, &out);
  if (length <= 0) return {};
  Data der(out, out + length);
  OPENSSL_free(out);
  return der;
}

// Runs on the transfer thread in the middle of the handshake, which waits for the verdict.
int onVerify(X509_STORE_CTX* context, void* argument) {
  auto* transfer = static_cast<URLTransfer*>(argument);
  std::vector<SecCertificateRef> chain;
  // The get0 calls lend their certificates: the context still owns them, so nothing is freed here.
  X509* leaf = X509_STORE_CTX_get0_cert(context);
  if (leaf) chain.push_back(SecCertificateCreateWithData(derOf(leaf)));
  if (STACK_OF(X509)* untrusted = X509_STORE_CTX_get0_untrusted(context)) {
    for (int i = 0; i < sk_X509_num(untrusted); ++i) {
      X509* certificate = sk_X509_value(untrusted, i);
      // The peer's list normally repeats the leaf, which is already first in the chain. A server
      // sending leaf and intermediate thus gives two entries, not three.
      if (leaf && X509_cmp(certificate, leaf) == 0) continue;
      chain.push_back(SecCertificateCreateWithData(derOf(certificate)));
    }
  }
  std::erase(chain, nullptr);
  std::string host = transfer->request.url()->host().value_or("");
  int port = transfer->request.url()->port().value_or(443);
  SecTrustRef trust;
  if (chain.empty() || SecTrustCreateWithCertificates(chain, SecPolicyCreateSSL(true, host), &trust) != errSecSuccess) {
    transfer->verdict = URLTransfer::Verdict::refused;
    return 0;
  }
  // With no delegate to ask, the default evaluation decides right here and the handshake goes on
  // without a wait.
  if (!transfer->delegate) {
    transfer->verdict =
        URLTransfer::evaluateDefault(trust) ? URLTransfer::Verdict::accepted : URLTransfer::Verdict::refused;
    return transfer->verdict == URLTransfer::Verdict::accepted;
  }
  URLAuthenticationChallenge challenge(
      URLProtectionSpace(host, port, "https", NSURLAuthenticationMethodServerTrust, trust));
  // The queued closure and the completion given to the delegate hold the transfer weakly, so an
  // answer that comes after the transfer is gone does nothing.
  std::weak_ptr<URLTransfer> weakTransfer = transfer->weak_from_this();
  transfer->queue->async([weakTransfer, session = transfer->session, delegate = transfer->delegate, challenge] {
    auto strongSession = session.lock();
    auto strongTransfer = weakTransfer.lock();
    if (!strongSession || !strongTransfer) return;
    delegate->didReceiveChallenge(
        *strongSession, challenge,
        [weakTransfer](URLSessionAuthChallengeDisposition disposition, std::shared_ptr<URLCredential> credential) {
          if (auto target = weakTransfer.lock()) target->answerChallenge(disposition, std::move(credential));
        });
  });
  std::unique_lock lock(transfer->mutex);
  // The condition is tested before sleeping, so an answer given before this point is not missed.
  // lastActivity stands still meanwhile: a delegate slower than the idle time lets the deadline
  // end the task, whose abort() wakes this wait.
  transfer->changed.wait(lock, [&] { return transfer->aborted || transfer->answer.has_value(); });
  if (transfer->aborted) {
    transfer->verdict = URLTransfer::Verdict::cancelled;
    return 0;
  }
  auto [disposition, credential] = *transfer->answer;
  // Evaluating the trust can take time; with the lock released, abort() on another thread need not
  // wait for it.
  lock.unlock();
  switch (disposition) {
    // The delegate's decision stands without a default evaluation, but it must come with a
    // credential that carries a trust; a null credential is a refusal.
    case URLSessionAuthChallengeDisposition::useCredential:
      transfer->verdict =
          credential && credential->trust() ? URLTransfer::Verdict::accepted : URLTransfer::Verdict::refused;
      break;
    case URLSessionAuthChallengeDisposition::performDefaultHandling:
      transfer->verdict =
          URLTransfer::evaluateDefault(trust) ? URLTransfer::Verdict::accepted : URLTransfer::Verdict::refused;
      break;
    // Kept apart from a refusal because errorCodeFor() reports it differently: cancelled here, an
    // untrusted certificate for rejectProtectionSpace.
    case URLSessionAuthChallengeDisposition::cancelAuthenticationChallenge:
      transfer->verdict = URLTransfer::Verdict::cancelled;
      break;
    case URLSessionAuthChallengeDisposition::rejectProtectionSpace:
      transfer->verdict = URLTransfer::Verdict::refused;
      break;
  }
  return transfer->verdict == URLTransfer::Verdict::accepted;
}

// The verdict comes before libcurl's code: a handshake stopped by onVerify reaches libcurl as a
// plain TLS failure, which would hide whether the delegate cancelled or the certificate was
// refused.
int64_t errorCodeFor(CURLcode code, URLTransfer::Verdict verdict) {
  if (verdict == URLTransfer::Verdict::cancelled) return NSURLErrorCancelled;
  if (verdict == URLTransfer::Verdict::refused) return NSURLErrorServerCertificateUntrusted;
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL: return NSURLErrorUnsupportedURL;
    case CURLE_URL_MALFORMAT: return NSURLErrorBadURL;
    case CURLE_COULDNT_RESOLVE_HOST: return NSURLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT: return NSURLErrorCannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT: return NSURLErrorTimedOut;
    case CURLE_PEER_FAILED_VERIFICATION: return NSURLErrorServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND: return NSURLErrorSecureConnectionFailed;
    // The connection was made but broke off, for instance when 60 bytes arrive of a Content-Length
    // of 100.
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return NSURLErrorNetworkConnectionLost;
    default: return NSURLErrorUnknown;
  }
}

}  // namespace

bool URLTransfer::evaluateDefault(const SecTrustRef& trust) {
  std::optional<NSError> error;
  return SecTrustEvaluateWithError(trust, &error);
}

// Can be called from any thread, and more than once. The load may be sleeping in either of two
// places, so both are woken: libcurl's poll through the multi handle, and the waits for
// connectivity or for a challenge answer through `changed`.
void URLTransfer::abort() {
  std::lock_guard lock(mutex);
  aborted = true;
  if (multi) curl_multi_wakeup(static_cast<CURLM*>(multi));
  changed.notify_all();
}

void URLTransfer::answerChallenge(URLSessionAuthChallengeDisposition disposition,
                                  std::shared_ptr<URLCredential> credential) {
  std::lock_guard lock(mutex);
  if (answer) return;  // a second answer is ignored
  answer.emplace(disposition, std::move(credential));
  changed.notify_all();
}

// The body of the transfer thread. Unless it was aborted, it ends by calling the task's finish()
// once, if the task still exists; on abort it returns silently.
void URLTransfer::run() {
  auto finish = [&](std::optional<Data> data, std::shared_ptr<URLResponse> response, std::optional<NSError> error) {
    if (auto target = task.lock()) target->finish(std::move(data), std::move(response), std::move(error));
  };
  auto reachable = [&] { return environment->device().networkReachable; };
  if (waitForConnectivity) {
    std::unique_lock lock(mutex);
    // The device facts carry no notification, so the wait looks again every few milliseconds.
    while (!aborted && !reachable()) changed.wait_for(lock, std::chrono::milliseconds(5));
    if (aborted) return;
  }
  lastActivity = environment->clock().uptime();
  // The idle time starts only now, so waiting for connectivity is limited by the resource deadline
  // alone.
  if (auto target = task.lock()) target->armIdleDeadline(lastActivity + idleTimeout);

  initialiseCurl();
  // resume() has already turned away requests without a URL, so this one is set.
  const URL& url = *request.url();
  CURL* easy = curl_easy_init();
  CURLM* multiHandle = curl_multi_init();
  Received received;
  received.transfer = this;
  received.easy = easy;
  curl_slist* headers = nullptr;
  curl_slist* resolve = nullptr;

  curl_easy_setopt(easy, CURLOPT_URL, url.absoluteString().c_str());
  // Keeps libcurl from using signals, which act on the whole process and do not suit a load on a
  // secondary thread.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  // The pattern matches every host, so proxies named in environment variables are not used.
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
  // A resumed TLS session carries no certificates and would skip onVerify. Without the cache each
  // new connection makes a full handshake and is checked.
  curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Time-outs are ours, on the Environment's clock; libcurl's stay off.
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 0L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, 0L);
  // With this on, a 0 from onVerify ends the handshake; with it off, OpenSSL would carry on
  // regardless of the result.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, onSSLContext);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &received);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);

  std::string host = url.host().value_or("");
  if (auto& address = hostAddress) {
    int port = url.port().value_or(url.scheme() == "http" ? 80 : 443);
    resolve = curl_slist_append(resolve, (host + ":" + std::to_string(port) + ":" + *address).c_str());
    curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve);
  }

  const std::string& method = request.httpMethod();
  const auto& body = request.httpBody();
  if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (method == "GET" && !body) {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else {
    // Sets the verb only; the options below decide whether a body goes with it. A POST without one
    // still sends a body of length 0, a DELETE without one sends none.
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (body || method == "POST" || method == "PUT" || method == "PATCH") {
      // The size has to be set before COPYPOSTFIELDS, which copies that many bytes. Otherwise
      // libcurl would measure the body as a C string and stop at its first zero byte.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
      curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS,
                       body && !body->empty() ? reinterpret_cast<const char*>(body->data()) : "");
    }
  }

  // On the wire: the headers as set, plus Host and Content-Length. libcurl's own Accept, Expect
  // and form content type are switched off.
  std::vector<std::pair<std::string, std::string>> fields = request.orderedHeaderFields();
  for (auto& [name, value] : configuration.httpAdditionalHeaders)
    if (!request.value(name)) fields.emplace_back(name, value);
  bool hasAccept = false, hasContentType = false;
  for (auto& [name, value] : fields) {
    std::string key = lower(name);
    if (key == "content-length") continue;  // libcurl writes the true length
    hasAccept |= key == "accept";
    hasContentType |= key == "content-type";
    // libcurl drops a header written "name:" with nothing after the colon but blanks: a value of
    // blanks is the empty value on the wire, which libcurl sends for "name;".
    const bool blank = value.find_first_not_of(" \t") == std::string::npos;
    headers = curl_slist_append(headers, (blank ? name + ";" : name + ": " + value).c_str());
  }
  // A name with a colon and nothing after it tells libcurl to leave out the header it would add
  // itself.
  if (!hasAccept) headers = curl_slist_append(headers, "Accept:");
  if (!hasContentType) headers = curl_slist_append(headers, "Content-Type:");
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

  curl_multi_add_handle(multiHandle, easy);
  {
    std::lock_guard lock(mutex);
    // From here on abort() can wake the poll; an abort that came earlier is seen by the first
    // check in the loop.
    multi = multiHandle;
  }
  std::optional<CURLcode> result;
  bool lostNetwork = false;
  while (true) {
    {
      std::lock_guard lock(mutex);
      if (aborted) break;
    }
    // Looked at on each pass, so a loss of network ends a load even while its socket stays silent.
    if (!reachable()) {
      lostNetwork = true;
      break;
    }
    int running = 0;
    curl_multi_perform(multiHandle, &running);
    int left = 0;
    // The message belongs to the multi handle and is gone after clean-up, so its result is copied
    // out here.
    while (CURLMsg* message = curl_multi_info_read(multiHandle, &left))
      if (message->msg == CURLMSG_DONE) result = message->data.result;
    if (result || !running) break;
    // Sleeps until a socket is ready, abort() wakes it or 20 ms have passed; that limit is what
    // gets the network state looked at again.
    curl_multi_poll(multiHandle, nullptr, 0, 20, nullptr);
  }
  {
    std::lock_guard lock(mutex);
    // Cleared under the lock before the handle is destroyed, so abort() cannot wake a handle that
    // no longer exists.
    multi = nullptr;
  }
  if (result) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &received.status);
  // The easy handle leaves the multi handle before either is destroyed, and the lists go last
  // because libcurl uses them without copying.
  curl_multi_remove_handle(multiHandle, easy);
  curl_easy_cleanup(easy);
  curl_multi_cleanup(multiHandle);
  curl_slist_free_all(headers);
  curl_slist_free_all(resolve);

  bool wasAborted;
  {
    std::lock_guard lock(mutex);
    wasAborted = aborted;
  }
  if (wasAborted) return;  // whoever aborted has ended the task
  if (lostNetwork) return finish(std::nullopt, nullptr, makeURLError(NSURLErrorNetworkConnectionLost, url));
  if (!result) return finish(std::nullopt, nullptr, makeURLError(NSURLErrorUnknown, url));
  // Tested before the result, because libcurl reports the stop made by onBody as a write error,
  // which errorCodeFor() would turn into an unknown one.
  if (exceeded) return finish(std::nullopt, nullptr, makeURLError(NSURLErrorDataLengthExceedsMaximum, url));
  if (*result != CURLE_OK) return finish(std::nullopt, nullptr, makeURLError(errorCodeFor(*result, verdict), url));
  auto response =
      std::make_shared<HTTPURLResponse>(url, static_cast<int>(received.status), std::move(received.headers));
  finish(std::move(received.body), std::move(response), std::nullopt);
}

std::shared_ptr<URLLoader> URLLoader::shared() {
  return Environment::current().shared<URLLoader>([] { return std::make_shared<URLLoader>(); });
}

// Ends the loads still under way. The list is swapped out so that mutex_ is not held during the
// joins, and all transfers are aborted before the first join so that they wind down together.
URLLoader::~URLLoader() {
  std::vector<std::pair<std::shared_ptr<URLTransfer>, std::thread>> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(threads_);
  }
  for (auto& [transfer, thread] : threads) transfer->abort();
  for (auto& [transfer, thread] : threads) {
    // The last reference may be dropped on one of these very threads, and a thread cannot join
    // itself.
    if (thread.get_id() == std::this_thread::get_id())
      thread.detach();
    else if (thread.joinable())
      thread.join();
    // An aborted run() reports nothing, so the task is ended from here; a task that has already
    // ended ignores it.
    transfer->abandon();
  }
}

// Runs on the transfer thread and queues one piece for the delegate. Only the first piece carries
// the response; later ones pass null, which deliverStreamed() takes as bytes alone.
void URLTransfer::stream(long status, const std::map<std::string, std::string>& headers, Data bytes) {
  {
    std::lock_guard lock(mutex);
    if (aborted) return;
  }
  auto target = task.lock();
  auto owner = session.lock();
  if (!target || !owner) return;
  std::shared_ptr<URLResponse> response;
  if (!responseStreamed) {
    responseStreamed = true;
    response = std::make_shared<HTTPURLResponse>(*request.url(), static_cast<int>(status), headers);
  }
  owner->enqueue(
      target, [response, bytes = std::move(bytes)](URLSession& session, const std::shared_ptr<URLSessionTask>& self) {
        self->deliverStreamed(session, response, bytes);
      });
}

void URLTransfer::abandon() {
  if (auto target = task.lock())
    target->finish(std::nullopt, nullptr, makeURLError(NSURLErrorCancelled, request.url()));
}

void URLLoader::start(const std::shared_ptr<URLTransfer>& transfer) {
  std::lock_guard lock(mutex_);
  // Threads that have ended are joined here, so the list stays short.
  for (auto it = threads_.begin(); it != threads_.end();) {
    bool done;
    {
      std::lock_guard transferLock(it->first->mutex);
      done = it->first->done;
    }
    // `done` is set once run() has returned, so this join is short even though mutex_ is held.
    if (done && it->second.get_id() != std::this_thread::get_id()) {
      it->second.join();
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
  // The closure shares ownership of the transfer, which keeps the raw pointers given to libcurl
  // and OpenSSL valid for as long as run() lasts.
  threads_.emplace_back(transfer, std::thread([transfer] {
                          transfer->run();
                          std::lock_guard transferLock(transfer->mutex);
                          transfer->done = true;
                          // The session lets go of its delegate when invalidated; so does the transfer.
                          transfer->delegate.reset();
                        }));
}
