#pragma once

#include <any>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DispatchQueue;

using NotificationUserInfo = std::map<std::string, std::any>;

struct Notification {
  std::string name;
  /// The sender, or null.
  std::shared_ptr<void> object;
  NotificationUserInfo userInfo;

  template <class T>
  std::shared_ptr<T> objectAs() const {
    return std::static_pointer_cast<T>(object);
  }
  /// userInfo[key] as a T, or null when absent or of another type.
  template <class T>
  const T* value(const std::string& key) const {
    auto found = userInfo.find(key);
    return found == userInfo.end() ? nullptr : std::any_cast<T>(&found->second);
  }
};

/// What the block form of `addObserver` gives: pass it to `removeObserver`. Letting it go does not
/// end the observation.
class NotificationObserverToken {};

/// Synchronous broadcast by name. Observers run on the posting thread, in the order they were
/// added; an observer removed while a post is under way is not called from then on.
///
/// A name left empty observes every name; a null `object` filter observes every sender, otherwise
/// only posts whose sender is that very object (same address, so pass the same type of pointer).
class NotificationCenter {
 public:
  using Block = std::function<void(const Notification&)>;

  /// The process-wide center of the current Environment (dropped on a simulated restart).
  static NotificationCenter& defaultCenter();

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  /// The block form. With a `queue` the block is queued there (asynchronously) rather than run
  /// by the poster, except for the main queue when posting on the main thread, where it runs at
  /// once. The center keeps the block until the token is removed. `queue` must outlive the
  /// observation.
  std::shared_ptr<NotificationObserverToken> addObserver(std::string name, const void* object, DispatchQueue* queue,
                                                         Block block);

  /// The target form: `selector` is a member of T taking `const Notification&` or nothing. The
  /// observer is held weakly; once it is gone its observations end by themselves.
  template <class T, class Selector>
  void addObserver(const std::shared_ptr<T>& observer, Selector selector, std::string name,
                   const void* object = nullptr) {
    std::weak_ptr<T> weak = observer;
    Block block = [weak, selector](const Notification& notification) {
      auto strong = weak.lock();
      if (!strong) return;
      if constexpr (std::is_invocable_v<Selector, T&, const Notification&>)
        std::invoke(selector, *strong, notification);
      else
        std::invoke(selector, *strong);
    };
    addEntry(observer.get(), std::weak_ptr<void>(observer), std::move(name), object, nullptr, std::move(block));
  }

  /// Ends every observation of `observer` (an object or a token).
  void removeObserver(const void* observer);
  /// Ends the observations of `observer` for `name` (empty: any) and sender `object` (null: any).
  void removeObserver(const void* observer, const std::string& name, const void* object = nullptr);
  template <class T>
  void removeObserver(const std::shared_ptr<T>& observer) {
    removeObserver(static_cast<const void*>(observer.get()));
  }
  template <class T>
  void removeObserver(const std::shared_ptr<T>& observer, const std::string& name, const void* object = nullptr) {
    removeObserver(static_cast<const void*>(observer.get()), name, object);
  }

  void post(const Notification& notification);
  void post(std::string name, std::shared_ptr<void> object = nullptr, NotificationUserInfo userInfo = {}) {
    post(Notification{std::move(name), std::move(object), std::move(userInfo)});
  }

 private:
  struct Entry {
    const void* observer;
    std::weak_ptr<void> weakObserver;  // expired: the observer is gone (target form only)
    bool weaklyHeld;
    std::string name;
    const void* object;
    DispatchQueue* queue;
    Block block;
    std::atomic<bool> removed{false};
  };

  void addEntry(const void* observer, std::weak_ptr<void> weakObserver, std::string name, const void* object,
                DispatchQueue* queue, Block block);

  std::mutex observersMutex_;  // guards observers_
  std::vector<std::shared_ptr<Entry>> observers_;
};
