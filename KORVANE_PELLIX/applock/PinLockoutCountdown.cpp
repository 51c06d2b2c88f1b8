/*
 * Asks the shared lock-out once a second how long the lock still lasts and writes the answer to a
 * label. The timer and the countdown hold each other, so the pair lives on without an owner until
 * invalidate breaks the ring, which the last tick does itself.
 */
#include "KORVANE_PELLIX/applock/PinLockoutCountdown.h"

#include "KORVANE_PELLIX/applock/PinLockout.h"
#include "platform/foundation/Timer.h"
#include "platform/uikit/UILabel.h"

void PinLockoutCountdown::start(std::shared_ptr<PinLockoutCountdown>& myTimer, LabelSource label,
                                std::function<void()> ended) {
  if (myTimer) myTimer->invalidate();
  auto countdown = std::make_shared<PinLockoutCountdown>(std::move(label), std::move(ended));
  // The timer keeps its target alive until it is invalidated.
  countdown->timer_ = Timer::scheduledTimer(1.0, countdown, &PinLockoutCountdown::updateTimer, {}, /*repeats=*/true);
  myTimer = std::move(countdown);
}

PinLockoutCountdown::PinLockoutCountdown(LabelSource label, std::function<void()> ended)
    : label_(std::move(label)), ended_(std::move(ended)) {}

PinLockoutCountdown::~PinLockoutCountdown() = default;

void PinLockoutCountdown::updateTimer() {
  auto keep = shared_from_this();  // invalidating lets the timer release its target, this one
  const auto step = PinLockout::shared()->countdownTick(PinLockout::clockNow());
  auto label = label_ ? label_() : nullptr;
  switch (step.kind) {
    case PinCountdownStep::Kind::remaining:
      // With 29 seconds left the label shows 28.
      if (label) label->setText(PinLockout::retryText(step.secondsLeft - 1));
      break;
    case PinCountdownStep::Kind::ended:
      invalidate();
      if (label) label->setText("");
      // Called last, with the timer stopped and the label emptied, so text that the callback
      // writes is not wiped by this tick.
      if (auto ended = std::move(ended_)) ended();
      break;
    case PinCountdownStep::Kind::noLockEnd: invalidate(); break;
  }
}

void PinLockoutCountdown::invalidate() {
  // The move leaves timer_ null, so a second call finds nothing to stop and isValid gives false.
  if (auto timer = std::move(timer_)) timer->invalidate();
}

bool PinLockoutCountdown::isValid() const { return timer_ && timer_->isValid(); }
