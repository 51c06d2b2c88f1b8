#pragma once

#include "platform/quartzcore/CGColor.h"

#include <vector>

class UIView;

/// The band stops the buttons and rows use; each class names its own.
inline const std::vector<float> kBandStops30{0, 0.3f, 0.5f, 0.7f, 1};
inline const std::vector<float> kBandStops35{0, 0.35f, 0.5f, 0.65f, 1};
inline const std::vector<float> kBandStops40{0, 0.4f, 0.5f, 0.6f, 1};

/// Paints `view`'s own gradient layer (a view whose layer class is CAGradientLayer) left to right
/// with `colors` at `stops` (the stops the layer has when empty). Nothing for a view with a plain
/// layer.
void applyBrandBand(UIView& view, const std::vector<CGColor>& colors, const std::vector<float>& stops);
/// At the stops 0, 0.3, 0.5, 0.7 and 1: the brand band of the action buttons, with
/// `enabledBandColors()` or `disabledBandColors()`.
void applyBrandBand(UIView& view, const std::vector<CGColor>& colors);
/// The enabled or the disabled band by `enabled`.
void applyBrandBand(UIView& view, bool enabled);
