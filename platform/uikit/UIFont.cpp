#include "platform/uikit/UIFont.h"

#include "platform/foundation/Environment.h"
#include "platform/uikit/FontSetup.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

namespace {

struct FaceInfo {
  std::string family;
  UIFontWeight weight = UIFontWeight::regular;
};

UIFontWeight weightFromFontconfig(int w) {
  if (w <= FC_WEIGHT_EXTRALIGHT) return UIFontWeight::ultraLight;
  if (w <= FC_WEIGHT_LIGHT) return w < FC_WEIGHT_LIGHT ? UIFontWeight::thin : UIFontWeight::light;
  if (w <= FC_WEIGHT_REGULAR) return UIFontWeight::regular;
  if (w <= FC_WEIGHT_MEDIUM) return UIFontWeight::medium;
  if (w <= FC_WEIGHT_DEMIBOLD) return UIFontWeight::semibold;
  if (w <= FC_WEIGHT_BOLD) return UIFontWeight::bold;
  if (w <= FC_WEIGHT_EXTRABOLD) return UIFontWeight::heavy;
  return UIFontWeight::black;
}

// The machine's font folders read through their caches, without the desktop's rule files: reading
// those was most of the first measured text's cost (about 8 ms of each start). Our drawing sets
// its own hinting and antialiasing, so of the rules only the fallback matters: a character a face
// lacks comes from DejaVu Sans first, as the desktop's rules had it, then from any face.
constexpr const char* kFontSetup = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <match target="pattern">
    <edit name="family" mode="append_last"><string>DejaVu Sans</string></edit>
  </match>
</fontconfig>
)";

// Made current before anything asks fontconfig, so Pango's font map uses it too. When it cannot
// be set up, the desktop's configuration is what fontconfig loads.
void useOwnFontSetup() {
  FcConfig* config = FcConfigCreate();
  if (!config) return;
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontSetup), FcTrue) ||
      !FcConfigBuildFonts(config) || !FcConfigSetCurrent(config)) {
    FcConfigDestroy(config);
    return;
  }
  FcConfigDestroy(config);  // the current configuration holds its own reference
}

std::once_flag facesRead;
std::atomic<bool> facesReady{false};
std::map<std::string, FaceInfo> faces;

// What fontconfig has, read once per process: PostScript name -> family and weight.
void readSystemFaces(const std::filesystem::path& bundled) {
  std::call_once(facesRead, [&bundled] {
    useOwnFontSetup();
    // Fonts shipped in the bundle join the system's for this process.
    std::error_code ec;
    if (std::filesystem::is_directory(bundled, ec))
      FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(bundled.c_str()));
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* set = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FAMILY, FC_WEIGHT, FC_FILE, nullptr);
    FcFontSet* list = FcFontList(nullptr, pattern, set);
    for (int i = 0; list && i < list->nfont; ++i) {
      FcChar8* ps = nullptr;
      FcChar8* family = nullptr;
      int weight = FC_WEIGHT_REGULAR;
      if (FcPatternGetString(list->fonts[i], FC_POSTSCRIPT_NAME, 0, &ps) != FcResultMatch) continue;
      FcPatternGetString(list->fonts[i], FC_FAMILY, 0, &family);
      FcPatternGetInteger(list->fonts[i], FC_WEIGHT, 0, &weight);
      FaceInfo info{family ? reinterpret_cast<const char*>(family) : "", weightFromFontconfig(weight)};
      auto& face = faces[reinterpret_cast<const char*>(ps)];
      if (face.family.empty()) face = info;
      // A bundled font is also known by its file's name, which is how the application names it.
      FcChar8* file = nullptr;
      if (FcPatternGetString(list->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
        std::filesystem::path path(reinterpret_cast<const char*>(file));
        std::error_code same;
        if (std::filesystem::equivalent(path.parent_path(), bundled, same)) faces.emplace(path.stem().string(), info);
      }
    }
    if (list) FcFontSetDestroy(list);
    FcObjectSetDestroy(set);
    FcPatternDestroy(pattern);
    facesReady.store(true, std::memory_order_release);
  });
}

const std::map<std::string, FaceInfo>& systemFaces() {
  if (!facesReady.load(std::memory_order_acquire)) readSystemFaces(Environment::current().bundlePath() / "fonts");
  return faces;
}

struct FontState {
  std::set<std::string> removed;
  UIContentSizeCategory category = UIContentSizeCategory::large;
};

FontState& state() {
  return *Environment::current().shared<FontState>([] { return std::make_shared<FontState>(); });
}

const char* weightName(UIFontWeight w) {
  switch (w) {
    case UIFontWeight::ultraLight: return "Ultra-Light";
    case UIFontWeight::thin: return "Thin";
    case UIFontWeight::light: return "Light";
    case UIFontWeight::regular: return "Regular";
    case UIFontWeight::medium: return "Medium";
    case UIFontWeight::semibold: return "Semi-Bold";
    case UIFontWeight::bold: return "Bold";
    case UIFontWeight::heavy: return "Heavy";
    case UIFontWeight::black: return "Black";
  }
  return "Regular";
}

}  // namespace

