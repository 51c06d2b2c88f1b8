#pragma once

#include <functional>
#include <memory>
#include <type_traits>

class Timer;
class UILabel;

/// The lock-out countdown of a PIN screen's result label: a repeating 1-second timer on the main
/// run loop that fires `updateTimer`. The timer holds the countdown, not the screen: closing the
/// screen does not stop it, so it still lifts the lock when the end comes, and it stops itself
/// once the lock has ended. It reaches the label only through the screen's weak pointer.
/// Main thread.
class PinLockoutCountdown : public std::enable_shared_from_this<PinLockoutCountdown> {
 public:
  /// Gives the screen's label while the screen lives, else nothing.
  using LabelSource = std::function<std::shared_ptr<UILabel>()>;

  /// Invalidates the countdown held in `myTimer` and puts a new, running one there, which shows
  /// its text on `label` of `screen` (a `std::shared_ptr<UILabel>` or `std::weak_ptr<UILabel>`
  /// member) and, when the lock has ended, calls `ended` on `screen` if it still lives.
  template <class Screen, class Label>
  static void start(std::shared_ptr<PinLockoutCountdown>& myTimer, std::weak_ptr<Screen> screen, Label Screen::*label,
                    void (Screen::*ended)() = nullptr) {
    LabelSource source = [screen, label]() -> std::shared_ptr<UILabel> {
      auto self = screen.lock();
      if (!self) return nullptr;
      if constexpr (requires { (self.get()->*label).lock(); })
        return (self.get()->*label).lock();
      else
        return self.get()->*label;
    };
    std::function<void()> onEnded;
    if (ended)
      onEnded = [screen, ended] {
        if (auto self = screen.lock()) (self.get()->*ended)();
      };
    start(myTimer, std::move(source), std::move(onEnded));
  }
  static void start(std::shared_ptr<PinLockoutCountdown>& myTimer, LabelSource label, std::function<void()> ended = {});

  explicit PinLockoutCountdown(LabelSource label, std::function<void()> ended = {});
  ~PinLockoutCountdown();
  PinLockoutCountdown(const PinLockoutCountdown&) = delete;
  PinLockoutCountdown& operator=(const PinLockoutCountdown&) = delete;

  /// One tick: the retry text for the seconds left minus one (so the label reads 0 in the last
  /// second), or, once the lock has ended, the empty label, the end of the countdown and its
  /// `ended` call. Without
  /// a readable end the label keeps its text and the countdown stops, as no tick could end it.
  void updateTimer();
  /// Stops the countdown for good; twice is harmless.
  void invalidate();
  bool isValid() const;

 private:
  LabelSource label_;
  std::function<void()> ended_;
  std::shared_ptr<Timer> timer_;
};
