#include "platform/uikit/NSCoder.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

std::optional<std::string> NSCoder::decodeString(const std::string& key) const {
  auto it = attributes_.find(key);
  if (it == attributes_.end()) return std::nullopt;
  return it->second;
}

std::optional<double> NSCoder::decodeDouble(const std::string& key) const {
  auto s = decodeString(key);
  if (!s || s->empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(s->c_str(), &end);
  if (end != s->c_str() + s->size()) return std::nullopt;
  return v;
}

std::optional<bool> NSCoder::decodeBool(const std::string& key) const {
  auto s = decodeString(key);
  if (!s) return std::nullopt;
  if (*s == "YES" || *s == "true" || *s == "1") return true;
  if (*s == "NO" || *s == "false" || *s == "0") return false;
  return std::nullopt;
}

std::optional<CGRect> NSCoder::decodeRect(const std::string& key) const {
  auto s = decodeString(key);
  if (!s) return std::nullopt;
  std::istringstream in(*s);
  double x, y, w, h;
  if (!(in >> x >> y >> w >> h)) return std::nullopt;
  return CGRect{x, y, w, h};
}

std::optional<UIColor> NSCoder::decodeColor(const std::string& key) const {
  auto s = decodeString(key);
  if (!s || s->empty()) return std::nullopt;
  if ((*s)[0] == '#' && (s->size() == 7 || s->size() == 9)) {
    unsigned v = 0;
    if (std::sscanf(s->c_str() + 1, "%x", &v) != 1) return std::nullopt;
    if (s->size() == 7) v = (v << 8) | 0xff;
    return UIColor(((v >> 24) & 0xff) / 255.0, ((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0,
                   (v & 0xff) / 255.0);
  }
  if (*s == "white") return UIColor::white();
  if (*s == "black") return UIColor::black();
  if (*s == "clear") return UIColor::clear();
  return UIColor::named(*s);
}

std::optional<UIFont> NSCoder::decodeFont(const std::string& key) const {
  auto s = decodeString(key);
  if (!s) return std::nullopt;
  auto space = s->rfind(' ');
  if (space == std::string::npos) return std::nullopt;
  std::string name = s->substr(0, space);
  char* end = nullptr;
  double size = std::strtod(s->c_str() + space + 1, &end);
  if (size <= 0) return std::nullopt;
  if (name == "system") return UIFont::systemFont(size);
  if (name == "boldSystem") return UIFont::boldSystemFont(size);
  return UIFont::named(name, size);
}

void NSCoder::applyStandardAttributes(UIView& view) {
  if (applied_) return;
  applied_ = true;
  if (auto f = decodeRect("frame")) view.setFrame(*f);
  if (auto t = decodeDouble("tag")) view.setTag(int(*t));
  if (auto id = decodeString("identifier")) view.setAccessibilityIdentifier(*id);
  if (auto l = decodeString("accessibilityLabel")) view.setAccessibilityLabel(*l);
  if (auto h = decodeBool("hidden")) view.setHidden(*h);
  if (auto a = decodeDouble("alpha")) view.setAlpha(*a);
  if (auto c = decodeColor("backgroundColor")) view.setBackgroundColor(*c);
  if (auto c = decodeColor("tintColor")) view.setTintColor(*c);
  if (auto u = decodeBool("userInteractionEnabled")) view.setUserInteractionEnabled(*u);
  if (auto c = decodeBool("clipsToBounds")) view.setClipsToBounds(*c);
  if (auto label = dynamic_cast<UILabel*>(&view)) {
    if (auto t = decodeString("text")) label->setText(*t);
    if (auto f = decodeFont("font")) label->setFont(*f);
    if (auto c = decodeColor("textColor")) label->setTextColor(*c);
    if (auto n = decodeDouble("numberOfLines")) label->setNumberOfLines(int(*n));
    if (auto a = decodeString("textAlignment")) {
      if (*a == "center")
        label->setTextAlignment(NSTextAlignment::center);
      else if (*a == "right")
        label->setTextAlignment(NSTextAlignment::right);
      else if (*a == "left")
        label->setTextAlignment(NSTextAlignment::left);
    }
  }
}
