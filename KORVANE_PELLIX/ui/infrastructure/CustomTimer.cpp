/*
 * Runs a countdown against a deadline kept in user defaults, so the seconds left are worked out
 * afresh from the clock at a tick instead of being counted down. resumeOrStart keeps or replaces
 * the deadline, clears the button, and then lets beginTicking schedule the timer, whose ticks
 * repaint the ring and number until finishCountdown removes the deadline. setupNum, username and
 * otpTimeType form the key, so set them before resumeOrStart and leave them alone while it runs.
 * The object must be owned by a shared_ptr, since its methods call shared_from_this.
 */
#include "KORVANE_PELLIX/ui/infrastructure/CustomTimer.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/core/WindowHelpers.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIViewController.h"

#include <algorithm>
#include <cmath>

namespace {

/// The screen a new countdown's message goes on.
std::shared_ptr<UIViewController> toastScreen() {
  auto root = keyWindowRootViewController();
  if (!root) return nullptr;
  if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(root))
    return topmostViewController(navigation->visibleViewController());
  if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(root))
    return topmostViewController(tabs->selectedViewController());
  // For a root that is neither container, the search starts at what it presents, not at the root
  // itself.
  return topmostViewController(root->presentedViewController());
}

}  // namespace

// No separator stands between context and name: 5 and "anna" give "5anna-DELAY_TIME".
std::string countdownKey(int context, const std::string& username, const std::string& kind) {
  return std::to_string(context) + username + "-" + kind;
}

int64_t secondsUntil(Date deadline) {
  double seconds = std::trunc(deadline.timeIntervalSince(Date()));
  if (!std::isfinite(seconds)) return 0;
  // Casting a double outside the int64_t range is undefined, so far-off dates are cut to a range
  // that fits; 59.8 seconds simply becomes 59.
  return int64_t(std::clamp(seconds, -9.0e15, 9.0e15));
}

NSAttributedString expiryCountdownText(int64_t n) {
  const UIColor& color = enableTextColor();
  auto run = [&](const std::string& text, CGFloat size) {
    return NSAttributedString(text, {{NSAttributedStringKeys::font, appFont(AppFontKind::regular, size)},
                                     {NSAttributedStringKeys::foregroundColor, color}});
  };
  NSAttributedString text = run(localizedText("placeholder.otp.code.expire1"), 14);
  text.append(run(" " + std::to_string(n - 1) + " ", 16));
  text.append(run(localizedText("placeholder.otp.code.expire2"), 14));
  return text;
}

std::shared_ptr<CustomTimer> CustomTimer::make(Update update) {
  return std::make_shared<CustomTimer>(std::move(update));
}

void CustomTimer::resumeOrStart(std::optional<OTPSentToast> toast) {
  auto keep = shared_from_this();
  if (auto deadline = UserDefaults::standard().date(key())) {
    int64_t left = secondsUntil(*deadline);
    log("getDurationFromStore with time counter:" + std::to_string(left), LogLevel::info);
    // With 0.6 seconds left the truncated value is 0, so the old deadline counts as over and is
    // replaced.
    if (left < 1) startNewCountdown(toast);
  } else {
    startNewCountdown(toast);
  }
  UIView::animate(
      0.2, [this] { clearProgress(); }, [keep](bool finished) { keep->beginTicking(finished); });
}

void CustomTimer::startNewCountdown(std::optional<OTPSentToast> toast) {
  auto keep = shared_from_this();
  UserDefaults::standard().set(Date().addingTimeInterval(double(count)), key());
  if (otpTimeType == kDelayTime) {
    handlerButton->showResendState();
    labelAnimation->setText(std::string());
    handlerButton->clearRing();
    // A new delay also drops the expiry deadline stored for the same context and user.
    UserDefaults::standard().removeObject(countdownKey(setupNum, username, kExpiresTime));
  }
  if (!toast) return;
  if (auto screen = toastScreen()) makeToast(*screen->view(), toastText(*toast), HRToastConfig{});
}

void CustomTimer::beginTicking(bool finished) {
  if (!finished) return;
  timer = Timer::scheduledTimer(1.0, shared_from_this(), &CustomTimer::timerUpdate, {}, /*repeats=*/true);
  handlerButton->showCountdown();
  progressBar->createCircularPath();
  progressBar->setAlpha(1);
  labelAnimation->setAlpha(1);
}

void CustomTimer::clearProgress() {
  // Stopping the timer can release the last owner of this object, so a local reference keeps it
  // alive until the method returns.
  auto keep = shared_from_this();
  handlerButton->clearRing();
  labelAnimation->setText(std::string());
  timer.invalidate();
}

void CustomTimer::tick() {
  auto keep = shared_from_this();
  auto deadline = UserDefaults::standard().date(key());
  if (!deadline) return finishCountdown();
  // With a count of 60, the first tick comes about 1.2 seconds after the start (0.2 of clearing, 1
  // of timer), so 58 is left and a delay button shows 57.
  int64_t left = secondsUntil(*deadline);
  handlerButton->progressBar->progressAnimation(enableTextColor(), 1);
  if (otpTimeType == kDelayTime)
    handlerButton->numberDelay->setText(std::to_string(left - 1));
  else
    labelAnimation->setAttributedText(expiryCountdownText(left - 1));
  if (update) update(count);
  if (left <= 1) finishCountdown();
}

void CustomTimer::finishCountdown() {
  auto keep = shared_from_this();
  handlerButton->showResendState();
  labelAnimation->setText(std::string());
  handlerButton->clearRing();
  clearProgress();
  UserDefaults::standard().removeObject(countdownKey(setupNum, "", otpTimeType));
  UserDefaults::standard().removeObject(key());
}
