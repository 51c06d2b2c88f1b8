#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

/// A set of objects held weakly (`NSHashTable<T>::weakObjects()`): a member vanishes when the
/// last owner lets it go. Iteration follows insertion order. Not thread-safe.
template <class T>
class NSHashTable {
 public:
  static NSHashTable weakObjects() { return NSHashTable(); }

  /// Adding a member twice keeps one entry, at its first place.
  void add(const std::shared_ptr<T>& object) {
    if (!object || contains(object)) return;
    members_.push_back(Member{object.get(), object});
  }
  void remove(const std::shared_ptr<T>& object) { remove(object.get()); }
  void remove(const T* object) {
    members_.erase(std::remove_if(members_.begin(), members_.end(), [&](const Member& m) { return m.key == object; }),
                   members_.end());
  }
  void removeAllObjects() { members_.clear(); }

  bool contains(const std::shared_ptr<T>& object) const {
    prune();
    return std::any_of(members_.begin(), members_.end(), [&](const Member& m) { return m.key == object.get(); });
  }
  /// The members still alive, in insertion order.
  std::vector<std::shared_ptr<T>> allObjects() const {
    std::vector<std::shared_ptr<T>> alive;
    for (const auto& member : members_)
      if (auto strong = member.object.lock()) alive.push_back(std::move(strong));
    return alive;
  }
  size_t count() const {
    prune();
    return members_.size();
  }

 private:
  struct Member {
    const T* key;  // identity; compared only while the member is alive
    std::weak_ptr<T> object;
  };
  void prune() const {
    members_.erase(std::remove_if(members_.begin(), members_.end(), [](const Member& m) { return m.object.expired(); }),
                   members_.end());
  }

  mutable std::vector<Member> members_;
};
