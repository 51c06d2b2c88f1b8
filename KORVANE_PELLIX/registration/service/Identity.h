#pragma once

#include "KORVANE_PELLIX/core/Completion.h"

#include <memory>

/// Sets the eKYC framework's interface version for the chip road, whose first screen runs it
/// before it first calls the framework.
class Identity {
 public:
  static std::shared_ptr<Identity> shared();

  /// Asks the framework for interface version 2: true on the framework's queue once it speaks
  /// it. A refusal is logged ("error:" and the error, ERROR) and answers nothing.
  void setVersion(Completion<bool> completion);
};
