/*
 * Decides whether a URL can be opened by looking up its lower-cased scheme in a set, and keeps a
 * list of the URLs that were accepted. The asynchronous open runs the synchronous one at once and
 * defers only the answer.
 */
#include "platform/urlloading/URLOpener.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::shared_ptr<URLOpener> URLOpener::shared() {
  return Environment::current().shared<URLOpener>([] { return std::make_shared<URLOpener>(); });
}

void URLOpener::setSchemeInstalled(const std::string& scheme, bool isInstalled) {
  std::lock_guard lock(mutex_);
  if (isInstalled)
    schemes_.insert(lower(scheme));
  else
    schemes_.erase(lower(scheme));
}

// Takes no lock itself: the caller must already hold mutex_, which is not recursive. A URL without
// a scheme counts as not installed.
bool URLOpener::installed(const URL& url) const { return url.scheme() && schemes_.count(lower(*url.scheme())) > 0; }

bool URLOpener::canOpenURL(const URL& url) const {
  std::lock_guard lock(mutex_);
  return installed(url);
}

bool URLOpener::open(const URL& url) {
  std::lock_guard lock(mutex_);
  if (!installed(url)) return false;
  opened_.push_back(url);
  return true;
}

// The options are ignored. The inner open has released mutex_ before the completion is queued, so
// the completion may call this object again.
void URLOpener::open(const URL& url, const std::map<std::string, std::string>&, std::function<void(bool)> completion) {
  bool success = open(url);
  if (completion) DispatchQueue::main().async([completion = std::move(completion), success] { completion(success); });
}

std::vector<URL> URLOpener::openedURLs() const {
  std::lock_guard lock(mutex_);
  return opened_;
}
