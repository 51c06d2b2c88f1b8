#pragma once

#include "platform/foundation/Environment.h"

#include <memory>
#include <utility>

/// A value made once per process (on first use) and kept in the current Environment, so a
/// simulated restart or a new test starts without it. `Tag` tells values of one type apart.
template <class Tag, class T, class Make>
const T& processValue(Make&& make) {
  struct Holder {
    T value;
  };
  struct Slot : Holder {};
  auto holder = Environment::current().shared<Slot>(
      [&] { return std::make_shared<Slot>(Slot{Holder{make()}}); });
  // The Environment keeps the slot until it ends or restarts, and callers never keep the
  // reference across either.
  return holder->value;
}
