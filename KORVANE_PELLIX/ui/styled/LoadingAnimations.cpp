/*
 * Draws looping indicators and result marks into a host view by passing the host's layer, its
 * current size and a fixed colour to the shared drawing functions. The builders keep no state, so
 * nothing here remembers or removes what was drawn. The two animation classes at the end only
 * refuse to be decoded from an archive.
 */
#include "KORVANE_PELLIX/ui/styled/LoadingAnimations.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/ui/infrastructure/LoadingDrawings.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIView.h"

namespace {

// Components run from 0 to 1, so a byte value is divided by 255: 66 becomes about 0.26.
const CGColor kPrimaryBlue{66 / 255.0, 193 / 255.0, 247 / 255.0, 1};
const CGColor kArcBlue{61 / 255.0, 172 / 255.0, 247 / 255.0, 1};
const CGColor kCrossRed{1, 0.14913142, 0, 1};
const CGColor kPlusBlue{0.46202266, 0.8382837, 1, 1};

// The frame is read once, at the call, so the host should have its final size before a builder
// runs; a later resize does not reach the drawing through here.
CGSize sizeOf(const UIView& host) { return host.frame().size; }
/// Marks wait for a host that has not faded in yet.
double markDelay(const UIView& host) { return host.alpha() == 0 ? 0.25 : 0; }

void refuseArchive() { log("init(coder:) has not been implemented", LogLevel::error); }

}  // namespace

void TarnwellProgress::addPulsingDots(UIView& host) { drawPulsingDots(*host.layer(), sizeOf(host), kPrimaryBlue); }
void TarnwellProgress::addScalingBars(UIView& host) { drawScalingBars(*host.layer(), sizeOf(host), kPrimaryBlue); }
void TarnwellProgress::addPulse(UIView& host) { drawPulse(*host.layer(), sizeOf(host), kPrimaryBlue); }
void TarnwellProgress::addRipple(UIView& host) { drawRipple(*host.layer(), sizeOf(host), kPrimaryBlue); }
void TarnwellProgress::addRingPulse(UIView& host) {
  drawRingPulse(*host.layer(), sizeOf(host), kPrimaryBlue, /*multiple=*/false);
}
void TarnwellProgress::addMultipleRingPulse(UIView& host) {
  drawRingPulse(*host.layer(), sizeOf(host), kPrimaryBlue, /*multiple=*/true);
}
void TarnwellProgress::addDotCircle(UIView& host) { drawDotCircle(*host.layer(), sizeOf(host), kPrimaryBlue); }
void TarnwellProgress::addBarSpinner(UIView& host) { drawBarSpinner(*host.layer(), sizeOf(host), kPrimaryBlue); }
void TarnwellProgress::addOrbitingDots(UIView& host) { drawOrbitingDots(*host.layer(), sizeOf(host), kPrimaryBlue); }
void TarnwellProgress::addArcSpinner(UIView& host) {
  drawArcSpinner(*host.layer(), sizeOf(host), kArcBlue, 10, CGLineCap::round);
}

void TarnwellProgress::addSuccessCheckmark(UIView& host) {
  drawStrokes(*host.layer(), {checkmarkPath(sizeOf(host).width)}, kPrimaryBlue, 0.5, markDelay(host));
}

void TarnwellProgress::addFailureCross(UIView& host) {
  drawStrokes(*host.layer(), crossPaths(sizeOf(host).width), kCrossRed, 0.15, markDelay(host));
  // The second counts from this call, not from the first stroke: a transparent host, whose marks
  // wait 0.25 s, shows them for at most 0.75 s. The weak capture lets the host be released
  // earlier, in which case nothing is hidden. A host that is used again has to be unhidden by its
  // owner.
  DispatchQueue::main().asyncAfter(1.0, [weak = host.weak_from_this()] {
    if (auto view = std::dynamic_pointer_cast<UIView>(weak.lock())) view->setHidden(true);
  });
}

void TarnwellProgress::addPlusMark(UIView& host) {
  drawStrokes(*host.layer(), plusPaths(sizeOf(host).width), kPlusBlue, 0.15, markDelay(host));
}

std::shared_ptr<RotationAnimation> RotationAnimation::makeWithCoder(NSCoder& /*coder*/) {
  // The null result is how the refusal reaches the caller, who has to check for it.
  refuseArchive();
  return nullptr;
}

std::shared_ptr<StrokeColorAnimation> StrokeColorAnimation::makeWithCoder(NSCoder& /*coder*/) {
  refuseArchive();
  return nullptr;
}
