#pragma once

#include "platform/quartzcore/CAMediaTimingFunction.h"

#include <functional>
#include <memory>
#include <optional>

/// Groups the animations added between `begin` and `commit`: their default duration and timing,
/// and one completion that runs on main once every one of them has stopped (at once, on the next
/// turn, when there were none). Nested transactions each keep their own settings.
class CATransaction {
 public:
  struct Record {
    std::optional<double> animationDuration;
    std::shared_ptr<CAMediaTimingFunction> timingFunction;
    bool disableActions = false;
    std::function<void()> completion;
    int pending = 0;
    bool committed = false;
    /// Called by a layer when an animation of this transaction stops.
    void animationStopped();
    void finishIfDone();
  };

  static void begin();
  static void commit();
  /// Nothing to flush: the model is the only tree.
  static void flush() {}

  static double animationDuration();
  static void setAnimationDuration(double seconds);
  static std::shared_ptr<CAMediaTimingFunction> animationTimingFunction();
  static void setAnimationTimingFunction(std::shared_ptr<CAMediaTimingFunction> f);
  static bool disableActions();
  static void setDisableActions(bool disable);
  static void setCompletionBlock(std::function<void()> block);

  /// The innermost open transaction, or nothing.
  static std::shared_ptr<Record> current();
  /// The duration an animation without one takes now: the innermost set one, else 0.25 s.
  static double effectiveDuration();
};
