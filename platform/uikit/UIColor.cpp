/*
 * Turns colour assets into colours and picks between a colour's light and dark variants. A lookup
 * by name goes first to a catalogue shared through the current Environment; on a miss the asset is
 * read, parsed and checked, and the outcome is stored even when it is nothing. The other methods
 * return changed copies or read components, leaving the colour itself as it was.
 */
#include "platform/uikit/UIColor.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"

#include <algorithm>
#include <map>

namespace {

std::optional<CGColor> componentsFrom(const JSON& j) {
  if (!j.is_object()) return std::nullopt;
  auto get = [&](const char* key, double fallback) -> std::optional<double> {
    if (!j.contains(key)) return fallback;
    if (!j[key].is_number()) return std::nullopt;
    return std::clamp(j[key].get<double>(), 0.0, 1.0);
  };
  // A missing channel keeps the unclamped -1, which marks it as absent, since a value that is
  // present is clamped to 0 or more. So "red": 1.5 becomes 1, no "red" rejects the colour, and no
  // "alpha" means opaque.
  auto r = get("red", -1), g = get("green", -1), b = get("blue", -1), a = get("alpha", 1);
  if (!r || !g || !b || !a || *r < 0 || *g < 0 || *b < 0) return std::nullopt;
  return CGColor{*r, *g, *b, *a};
}

// Read once per environment and name; a missing or malformed asset stays nothing.
struct ColorCatalogue {
  std::map<std::string, std::optional<UIColor>> colors;
};

}  // namespace

UIColor UIColor::dynamic(const CGColor& light, const CGColor& dark) {
  UIColor c = fromCGColor(light);
  c.dark_ = dark;
  return c;
}

std::optional<UIColor> UIColor::named(const std::string& name) {
  auto cat = Environment::current().shared<ColorCatalogue>([] { return std::make_shared<ColorCatalogue>(); });
  auto found = cat->colors.find(name);
  if (found != cat->colors.end()) return found->second;
  std::optional<UIColor> color;
  if (auto data = Bundle::main().assetData(AssetKind::color, name)) {
    // With exceptions off, malformed text parses to a discarded value, which is no object, so
    // componentsFrom rejects it.
    auto json = JSON::parse(data->begin(), data->end(), nullptr, /*allow_exceptions=*/false);
    if (auto light = componentsFrom(json)) {
      // A "dark" object of the same shape is the variant for the dark style.
      auto dark = json.is_object() && json.contains("dark") ? componentsFrom(json["dark"]) : std::nullopt;
      color = dark ? dynamic(*light, *dark) : fromCGColor(*light);
    }
  }
  cat->colors[name] = color;
  return color;
}

UIColor UIColor::withAlphaComponent(CGFloat alpha) const {
  UIColor c = *this;
  c.light_.alpha = alpha;
  if (c.dark_) c.dark_->alpha = alpha;
  return c;
}

UIColor UIColor::resolvedColor(const UITraitCollection& traits) const {
  // The result carries no dark variant, so resolving it again with other traits changes nothing.
  if (dark_ && traits.userInterfaceStyle == UIUserInterfaceStyle::dark) return fromCGColor(*dark_);
  return fromCGColor(light_);
}

bool UIColor::getRed(CGFloat* r, CGFloat* g, CGFloat* b, CGFloat* a) const {
  if (r) *r = light_.red;
  if (g) *g = light_.green;
  if (b) *b = light_.blue;
  if (a) *a = light_.alpha;
  return true;
}
