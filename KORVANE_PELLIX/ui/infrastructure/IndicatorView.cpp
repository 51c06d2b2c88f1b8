#include "KORVANE_PELLIX/ui/infrastructure/IndicatorView.h"

#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"

void IndicatorView::initWithFrame(CGRect /*frame*/) {
  const CGRect screen = UIScreen::main().bounds();
  UIView::initWithFrame(screen);
  const CGPoint center{screen.origin.x + screen.size.width / 2, screen.origin.y + screen.size.height / 2};
  imgLoading = UIView::make<UIImageView>(CGRect{center.x - 20, center.y - 20, 40, 40});
  imgLoading->setImage(editionImage("SpinIndicator"));
  imgLoading->setBackgroundColor(UIColor::clear());
  addSubview(imgLoading);
  setTag(kSpinnerOverlayTag);
  setBackgroundColor(UIColor::black().withAlphaComponent(0.3));
}

bool IndicatorView::initWithCoder(NSCoder& /*coder*/) { return false; }

void IndicatorView::willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) {
  UIView::willMoveToSuperview(newSuperview);
  // Only a move into a superview starts the handle: a removal at the time-out would otherwise
  // restart it for a tick, rewrite the stored budget and refuse the next spinner.
  if (newSuperview && imgLoading) SpinnerHandle::shared()->startAnimating(*imgLoading);
}

void IndicatorView::willRemoveSubview(const std::shared_ptr<UIView>& subview) {
  UIView::willRemoveSubview(subview);
  SpinnerHandle::shared()->stop(/*removeOverlay=*/false);
}
