#pragma once

#include "platform/quartzcore/CGColor.h"

#include <vector>

class UIView;

/// Paints `view`'s own gradient layer (a view whose layer class is CAGradientLayer) left to right
/// with `colors` at the stops 0, 0.3, 0.5, 0.7 and 1: the brand band of the action buttons, with
/// `enabledBandColors()` or `disabledBandColors()`. Nothing for a view with a plain layer.
void applyBrandBand(UIView& view, const std::vector<CGColor>& colors);
/// The enabled or the disabled band by `enabled`.
void applyBrandBand(UIView& view, bool enabled);
