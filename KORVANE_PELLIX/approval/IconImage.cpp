#include "KORVANE_PELLIX/approval/IconImage.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/UIImage.h"
#include "platform/urlloading/URLResponse.h"
#include "platform/urlloading/URLSession.h"
#include "platform/urlloading/URLSessionConfiguration.h"

#include <cassert>
#include <future>
#include <map>
#include <mutex>
#include <vector>

namespace {

using ImageDone = std::function<void(std::shared_ptr<UIImage>)>;

/// The addresses asked for in this process: what each gave once read, and who waits for the
/// ones being read.
struct ImageReads {
  std::mutex mutex;  // guards images and waiting
  std::map<std::string, std::shared_ptr<UIImage>> images;
  std::map<std::string, std::vector<ImageDone>> waiting;

  void finish(const std::string& address, const std::shared_ptr<UIImage>& image) {
    std::vector<ImageDone> waiters;
    {
      std::lock_guard lock(mutex);
      images[address] = image;
      if (auto found = waiting.find(address); found != waiting.end()) {
        waiters = std::move(found->second);
        waiting.erase(found);
      }
    }
    for (auto& waiter : waiters) waiter(image);
  }
};

std::shared_ptr<ImageReads> imageReads() {
  return Environment::current().shared<ImageReads>([] { return std::make_shared<ImageReads>(); });
}

/// Only counts what arrives and stops the task once it passes the cap; the trust challenge keeps
/// the platform's default handling.
class CappedImageRead : public URLSessionDataDelegate {
 public:
  CappedImageRead(std::string address, std::shared_ptr<ImageReads> reads)
      : address_(std::move(address)), reads_(std::move(reads)) {}

  void didReceiveResponse(URLSession&, URLSessionDataTask& task, const URLResponse& response,
                          std::function<void(URLSessionResponseDisposition)> completion) override {
    auto* http = dynamic_cast<const HTTPURLResponse*>(&response);
    statusOK_ = http && http->statusCode() >= 200 && http->statusCode() <= 299;
    if (!statusOK_ || response.expectedContentLength() > static_cast<int64_t>(kImageReadMaximumBytes)) {
      refused_ = true;
      task.cancel();
      return completion(URLSessionResponseDisposition::cancel);
    }
    completion(URLSessionResponseDisposition::allow);
  }

  void didReceiveData(URLSession&, URLSessionDataTask& task, const Data& data) override {
    if (refused_) return;
    if (data.size() > kImageReadMaximumBytes - received_.size()) {
      refused_ = true;
      received_.clear();
      task.cancel();
      return;
    }
    received_.insert(received_.end(), data.begin(), data.end());
  }

  void didCompleteWithError(URLSession&, URLSessionTask&, const std::optional<NSError>& error) override {
    std::shared_ptr<UIImage> image;
    if (!error && statusOK_ && !refused_ && !received_.empty()) image = UIImage::fromData(received_);
    received_.clear();
    finished_ = true;
    reads_->finish(address_, image);
  }

  ~CappedImageRead() override {
    // The process state ended before the task did: its waiters get nothing rather than nothing ever.
    if (!finished_) reads_->finish(address_, nullptr);
  }

 private:
  const std::string address_;
  const std::shared_ptr<ImageReads> reads_;
  Data received_;
  bool statusOK_ = false;
  bool refused_ = false;
  bool finished_ = false;
};

/// Hands `done` the image `address` gave, or joins the read under way, or starts it.
void startRead(const std::string& address, ImageDone done) {
  auto reads = imageReads();
  {
    std::unique_lock lock(reads->mutex);
    if (auto found = reads->images.find(address); found != reads->images.end()) {
      auto image = found->second;
      lock.unlock();
      return done(image);
    }
    auto& waiters = reads->waiting[address];
    waiters.push_back(std::move(done));
    if (waiters.size() > 1) return;
  }
  auto configuration = URLSessionConfiguration::defaultConfiguration();
  configuration.timeoutIntervalForRequest = kImageReadTimeout;
  configuration.timeoutIntervalForResource = kImageReadTimeout;
  auto session = URLSession::make(configuration, std::make_shared<CappedImageRead>(address, reads));
  session->dataTask(URLRequest(*URL::make(address)))->resume();
  session->finishTasksAndInvalidate();
}

}  // namespace

std::shared_ptr<UIImage> imageFromBase64(const std::string& text) {
  if (text.empty()) return nullptr;
  auto data = dataFromBase64(text, Base64DecodingOptions::ignoreUnknownCharacters);
  return data && !data->empty() ? UIImage::fromData(*data) : nullptr;
}

std::shared_ptr<UIImage> iconImageNow(const std::string& text) {
  if (text.empty()) return nullptr;
  if (auto image = imageFromBase64(text)) return image;
  auto reads = imageReads();
  std::lock_guard lock(reads->mutex);
  auto found = reads->images.find(text);
  return found == reads->images.end() ? nullptr : found->second;
}

bool isReadableImageAddress(const std::string& address) {
  auto url = URL::make(address);
  return url && url->scheme() == "https" && url->host() && !url->host()->empty();
}

void readImage(const std::string& address, std::function<void(std::shared_ptr<UIImage>)> done) {
  auto onMain = [done = std::move(done)](std::shared_ptr<UIImage> image) {
    DispatchQueue::main().async([done, image] { done(image); });
  };
  if (!isReadableImageAddress(address)) return onMain(nullptr);
  startRead(address, std::move(onMain));
}

std::shared_ptr<UIImage> readImageWaiting(const std::string& address) {
  assert(!Thread::isMainThread() && "readImageWaiting waits for the network");
  if (Thread::isMainThread() || !isReadableImageAddress(address)) return nullptr;
  auto promise = std::make_shared<std::promise<std::shared_ptr<UIImage>>>();
  auto result = promise->get_future();
  std::weak_ptr<std::promise<std::shared_ptr<UIImage>>> answer = promise;
  auto once = std::make_shared<std::once_flag>();
  auto give = [answer, once](std::shared_ptr<UIImage> image) {
    if (auto target = answer.lock()) std::call_once(*once, [&] { target->set_value(std::move(image)); });
  };
  // The main run loop alone owns the promise, behind a deadline of the read's own time-out: the
  // wait ends then on the clock at the latest, and at once when a restart or the end of the
  // process state drops the loop's deadlines (the promise breaks).
  RunLoop& loop = Environment::current().mainRunLoop();
  auto deadline = loop.scheduleAt(Environment::current().clock().uptime() + kImageReadTimeout,
                                  [promise = std::move(promise), give] { give(nullptr); });
  startRead(address, give);
  std::shared_ptr<UIImage> image;
  result.wait();
  if (result.valid()) {
    try {
      image = result.get();
    } catch (const std::future_error&) {
      image = nullptr;  // the process state ended first
    }
  }
  loop.cancel(deadline);
  return image;
}
