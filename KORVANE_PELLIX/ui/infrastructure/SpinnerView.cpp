/*
 * Builds an image spinner on a separate animation layer and supplies the endless turn it uses. The
 * shared spinner is made on first use: initWithFrame fills the layer, adds the turn and then
 * freezes it, leaving the view hidden. stopSpinnerView puts that same shared view back to rest and
 * gives a screen its touches back. The getter and setter of the loading controller work on one
 * slot kept in the current Environment.
 */
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerView.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIViewController.h"

namespace {

// Holds the controller weakly, so remembering it does not keep a closed screen alive;
// loadingController gives null once it is released.
struct LoadingControllerSlot {
  std::weak_ptr<UIViewController> controller;
};

LoadingControllerSlot& loadingSlot() {
  return *Environment::current().shared<LoadingControllerSlot>(
      [] { return std::make_shared<LoadingControllerSlot>(); });
}

}  // namespace

std::shared_ptr<CABasicAnimation> endlessTurnAnimation() {
  auto turn = CABasicAnimation::make("transform.rotation.z");
  turn->setFromValue(0.0);
  turn->setToValue(6.28);
  turn->setDuration(1);
  // Core Animation otherwise drops an animation when it ends, and also when the application goes
  // to the background.
  turn->setRemovedOnCompletion(false);
  turn->setRepeatCount(CAHugeRepeatCount);
  turn->setFillMode(CAMediaTimingFillMode::forwards);
  return turn;
}

void addSpinnerRotation(CALayer& layer) { layer.addAnimation(endlessTurnAnimation(), std::string("rotate")); }

std::shared_ptr<SpinnerView> SpinnerView::makeWithImage(std::shared_ptr<UIImage> image) {
  return UIView::make<SpinnerView>(CGRect{}, std::move(image));
}

std::shared_ptr<SpinnerView> SpinnerView::shared() {
  return Environment::current().shared<SpinnerView>([] {
    auto image = editionImage("SpinIndicator");
    if (!image) log("KORVANE_PELLIX/SpinnerView-shared: missing image SpinIndicator", LogLevel::error);
    return makeWithImage(std::move(image));
  });
}

void SpinnerView::initWithFrame(CGRect /*frame*/) {
  UIView::initWithFrame({0, 0, 40, 40});
  setTintColor(enableTextColor());
  const auto& spinning = animationLayer();
  spinning->setFrame({0, 0, 40, 40});
  // With no image the layer just stays empty; the turn and the pause below are set up all the
  // same.
  if (image_) spinning->setContents(image_->cgImage());
  spinning->setMasksToBounds(true);
  layer()->addSublayer(spinning);
  addSpinnerRotation(*spinning);
  pauseAnimation();
  isAnimating = false;
  setHidden(true);
}

bool SpinnerView::initWithCoder(NSCoder& /*coder*/) {
  log("init(coder:) has not been implemented", LogLevel::error);
  return false;
}

const std::shared_ptr<CALayer>& SpinnerView::animationLayer() {
  if (!animationLayer_) animationLayer_ = CALayer::make();
  return animationLayer_;
}

void SpinnerView::pauseAnimation() {
  const auto& spinning = animationLayer();
  // Read before the speed is set to 0, since the conversion depends on the speed. With the result
  // as time offset, the layer holds its present angle instead of jumping to the start. Pausing
  // again changes nothing: at speed 0 the conversion gives back the stored offset.
  double now = spinning->convertTime(CACurrentMediaTime(), nullptr);
  spinning->setSpeed(0);
  spinning->setTimeOffset(now);
}

std::shared_ptr<UIViewController> loadingController() { return loadingSlot().controller.lock(); }

void setLoadingController(const std::shared_ptr<UIViewController>& controller) {
  loadingSlot().controller = controller;
}

void stopSpinnerView(UIViewController& controller) {
  onMain(weakSelf(&controller), [](UIViewController& screen) {
    auto spinner = SpinnerView::shared();
    if (spinner->hidesWhenStopped) spinner->setHidden(true);
    spinner->pauseAnimation();
    spinner->isAnimating = false;
    // Done whether or not the spinner was running, so a screen that had its touches turned off
    // gets them back in either case.
    screen.view()->setUserInteractionEnabled(true);
  })();
}
