/*
 * A progress bar driven by a repeating timer: each tick queues advanceProgress on the main queue,
 * which shows the counter and then raises it.
 */
#include "KORVANE_PELLIX/ui/styled/ProgressBarHandle.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"

void ProgressBarHandle::awakeFromNib() {
  UIProgressView::awakeFromNib();
  startProgressTimer();
}

void ProgressBarHandle::startProgressTimer() {
  setTranslatesAutoresizingMaskIntoConstraints(false);
  setSemanticContentAttribute(UISemanticContentAttribute::forceRightToLeft);
  auto timer = Timer::scheduledTimer(1.0, std::static_pointer_cast<ProgressBarHandle>(selfView()),
                                     &ProgressBarHandle::updateProgressView, {}, /*repeats=*/true);
  timer_ = timer;
  // Added to the main loop again, as the bar always did; a scheduled timer is not added twice.
  RunLoop::main().add(timer, RunLoopMode::default_);
}

void ProgressBarHandle::updateProgressView() {
  DispatchQueue::main().async([weak = weakSelf(this)] {
    if (auto self = weak.lock()) self->advanceProgress();
  });
}

void ProgressBarHandle::advanceProgress() {
  // Read anew each tick, so a changed duration alters the next step; it must not be zero.
  progressIncrement = 1 / duration;
  // With a duration of 4 the ticks show 0, 0.25, 0.5, 0.75 and 1; the sixth finds 1.25 and ends
  // the timer.
  if (progressCounter > 1) {
    if (auto timer = timer_.lock()) timer->invalidate();
    timer_.reset();
  }
  setProgress(float(progressCounter));
  progressCounter += progressIncrement;
}
