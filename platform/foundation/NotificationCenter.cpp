/*
 * Keeps a list of observations and delivers posted notifications to those that match. Both forms
 * of addObserver end in addEntry, which appends an Entry; post copies the matching entries under
 * the lock and calls their blocks after releasing it, so a block may add, remove or post itself.
 * Entries are shared, and their atomic removed flag tells a delivery under way that an observation
 * has ended.
 */
#include "platform/foundation/NotificationCenter.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/Thread.h"

#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter() {
  return *Environment::current().shared<NotificationCenter>([] { return std::make_shared<NotificationCenter>(); });
}

std::shared_ptr<NotificationObserverToken> NotificationCenter::addObserver(std::string name, const void* object,
                                                                           DispatchQueue* queue, Block block) {
  auto token = std::make_shared<NotificationObserverToken>();
  // The empty weak pointer marks the entry as not weakly held, so post does not drop it as
  // expired.
  addEntry(token.get(), {}, std::move(name), object, queue, std::move(block));
  return token;
}

void NotificationCenter::addEntry(const void* observer, std::weak_ptr<void> weakObserver, std::string name,
                                  const void* object, DispatchQueue* queue, Block block) {
  auto entry = std::make_shared<Entry>();
  entry->observer = observer;
  // Has to be read before the next line moves weakObserver away.
  entry->weaklyHeld = !weakObserver.expired();
  entry->weakObserver = std::move(weakObserver);
  entry->name = std::move(name);
  entry->object = object;
  entry->queue = queue;
  entry->block = std::move(block);
  std::lock_guard lock(observersMutex_);
  observers_.push_back(std::move(entry));
}

void NotificationCenter::removeObserver(const void* observer) {
  std::vector<std::shared_ptr<Entry>> removed;  // blocks die outside the lock
  std::lock_guard lock(observersMutex_);
  // The stable form keeps the survivors in the order they were added, which is the order of
  // delivery.
  auto split = std::stable_partition(observers_.begin(), observers_.end(),
                                     [&](const auto& entry) { return entry->observer != observer; });
  for (auto it = split; it != observers_.end(); ++it) {
    (*it)->removed = true;
    removed.push_back(*it);
  }
  observers_.erase(split, observers_.end());
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name, const void* object) {
  // Declared before the lock and so destroyed after it: releasing a block can run destructors that
  // call back into the center, and the mutex is not recursive.
  std::vector<std::shared_ptr<Entry>> removed;
  std::lock_guard lock(observersMutex_);
  auto split = std::stable_partition(observers_.begin(), observers_.end(), [&](const auto& entry) {
    // The name is compared with the one registered, so an observation of every name (empty) is not
    // matched by removal for a specific name.
    bool matches = entry->observer == observer && (name.empty() || entry->name == name) &&
                   (object == nullptr || entry->object == object);
    return !matches;
  });
  for (auto it = split; it != observers_.end(); ++it) {
    (*it)->removed = true;
    removed.push_back(*it);
  }
  observers_.erase(split, observers_.end());
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<std::shared_ptr<Entry>> matching;
  // Outlives the locked scope below, so blocks of vanished observers are released without the
  // lock.
  std::vector<std::shared_ptr<Entry>> dead;
  {
    std::lock_guard lock(observersMutex_);
    for (auto it = observers_.begin(); it != observers_.end();) {
      const auto& entry = *it;
      if (entry->weaklyHeld && entry->weakObserver.expired()) {
        entry->removed = true;
        dead.push_back(entry);
        it = observers_.erase(it);
        continue;
      }
      bool nameMatches = entry->name.empty() || entry->name == notification.name;
      bool objectMatches = entry->object == nullptr || entry->object == notification.object.get();
      if (nameMatches && objectMatches) matching.push_back(entry);
      ++it;
    }
  }
  for (const auto& entry : matching) {
    // A block called earlier in this loop may have removed this entry. One added meanwhile is not
    // in the copy and first hears the next post.
    if (entry->removed) continue;
    bool inline_ =
        entry->queue == nullptr || (entry->queue->kind() == DispatchQueue::Kind::main && Thread::isMainThread());
    if (inline_) {
      entry->block(notification);
    } else {
      // The copies keep the entry and the notification alive until the queue gets to them; the
      // flag is tested again because removal may come between queueing and running.
      entry->queue->async([entry, notification] {
        if (!entry->removed) entry->block(notification);
      });
    }
  }
}
