#pragma once

#include <mutex>
#include <utility>

/// The one mutex of a shared record whose fields the session's or the framework's queue writes
/// while screens read them on main: each accessor reads or writes one field whole under it.
class FieldLock {
 public:
  template <class T>
  T read(const T& field) const {
    std::lock_guard lock(mutex_);
    return field;
  }
  template <class T, class V>
  void write(T& field, V&& value) {
    std::lock_guard lock(mutex_);
    field = std::forward<V>(value);
  }
  /// Runs `body` under the lock, for changes of several fields at once.
  template <class Body>
  void update(Body body) {
    std::lock_guard lock(mutex_);
    body();
  }

 private:
  mutable std::mutex mutex_;
};
