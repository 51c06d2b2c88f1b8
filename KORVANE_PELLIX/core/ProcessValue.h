#pragma once

#include "platform/foundation/Environment.h"

#include <memory>
#include <utility>

/// A value made once per process (on first use) and kept in the current Environment, so a
/// simulated restart or a new test starts without it. `Tag` tells values of one type apart.
///
/// The value is made outside the registry's lock, so a maker may log or read other shared
/// values; two threads racing on the first use may both make it, and the first one kept wins.
template <class Tag, class T, class Make>
const T& processValue(Make&& make) {
  struct Slot {
    T value;
  };
  auto& environment = Environment::current();
  auto slot = environment.sharedIfMade<Slot>();
  if (!slot) {
    auto made = std::make_shared<Slot>(Slot{make()});
    slot = environment.shared<Slot>([&] { return made; });
  }
  // The Environment keeps the slot until it ends or restarts, and callers never keep the
  // reference across either.
  return slot->value;
}
