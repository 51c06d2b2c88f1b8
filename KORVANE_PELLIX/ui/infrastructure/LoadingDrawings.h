#pragma once

#include "platform/quartzcore/CGColor.h"
#include "platform/quartzcore/CGGeometry.h"
#include "platform/quartzcore/CGPath.h"

#include <vector>

class CALayer;

// The waiting animations and stroke icons that the heads-up display and the loading catalogue
// both draw. Each builds shape layers into `host` for a box of `size` (read once: later size
// changes are not followed), in `color`, with its animations under the key "animation", not
// removed on completion, repeating for ever (the largest finite Float) unless said otherwise.
// Staggered layers get their begin times from the media time read when the drawing starts.

/// Three dots in a row shrinking and growing in turn.
void drawPulsingDots(CALayer& host, CGSize size, const CGColor& color);
/// Five vertical bars scaling in height in turn.
void drawScalingBars(CALayer& host, CGSize size, const CGColor& color);
/// One disc growing from nothing while fading out.
void drawPulse(CALayer& host, CGSize size, const CGColor& color);
/// Three such discs, staggered by 0.3 s.
void drawRipple(CALayer& host, CGSize size, const CGColor& color);
/// Rings spreading out and fading: one from a tenth of the size over 1 s, or `multiple` (three,
/// from nothing, over 1.25 s, staggered by 0.2 s).
void drawRingPulse(CALayer& host, CGSize size, const CGColor& color, bool multiple);
/// Eight dots on a circle pulsing in turn.
void drawDotCircle(CALayer& host, CGSize size, const CGColor& color);
/// Eight radial bars fading in turn.
void drawBarSpinner(CALayer& host, CGSize size, const CGColor& color);
/// Five dots chasing round a circle.
void drawOrbitingDots(CALayer& host, CGSize size, const CGColor& color);
/// A rotating arc that grows and shrinks, repeating for ever (positive infinity).
void drawArcSpinner(CALayer& host, CGSize size, const CGColor& color, CGFloat lineWidth, CGLineCap lineCap);

/// Strokes drawn one after another, 0.25 s apart, each over `duration`, the first after `delay`:
/// 9 points wide with round caps and joins, left drawn. The paths are in the host's coordinates.
void drawStrokes(CALayer& host, const std::vector<CGPath>& paths, const CGColor& color, double duration, double delay);

/// The icons' paths, in a square `width` wide.
CGPath checkmarkPath(CGFloat width);
std::vector<CGPath> crossPaths(CGFloat width);
std::vector<CGPath> plusPaths(CGFloat width);
