/*
 * Shows and hides the application's loading overlay and times it out. showSpinner puts the overlay
 * on a screen and records that screen in the shared handle; startAnimating runs a one-second timer
 * whose ticks count timeInterval down and, once it is used up, have stop take the overlay off.
 * hideSpinner ends it early. The steps are tied together by isAnimating, which bars a second
 * start, and isFinish, which makes the next tick ask for a stop.
 */
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"

#include "KORVANE_PELLIX/core/CheckInternet.h"
#include "KORVANE_PELLIX/ui/infrastructure/IndicatorView.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIViewController.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr const char* kTimeoutKey = "SpinnerTimeoutCounter";
constexpr const char* kRotationKey = "SpinnerRotation";
constexpr double kBudget = 120;

void removeOverlay(UIViewController& screen) {
  // Takes only a view that is already loaded, so that clearing an overlay does not load a screen.
  auto view = screen.viewIfLoaded();
  if (!view) return;
  // viewWithTag also considers the view it is called on, so a root view that carries the tag
  // itself is not removed.
  if (auto overlay = view->viewWithTag(kSpinnerOverlayTag); overlay && overlay != view) overlay->removeFromSuperview();
}

}  // namespace

std::shared_ptr<SpinnerHandle> SpinnerHandle::shared() {
  return Environment::current().shared<SpinnerHandle>([] { return std::make_shared<SpinnerHandle>(); });
}

void SpinnerHandle::startAnimating(UIImageView& imageView) {
  myTimer.invalidate();
  if (isAnimating) return;
  // The time left is cut to whole seconds: a date 45.7 seconds ahead resumes the countdown at 45,
  // while 0.9 gives 0 and counts as spent.
  if (int64_t remaining = remainingTimeout(); remaining >= 1) {
    timeInterval = double(remaining);
  } else {
    // A fresh budget; the date stored is what the last countdown left (the whole budget at first).
    UserDefaults::standard().set(Date().addingTimeInterval(timeInterval), kTimeoutKey);
    timeInterval = kBudget;
  }
  myTimer.schedule(1.0, /*repeats=*/true, weakSelf(this), &SpinnerHandle::updateTime);
  isAnimating = true;
  addSpinnerRotation(imageView, 1.0);
}

void SpinnerHandle::stop(bool removeOverlayToo) {
  onMain(weakSelf(this), [removeOverlayToo](SpinnerHandle& self) {
    self.isAnimating = false;
    self.myTimer.invalidate();
    self.isFinish = true;
    if (!removeOverlayToo) return;
    if (auto screen = self.controller.lock()) removeOverlay(*screen);
  })();
}

int64_t SpinnerHandle::remainingTimeout() const {
  auto date = storedTimeoutDate();
  if (!date) return 0;
  return int64_t(std::trunc(date->timeIntervalSinceNow()));
}

std::optional<Date> SpinnerHandle::storedTimeoutDate() const { return UserDefaults::standard().date(kTimeoutKey); }

void SpinnerHandle::tick() {
  onMain(weakSelf(this), [](SpinnerHandle& self) {
    if (self.isFinish) self.stop(/*removeOverlay=*/false);
    // From 120, the first 120 ticks bring the count to 0; the 121st finds nothing left and asks
    // for the time-out.
    if (self.timeInterval > 0)
      self.timeInterval -= 1;
    else
      self.stop(/*removeOverlay=*/true);
  })();
}

void showSpinner(UIViewController& self) {
  onMain(weakSelf(&self), [](UIViewController& screen) {
    if (!CheckInternet::isConnected()) {
      hideSpinner(screen);
      showNoInternet(screen);
      return;
    }
    auto handle = SpinnerHandle::shared();
    if (handle->isAnimating) return;
    screen.view()->addSubview(UIView::make<IndicatorView>());
    handle->controller = weakSelf(&screen);
    handle->isFinish = false;
    // Set after the overlay is added, because startAnimating returns early while it is true; a
    // start made during addSubview still goes through.
    handle->isAnimating = true;
  })();
}

void hideSpinner(UIViewController& self) {
  onMain(weakSelf(&self), [](UIViewController& screen) {
    auto handle = SpinnerHandle::shared();
    handle->isFinish = true;
    // The overlay is left to the lines below, which clear it from this screen as well as from the
    // one the handle recorded.
    handle->stop(/*removeOverlay=*/false);
    removeOverlay(screen);
    // Hidden from another screen, the holder's overlay would stay and swallow every touch.
    if (auto holder = handle->controller.lock(); holder && holder.get() != &screen) removeOverlay(*holder);
  })();
}

void addSpinnerRotation(UIView& self, double duration) {
  // Adding under a key already in use would replace the running animation and make the turn jump
  // back to its start.
  if (self.layer()->animation(kRotationKey)) return;
  auto rotation = CABasicAnimation::make("transform.rotation");
  rotation->setFromValue(0.0);
  rotation->setToValue(double(float(2 * std::numbers::pi)));
  rotation->setDuration(duration);
  rotation->setRepeatCount(std::numeric_limits<float>::infinity());
  self.layer()->addAnimation(rotation, kRotationKey);
}
