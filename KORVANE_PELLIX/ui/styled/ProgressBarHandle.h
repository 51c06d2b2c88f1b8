#pragma once

#include "platform/foundation/Timer.h"
#include "platform/uikit/UIProgressView.h"

#include <memory>

/// A bar that fills by itself from the right over `duration` seconds once it is loaded from an
/// interface file: a one-second timer adds 1/`duration` a tick, from 0 one second after loading,
/// and stops at the first tick after the counter passes 1. The timer holds the bar until then,
/// so a bar taken off the screen still runs to its end; nothing stops or restarts it.
class ProgressBarHandle : public UIProgressView {
 public:
  using UIProgressView::UIProgressView;
  void awakeFromNib() override;
  void startProgressTimer();
  /// The timer's action: the step runs on the main queue.
  void updateProgressView();
  void advanceProgress();

  /// The running timer; nothing before loading and after the end.
  std::shared_ptr<Timer> timer() const { return timer_.lock(); }
  double duration = 60;
  double startValue = 0;
  double progressIncrement = 0;
  double progressCounter = 0;

 private:
  // The run loop keeps the timer and the timer the bar; the bar only looks at it.
  std::weak_ptr<Timer> timer_;
};
