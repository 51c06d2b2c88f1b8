/*
 * Fetches everything behind a URL while the caller waits. File URLs are read from disk in chunks;
 * other URLs go through a session made for this one call, whose completion fills a shared result
 * under a mutex and wakes the caller. Failures leave through one helper, which writes the error
 * only if the caller gave a place for it; on success that place is left untouched.
 */
#include "platform/urlloading/DataContentsOfURL.h"

#include "platform/urlloading/URLError.h"
#include "platform/urlloading/URLSession.h"

#include <condition_variable>
#include <fstream>
#include <mutex>

std::optional<Data> dataWithContentsOfURL(const URL& url, std::optional<NSError>* error) {
  auto fail = [&](NSError value) -> std::optional<Data> {
    if (error) *error = std::move(value);
    return std::nullopt;
  };
  if (url.isFileURL()) {
    std::ifstream file(url.path(), std::ios::binary);
    if (!file)
      return fail(
          NSError::make(NSCocoaErrorDomain, 260, "The file couldn\u2019t be opened because there is no such file."));
    Data bytes;
    char buffer[65536];
    // The last read usually falls short and fails, so gcount() lets its bytes in: a 70000-byte
    // file gives 65536, then 4464, then 0, which ends the loop.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
      bytes.insert(bytes.end(), buffer, buffer + file.gcount());
      if (bytes.size() > kDataContentsOfURLMaximumLength)
        return fail(makeURLError(NSURLErrorDataLengthExceedsMaximum, url));
    }
    return bytes;
  }
  auto session = URLSession::make(URLSessionConfiguration::defaultConfiguration());
  session->maximumBodyLength_ = kDataContentsOfURLMaximumLength;
  struct Result {
    std::mutex mutex;  // guards all below
    std::condition_variable changed;
    bool done = false;
    std::optional<Data> data;
    std::shared_ptr<URLResponse> response;
    std::optional<NSError> error;
  };
  // Shared with the completion, which may still run after this function has timed out and
  // returned.
  auto result = std::make_shared<Result>();
  auto task = session->dataTask(URLRequest(url), [result](auto data, auto response, auto taskError) {
    std::lock_guard lock(result->mutex);
    result->data = std::move(data);
    result->response = std::move(response);
    result->error = std::move(taskError);
    result->done = true;
    result->changed.notify_all();
  });
  task->resume();
  std::unique_lock lock(result->mutex);
  // The predicate covers a completion that ran before the wait began, and spurious wake-ups.
  if (!result->changed.wait_for(lock, std::chrono::duration<double>(kDataContentsOfURLTimeout),
                                [&] { return result->done; })) {
    lock.unlock();
    task->cancel();
    session->finishTasksAndInvalidate();
    return fail(makeURLError(NSURLErrorTimedOut, url));
  }
  session->finishTasksAndInvalidate();
  if (result->error) return fail(*result->error);
  return result->data.value_or(Data{});
}
