#pragma once

#include "platform/uikit/UIView.h"

#include <memory>

class CABasicAnimation;
class UIImage;
class UIViewController;

/// A full turn about z ("transform.rotation.z", 0 to 6.28) a second, repeated for ever and kept
/// at its end: the turn of the image spinner and of the gradient ring.
std::shared_ptr<CABasicAnimation> endlessTurnAnimation();
/// Adds `endlessTurnAnimation()` to `layer` under "rotate".
void addSpinnerRotation(CALayer& layer);

/// A 40-point image spinner. Nothing in the application starts it: it is built paused (its
/// animation layer at speed 0, frozen at the time it was made) and hidden, and stays so.
/// Made only by `makeWithImage` (any frame given to `UIView::make` is ignored); an interface file
/// cannot make one ("init(coder:) has not been implemented").
class SpinnerView : public UIView {
 public:
  SpinnerView(UIFactoryKey key, std::shared_ptr<UIImage> image) : UIView(key), image_(std::move(image)) {}
  static std::shared_ptr<SpinnerView> makeWithImage(std::shared_ptr<UIImage> image);
  /// The process-wide spinner of the edition's "SpinIndicator" image, made on first use. Without
  /// the image it is built empty and the missing asset is logged.
  static std::shared_ptr<SpinnerView> shared();

  void initWithFrame(CGRect frame) override;
  bool initWithCoder(NSCoder& coder) override;

  /// Made on first use.
  const std::shared_ptr<CALayer>& animationLayer();
  /// Freezes the animation layer at the current time.
  void pauseAnimation();

  bool isAnimating = false;
  bool hidesWhenStopped = true;

 private:
  std::shared_ptr<UIImage> image_;
  std::shared_ptr<CALayer> animationLayer_;
};

/// The controller whose spinner the scene delegate stops on return to the foreground; nothing
/// sets it, so it stays nothing.
std::shared_ptr<UIViewController> loadingController();
void setLoadingController(const std::shared_ptr<UIViewController>& controller);

/// Queues the stop step on the main queue and returns at once, from any thread: the shared
/// spinner hidden (when it hides when stopped) and paused, and `controller`'s view taking touches
/// again. Nothing happens when the controller is gone by then.
void stopSpinnerView(UIViewController& controller);