void prepareProcessFonts() { systemFaces(); }

void prepareProcessFonts(const std::filesystem::path& bundledFonts) { readSystemFaces(bundledFonts); }

std::optional<UIFont> UIFont::named(const std::string& name, CGFloat size) {
  if (state().removed.count(name)) return std::nullopt;
  auto& faces = systemFaces();
  auto found = faces.find(name);
  if (found == faces.end()) return std::nullopt;
  return UIFont(name, found->second.family, size, found->second.weight, false);
}

UIFont UIFont::systemFont(CGFloat size, UIFontWeight weight) {
  static constexpr const char* suffixes[] = {"Ultralight", "Thin", "Light", "Regular", "Medium",
                                             "Semibold",   "Bold", "Heavy", "Black"};
  return UIFont(std::string(".SFUI-") + suffixes[static_cast<int>(weight)], "Roboto", size, weight, true);
}

UIFontWeight UIFont::faceWeight() const {
  if (!system_) return weight_;
  // The system font's family lacks some weights (Roboto has no semibold or heavy face): the next
  // heavier face draws them, else the heaviest there is.
  static const std::vector<UIFontWeight> installed = [] {
    std::set<UIFontWeight> weights;
    for (auto& [name, face] : systemFaces())
      if (face.family == "Roboto") weights.insert(face.weight);
    return std::vector<UIFontWeight>(weights.begin(), weights.end());
  }();
  if (installed.empty()) return weight_;
  for (UIFontWeight w : installed)
    if (w >= weight_) return w;
  return installed.back();
}

UIFont UIFont::preferredFont(UIFontTextStyle style) {
  CGFloat base = 17;
  switch (style) {
    case UIFontTextStyle::caption1: base = 12; break;
    case UIFontTextStyle::caption2: base = 11; break;
    case UIFontTextStyle::footnote: base = 13; break;
    case UIFontTextStyle::subheadline: base = 15; break;
    case UIFontTextStyle::callout: base = 16; break;
    case UIFontTextStyle::title1: base = 28; break;
    case UIFontTextStyle::title2: base = 22; break;
    case UIFontTextStyle::title3: base = 20; break;
    default: break;
  }
  UIFont f = systemFont(base, style == UIFontTextStyle::headline ? UIFontWeight::bold : UIFontWeight::regular);
  return UIFontMetrics(style).scaledFont(f);
}

std::vector<std::string> UIFont::installedFontNames() {
  std::vector<std::string> names;
  auto& removed = state().removed;
  for (auto& [name, face] : systemFaces())
    if (!removed.count(name)) names.push_back(name);
  return names;
}

void UIFont::setFontInstalled(const std::string& name, bool installed) {
  if (installed)
    state().removed.erase(name);
  else
    state().removed.insert(name);
}

UIFont UIFont::withSize(CGFloat size) const {
  UIFont f = *this;
  f.size_ = size;
  return f;
}

CGFloat UIFont::ascender() const { return size_ * 0.927734375; }  // Roboto's metrics per em
CGFloat UIFont::descender() const { return size_ * 0.244140625; }
CGFloat UIFont::lineHeight() const { return ascender() + descender(); }

std::string UIFont::pangoDescription() const {
  // Pango reads sizes in points at 96 dpi unless told otherwise; we give it absolute pixels.
  return family_ + " " + weightName(faceWeight());
}

UIFont UIFontMetrics::scaledFont(const UIFont& font) const { return font.withSize(scaledValue(font.pointSize())); }

CGFloat UIFontMetrics::scaledValue(CGFloat value) const {
  // The platform's sizes of each text style per category, extra small to extra extra extra large;
  // a value scales as its style's size does from the default (large).
  static constexpr double sizes[][7] = {
      {14, 15, 16, 17, 19, 21, 23},  // body
      {14, 15, 16, 17, 19, 21, 23},  // headline
      {12, 13, 14, 15, 17, 19, 21},  // subheadline
      {11, 11, 11, 12, 14, 16, 18},  // caption1
      {11, 11, 11, 11, 13, 15, 17},  // caption2
      {12, 12, 12, 13, 15, 17, 19},  // footnote
      {25, 26, 27, 28, 30, 32, 34},  // title1
      {19, 20, 21, 22, 24, 26, 28},  // title2
      {17, 18, 19, 20, 22, 24, 26},  // title3
      {13, 14, 15, 16, 18, 20, 22},  // callout
  };
  const auto& row = sizes[static_cast<int>(style_)];
  int category = std::clamp(static_cast<int>(state().category), 0, 6);
  return value * row[category] / row[static_cast<int>(UIContentSizeCategory::large)];
}

UIContentSizeCategory preferredContentSizeCategory() { return state().category; }
void setPreferredContentSizeCategory(UIContentSizeCategory category) { state().category = category; }

// Fontconfig (through Pango too) keeps its configuration and pattern caches for the life of the
// process and frees nothing at exit; the leak checker of sanitizer builds would report them in
// every program that measured text. Only that library's allocations are exempt.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
