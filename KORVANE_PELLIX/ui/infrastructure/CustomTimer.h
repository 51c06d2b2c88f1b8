#pragma once

#include "KORVANE_PELLIX/ui/infrastructure/OTPSentToast.h"
#include "KORVANE_PELLIX/ui/infrastructure/UIReloadButton.h"
#include "KORVANE_PELLIX/ui/styled/CircularProgressView.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/ScopedTimer.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UILabel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

/// "DELAY_TIME": the wait before a new code may be requested (the kind the screens start).
inline constexpr const char* kDelayTime = "DELAY_TIME";
/// "EXPIRES_TIME": the time before a code expires.
inline constexpr const char* kExpiresTime = "EXPIRES_TIME";

/// The user-defaults key of a countdown's deadline: the context's raw value, the user name ("" for
/// none), "-" and the kind ("5-DELAY_TIME").
std::string countdownKey(int context, const std::string& username, const std::string& kind);
/// Whole seconds from now until `deadline`, cut towards zero (negative once it has passed).
int64_t secondsUntil(Date deadline);

/// "placeholder.otp.code.expire1", " <n − 1> " and "placeholder.otp.code.expire2" in
/// `enableTextColor`, the number larger ("Roboto-Regular" 16 between 14).
NSAttributedString expiryCountdownText(int64_t n);

/// One running resend countdown, made by `OTPHandler`. Its deadline lives in user defaults, so it
/// outlasts the screen and the process; the object lives through its one-second timer, which
/// holds it and, through it, the button it drives, never the screen. Deadlines are the true
/// current date plus the countdown, so a change of time zone moves none. Main thread.
class CustomTimer : public std::enable_shared_from_this<CustomTimer> {
 public:
  using Update = std::function<void(int64_t)>;
  /// Made with the main thread's views; `update` runs at every tick with `count`.
  static std::shared_ptr<CustomTimer> make(Update update);
  explicit CustomTimer(Update update) : update(std::move(update)) {}
  virtual ~CustomTimer() = default;
  CustomTimer(const CustomTimer&) = delete;
  CustomTimer& operator=(const CustomTimer&) = delete;

  std::string username;
  ScopedTimer timer;
  /// Seconds of a new countdown.
  int64_t count = 60;
  Update update;
  std::shared_ptr<UIReloadButton> handlerButton = UIView::make<UIReloadButton>();
  /// The text and ring of an expiry countdown; nothing places them on a screen.
  std::shared_ptr<UILabel> labelAnimation = UIView::make<UILabel>();
  std::shared_ptr<CircularProgressView> progressBar = UIView::make<CircularProgressView>();
  int setupNum = 0;
  int checkWithNum = 0;
  std::string session;
  std::string otpTimeType;

  /// Keeps a stored deadline that is still ahead (no message), else starts a new countdown (with
  /// `toast`); ticking starts once a 0.2 s clearing animation has finished.
  void resumeOrStart(std::optional<OTPSentToast> toast);
  /// Stores now + `count` as the deadline, puts a delay countdown's button in its resend state and
  /// shows `toast` on the screen on top.
  virtual void startNewCountdown(std::optional<OTPSentToast> toast);
  /// Clears the ring and the expiry text and stops the timer.
  virtual void clearProgress();
  /// The button back in its resend state, the timer stopped and the deadline (with and without
  /// the user name) removed.
  virtual void finishCountdown();
  /// One second: the seconds left minus one shown, and the countdown finished once at most one
  /// second is left or the deadline has been removed.
  virtual void tick();
  /// The timer's action.
  void timerUpdate(Timer&) { tick(); }

  std::string key() const { return countdownKey(setupNum, username, otpTimeType); }

 private:
  void beginTicking(bool finished);
};
