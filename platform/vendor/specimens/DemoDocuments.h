#pragma once

#include "platform/vendor/veriko/VerikoBackend.h"

#include <string>
#include <vector>

/// The demo holder's document as the identity framework's stand-in meets it: its zone, the chip
/// behind it and the identity the identity service keeps of its holder.
struct DemoDocument {
  std::vector<std::string> zone;
  ScriptedChip chip;
  VerikoIdentity identity;
};

/// A Vietnamese citizen card (a 90-character zone) or passport (88) of one made-up holder, with a
/// face photograph on the chip.
DemoDocument demoDocument(bool passport);
