#include "platform/uikit/UIColor.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/JSON.h"

#include <fstream>
#include <map>
#include <sstream>

namespace {

std::optional<CGColor> parseHex(const std::string& text) {
  std::string hex = text;
  if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
  if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
  for (char c : hex)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  auto byte = [&](size_t i) { return std::stoi(hex.substr(i, 2), nullptr, 16) / 255.0; };
  return CGColor{byte(0), byte(2), byte(4), hex.size() == 8 ? byte(6) : 1.0};
}

// Read once per environment: name -> light and optional dark.
struct ColorCatalogue {
  std::map<std::string, UIColor> colors;
};

std::shared_ptr<ColorCatalogue> loadCatalogue() {
  auto cat = std::make_shared<ColorCatalogue>();
  std::ifstream in(Environment::current().bundlePath() / "Assets" / "Colors.json");
  if (!in) return cat;
  std::stringstream text;
  text << in.rdbuf();
  auto json = JSON::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return cat;
  for (auto& [name, entry] : json.items()) {
    if (!entry.is_object() || !entry.contains("light") || !entry["light"].is_string()) continue;
    auto light = parseHex(entry["light"].get<std::string>());
    if (!light) continue;
    std::optional<CGColor> dark;
    if (entry.contains("dark") && entry["dark"].is_string()) dark = parseHex(entry["dark"].get<std::string>());
    cat->colors[name] = dark ? UIColor::dynamic(*light, *dark) : UIColor::fromCGColor(*light);
  }
  return cat;
}

}  // namespace

UIColor UIColor::dynamic(const CGColor& light, const CGColor& dark) {
  UIColor c = fromCGColor(light);
  c.dark_ = dark;
  return c;
}

std::optional<UIColor> UIColor::named(const std::string& name) {
  auto cat = Environment::current().shared<ColorCatalogue>(loadCatalogue);
  auto found = cat->colors.find(name);
  if (found == cat->colors.end()) return std::nullopt;
  return found->second;
}

UIColor UIColor::withAlphaComponent(CGFloat alpha) const {
  UIColor c = *this;
  c.light_.alpha = alpha;
  if (c.dark_) c.dark_->alpha = alpha;
  return c;
}

UIColor UIColor::resolvedColor(const UITraitCollection& traits) const {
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
