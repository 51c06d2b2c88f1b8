/*
 * Looks up named colour assets and derives the alpha bands from them, keeping each result through
 * processValue under its own tag. Required colours pass through requiredColor, which fills a gap
 * with a fallback, so the band functions built on those accessors have a colour to work with
 * either way. vcCodeBgColor asks UIColor directly and passes an absence on without logging it.
 */
#include "KORVANE_PELLIX/core/AppColors.h"

#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/ProcessValue.h"

#include <string>

namespace {

// Several accessors keep the same value type, so the tag is what tells their values apart; a new
// colour or band needs a tag of its own.
struct EnableTextTag {};
struct BackgroundTag {};
struct DisableTextTag {};
struct HighlightTag {};
struct NavBarTag {};
struct VcCodeBgTag {};
struct EnabledBandTag {};
struct DisabledBandTag {};
struct EnableGradientTag {};
struct DisableGradientTag {};

UIColor requiredColor(const std::string& name, UIColor fallback) {
  if (auto color = UIColor::named(name)) return *color;
  log("KORVANE_PELLIX/AppColors-missing colour asset " + name, LogLevel::error);
  return fallback;
}

// Gives one copy of the colour per entry of alphas, in the same order. Each alpha replaces the
// colour's own and does not multiply it, so an alpha of 1 gives an opaque colour even from a
// translucent asset.
std::vector<CGColor> band(const UIColor& color, std::initializer_list<CGFloat> alphas) {
  std::vector<CGColor> colors;
  for (CGFloat alpha : alphas) colors.push_back(color.cgColor().copyWithAlpha(alpha));
  return colors;
}

}  // namespace

const UIColor& enableTextColor() {
  return processValue<EnableTextTag, UIColor>([] { return requiredColor("vexa-enable-textColor", UIColor::black()); });
}
const UIColor& mainBackgroundColor() {
  return processValue<BackgroundTag, UIColor>([] { return requiredColor("vexa-backgroundColor", UIColor::white()); });
}
const UIColor& disableTextColor() {
  return processValue<DisableTextTag, UIColor>([] { return requiredColor("vexa-disable-textColor", UIColor::gray()); });
}
const UIColor& highlightColor() {
  return processValue<HighlightTag, UIColor>([] { return requiredColor("vexa-highlightColor", UIColor::lightGray()); });
}
const UIColor& navBarColor() {
  return processValue<NavBarTag, UIColor>([] { return requiredColor("vexa-navBarColor", UIColor::white()); });
}
const std::optional<UIColor>& vcCodeBgColor() {
  return processValue<VcCodeBgTag, std::optional<UIColor>>([] { return UIColor::named("vexa-vcCodeBgColor"); });
}

// The initialiser calls mainBackgroundColor(), so one processValue call runs inside another, under
// a different tag. If the asset is missing, the band is made from the white fallback.
const std::vector<CGColor>& enabledBandColors() {
  return processValue<EnabledBandTag, std::vector<CGColor>>([] {
    return band(mainBackgroundColor(), {0.3, 0.4, 1, 0.4, 0.3});
  });
}
const std::vector<CGColor>& disabledBandColors() {
  return processValue<DisabledBandTag, std::vector<CGColor>>([] {
    return band(mainBackgroundColor(), {0.5, 0.5, 0.5, 0.5, 0.5});
  });
}
const std::vector<CGColor>& enableGradientColors() {
  return processValue<EnableGradientTag, std::vector<CGColor>>([] { return band(enableTextColor(), {1, 1, 1, 1, 1}); });
}
const std::vector<CGColor>& disableGradientColors() {
  return processValue<DisableGradientTag, std::vector<CGColor>>([] {
    return band(disableTextColor(), {0.5, 0.5, 0.5, 0.5, 0.5});
  });
}
