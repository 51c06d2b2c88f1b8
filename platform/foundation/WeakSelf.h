#pragma once

#include "platform/foundation/DispatchQueue.h"

#include <cassert>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

/// A weak pointer to the object `self` points to, typed as `T`, for closures that may outlive
/// the call that made them: what a screen queues, times or sends captures this, never `this`.
/// `T` must be owned by a `std::shared_ptr` already (so never call it from a constructor): an
/// object nobody owns gives an empty pointer, which a debug build reports at once.
template <class T>
std::weak_ptr<T> weakSelf(T* self) {
  auto owner = self->weak_from_this().lock();
  assert(owner && "weakSelf of an object no shared_ptr owns");
  if (!owner) return {};
  return std::static_pointer_cast<T>(owner);
}

/// A callable that, whatever thread calls it, queues `body` on the main queue and runs it there
/// with the owner and the arguments, only if the owner is still alive by then. `body` is a
/// member function of `T` or a callable taking `T&` first. The arguments are moved into the
/// queued work, so move-only ones (a completion) pass through.
///
///     session->dataTask(request, onMain(weakSelf(this), &Screen::showReply))->resume();
template <class T, class Body>
auto onMain(std::weak_ptr<T> owner, Body body) {
  // The main queue takes copyable work only: shared holders carry a move-only body and arguments.
  return [owner = std::move(owner), body = std::make_shared<Body>(std::move(body))](auto&&... args) {
    auto held = std::make_shared<std::tuple<std::decay_t<decltype(args)>...>>(std::forward<decltype(args)>(args)...);
    DispatchQueue::main().async([owner, body, held] {
      auto self = owner.lock();
      if (!self) return;
      std::apply([&](auto&... values) { std::invoke(*body, *self, std::move(values)...); }, *held);
    });
  };
}

/// The same without an owner: `body` always runs, on the main queue.
template <class Body>
auto onMain(Body body) {
  return [body = std::make_shared<Body>(std::move(body))](auto&&... args) {
    auto held = std::make_shared<std::tuple<std::decay_t<decltype(args)>...>>(std::forward<decltype(args)>(args)...);
    DispatchQueue::main().async(
        [body, held] { std::apply([&](auto&... values) { std::invoke(*body, std::move(values)...); }, *held); });
  };
}
