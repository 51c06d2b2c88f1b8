#pragma once

#include "platform/quartzcore/CGColor.h"
#include "platform/uikit/UIColor.h"

#include <optional>
#include <vector>

// The application's colours, each made once per process from its named colour asset and then
// shared: every reader gets the same object. A required asset that is missing is logged at
// ERROR once and stands in as black (texts) or white (backgrounds), never a crash.

/// "vexa-enable-textColor": text, tint, border and separator colour of enabled controls.
const UIColor& enableTextColor();
/// "vexa-backgroundColor": the brand colour. `brandBackgroundColor` is the same colour.
const UIColor& mainBackgroundColor();
inline const UIColor& brandBackgroundColor() { return mainBackgroundColor(); }
/// "vexa-disable-textColor".
const UIColor& disableTextColor();
/// "vexa-highlightColor": background of touched buttons and rows.
const UIColor& highlightColor();
/// "vexa-navBarColor": navigation and bottom bars.
const UIColor& navBarColor();
/// "vexa-vcCodeBgColor", optional: nothing when the asset is missing, and a view given nothing
/// keeps no background.
const std::optional<UIColor>& vcCodeBgColor();

/// The brand at alpha 0.3, 0.4, 1, 0.4, 0.3: the enabled brand band. `backgroundFadeColors` too.
const std::vector<CGColor>& enabledBandColors();
inline const std::vector<CGColor>& backgroundFadeColors() { return enabledBandColors(); }
/// The brand at alpha 0.5, five times: the disabled band. `backgroundFlatColors` too.
const std::vector<CGColor>& disabledBandColors();
inline const std::vector<CGColor>& backgroundFlatColors() { return disabledBandColors(); }
/// `enableTextColor` at alpha 1, five times.
const std::vector<CGColor>& enableGradientColors();
/// `disableTextColor` at alpha 0.5, five times.
const std::vector<CGColor>& disableGradientColors();
