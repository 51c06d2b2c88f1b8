#include "KORVANE_PELLIX/approval/IconImage.h"

#include "platform/foundation/Data.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/UIImage.h"
#include "platform/urlloading/URLResponse.h"
#include "platform/urlloading/URLSession.h"
#include "platform/urlloading/URLSessionConfiguration.h"

#include <map>
#include <mutex>

namespace {

/// The addresses asked for in this process: the image each gave, nothing while it is being read
/// or when it gave none.
struct IconCache {
  std::mutex mutex;  // guards images
  std::map<std::string, std::shared_ptr<UIImage>> images;
};

std::shared_ptr<IconCache> iconCache() {
  return Environment::current().shared<IconCache>([] { return std::make_shared<IconCache>(); });
}

}  // namespace

std::shared_ptr<UIImage> iconImageNow(const std::string& text) {
  if (text.empty()) return nullptr;
  if (auto data = dataFromBase64(text, Base64DecodingOptions::ignoreUnknownCharacters); data && !data->empty())
    if (auto image = UIImage::fromData(*data)) return image;
  auto cache = iconCache();
  std::lock_guard lock(cache->mutex);
  auto found = cache->images.find(text);
  return found == cache->images.end() ? nullptr : found->second;
}

void readIconImage(const std::string& address, std::function<void(std::shared_ptr<UIImage>)> done) {
  auto url = URL::make(address);
  if (!url || url->scheme() != "https" || !url->host() || url->host()->empty()) return;
  auto cache = iconCache();
  {
    std::lock_guard lock(cache->mutex);
    if (!cache->images.emplace(address, nullptr).second) return;
  }
  auto configuration = URLSessionConfiguration::defaultConfiguration();
  configuration.timeoutIntervalForRequest = kIconReadTimeout;
  configuration.timeoutIntervalForResource = kIconReadTimeout;
  auto session = URLSession::make(configuration);
  session
      ->dataTask(*url,
                 [address, cache, done = std::move(done)](
                     std::optional<Data> data, std::shared_ptr<URLResponse> response, std::optional<NSError> error) {
                   auto http = std::dynamic_pointer_cast<HTTPURLResponse>(response);
                   std::shared_ptr<UIImage> image;
                   if (!error && http && http->statusCode() >= 200 && http->statusCode() <= 299 && data &&
                       data->size() <= kIconMaximumBytes)
                     image = UIImage::fromData(*data);
                   {
                     std::lock_guard lock(cache->mutex);
                     cache->images[address] = image;
                   }
                   DispatchQueue::main().async([done, image] { done(image); });
                 })
      ->resume();
  session->finishTasksAndInvalidate();
}
