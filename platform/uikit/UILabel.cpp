/*
 * Measures a text through the text measurer and draws it into the current graphics context.
 * `text_` holds the string; `attributed_`, when set, takes precedence wherever the text is
 * measured or drawn. The setters here skip an equal value, then call `textChanged()` when the size
 * may differ or just ask for a redraw. The sizing methods and `drawText` share `textRect`, whose
 * cached results stay valid because `textChanged()` clears them. The second half reads and writes
 * the settings by key name through the same accessors and setters.
 */
#include "platform/uikit/UILabel.h"

#include "platform/uikit/TextMeasurer.h"
#include "platform/uikit/UIViewState.h"

#include <algorithm>
#include <cmath>
#include <sstream>

void UILabel::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  setUserInteractionEnabled(false);
  setContentMode(UIViewContentMode::redraw);
}

// For changes that can alter the measured size: the cached sizes go before layout is told to ask
// again, so it cannot get an old one back.
void UILabel::textChanged() {
  cache_.clear();
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void UILabel::setText(std::optional<std::string> text) {
  // An equal string still goes through when an attributed text is set, because assigning plain
  // text has to drop its attributes.
  if (text == text_ && !attributed_) return;
  text_ = std::move(text);
  attributed_.reset();
  textChanged();
}

std::optional<NSAttributedString> UILabel::attributedText() const {
  if (!text_) return std::nullopt;
  return effectiveText();
}

void UILabel::setAttributedText(std::optional<NSAttributedString> text) {
  // Both halves must match. With plain text "A" and no attributed text, assigning nothing equals
  // `attributed_`, yet `text_` still has to be cleared, so the call goes on.
  if (text == attributed_ && (text ? text_ == text->string() : !text_)) return;
  attributed_ = std::move(text);
  text_ = attributed_ ? std::optional(attributed_->string()) : std::nullopt;
  // An empty string has no character 0 to read attributes from, so the label keeps its font and
  // colour.
  if (attributed_ && attributed_->length() > 0) {
    // The first run's font and colour become the label's, as on the platform.
    auto first = attributed_->attributes(0);
    if (auto f = fontAttribute(first)) font_ = *f;
    if (auto c = colorAttribute(first, NSAttributedStringKeys::foregroundColor)) textColor_ = *c;
  }
  textChanged();
}

void UILabel::setFont(const UIFont& font) {
  if (font == font_) return;
  font_ = font;
  // The new font covers the full length, replacing fonts that single runs had.
  if (attributed_) attributed_->addAttribute(NSAttributedStringKeys::font, font, {0, attributed_->length()});
  textChanged();
}

void UILabel::setTextColor(std::optional<UIColor> color) {
  // No colour means the platform's label colour, so `textColor_` always holds a real one.
  UIColor c = color.value_or(UIColor::label());
  if (c == textColor_) return;
  textColor_ = c;
  if (attributed_) attributed_->addAttribute(NSAttributedStringKeys::foregroundColor, c, {0, attributed_->length()});
  // Colour does not affect measurement, so the cached sizes stay and a redraw is enough.
  setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment a) {
  if (a == alignment_) return;
  alignment_ = a;
  setNeedsDisplay();
}

void UILabel::setNumberOfLines(int n) {
  if (n == lines_) return;
  lines_ = n;
  textChanged();
}

void UILabel::setLineBreakMode(NSLineBreakMode m) {
  if (m == lineBreak_) return;
  lineBreak_ = m;
  textChanged();
}

void UILabel::setAdjustsFontSizeToFitWidth(bool a) {
  if (a == adjustsFontSize_) return;
  adjustsFontSize_ = a;
  // Shrinking happens in `drawText` alone; the intrinsic size stays that of the full font, so
  // layout need not run again.
  setNeedsDisplay();
}

void UILabel::setMinimumScaleFactor(CGFloat s) {
  if (s == minimumScale_) return;
  minimumScale_ = s;
  setNeedsDisplay();
}

void UILabel::setPreferredMaxLayoutWidth(CGFloat w) {
  if (w == preferredMaxWidth_) return;
  preferredMaxWidth_ = w;
  textChanged();
}

void UILabel::setShadowColor(std::optional<UIColor> c) {
  if (c == shadowColor_) return;
  shadowColor_ = std::move(c);
  setNeedsDisplay();
}

void UILabel::setShadowOffset(CGSize s) {
  if (s == shadowOffset_) return;
  shadowOffset_ = s;
  setNeedsDisplay();
}

void UILabel::setHighlightedTextColor(std::optional<UIColor> c) {
  if (c == highlightedColor_) return;
  highlightedColor_ = std::move(c);
  setNeedsDisplay();
}

void UILabel::setHighlighted(bool h) {
  if (h == highlighted_) return;
  highlighted_ = h;
  setNeedsDisplay();
}

void UILabel::setEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  setNeedsDisplay();
}

// An attributed text comes back as stored, without the label's alignment, highlight or disabled
// look. Those are applied just to plain text, where the highlighted colour is chosen first and
// then dimmed if the label is disabled.
NSAttributedString UILabel::effectiveText() const {
  if (attributed_) return *attributed_;
  NSParagraphStyle p;
  p.alignment = alignment_;
  p.lineBreakMode = lineBreak_;
  UIColor color = textColor_;
  if (highlighted_ && highlightedColor_) color = *highlightedColor_;
  // Halves whatever alpha the colour has: 1 becomes 0.5, and 0.8 becomes 0.4.
  if (!enabled_) color = color.withAlphaComponent(color.cgColor().alpha * 0.5);
  return NSAttributedString(text_.value_or(""), {{NSAttributedStringKeys::font, font_},
                                                 {NSAttributedStringKeys::foregroundColor, color},
                                                 {NSAttributedStringKeys::paragraphStyle, p}});
}

CGRect UILabel::textRect(const CGRect& bounds, int numberOfLines) const {
  // No text and "" both measure as zero size at the origin of `bounds`, without asking the
  // measurer.
  if (!text_ || text_->empty()) return {bounds.origin, {0, 0}};
  auto text = effectiveText();
  std::ostringstream key;
  // The key lists what the size depends on. The separator keeps neighbouring numbers apart: width
  // 1 with height 23 must not read like width 12 with height 3. For attributed text there is just
  // a flag, not the runs, so a change to the runs has to clear the cache through `textChanged()`.
  key << text.string() << '\x1f' << font_.fontName() << '\x1f' << font_.pointSize() << '\x1f' << bounds.size.width
      << '\x1f' << bounds.size.height << '\x1f' << numberOfLines << '\x1f' << int(lineBreak_) << '\x1f'
      << (attributed_ ? 1 : 0);
  CGSize size;
  auto hit = std::find_if(cache_.begin(), cache_.end(), [&](const Measured& m) { return m.key == key.str(); });
  if (hit != cache_.end()) {
    size = hit->size;
  } else {
    TextMeasurer::Request r;
    r.text = &text;
    r.limit = bounds.size;
    r.numberOfLines = numberOfLines;
    r.lineBreakMode = lineBreak_;
    size = TextMeasurer::current().measure(r);
    // Rounds up to whole points, 41.2 to 42, so that a view given this size does not cut off the
    // last fraction of the text.
    size = {std::ceil(size.width), std::ceil(size.height)};
    // Holds at most four sizes. The one added first is dropped; a hit does not move an entry back.
    if (cache_.size() >= 4) cache_.erase(cache_.begin());
    cache_.push_back(Measured{key.str(), size});
  }
  return {bounds.origin, size};
}

CGSize UILabel::intrinsicContentSize() const {
  // The width limit is chosen in order: the preferred width if set, then the current width for a
  // label that may wrap, else no limit. A one-line label without a preferred width thus reports
  // its full text width, whatever its frame.
  CGFloat width = CGFloatGreatestFiniteMagnitude;
  if (preferredMaxWidth_ > 0)
    width = preferredMaxWidth_;
  else if (lines_ != 1 && bounds().size.width > 0)
    width = bounds().size.width;
  return textRect({0, 0, width, CGFloatGreatestFiniteMagnitude}, lines_).size;
}

CGSize UILabel::sizeThatFits(CGSize size) const {
  // The height passed in is ignored, and a width of 0 or less counts as unlimited, so the result
  // can be larger than `size`.
  CGFloat width = lines_ == 1 || size.width <= 0 ? CGFloatGreatestFiniteMagnitude : size.width;
  return textRect({0, 0, width, CGFloatGreatestFiniteMagnitude}, lines_).size;
}

std::optional<CGSize> UILabel::intrinsicContentSizeAtWidth(CGFloat width) const {
  // A wrapping label without a preferred width is as wide as its text on one line would be and
  // as tall as the text wrapped at the width layout gives it.
  if (lines_ == 1 || preferredMaxWidth_ > 0) return std::nullopt;
  CGFloat natural = textRect({0, 0, CGFloatGreatestFiniteMagnitude, CGFloatGreatestFiniteMagnitude}, lines_).size.width;
  // Both measurements go through the cache. For a text 300 wide on one line and a layout width of
  // 120, the result is 300 wide and as tall as the text wrapped at 120.
  return CGSize{natural, textRect({0, 0, width, CGFloatGreatestFiniteMagnitude}, lines_).size.height};
}

void UILabel::draw(const CGRect& rect) { drawText(rect); }

void UILabel::drawText(const CGRect& rect) {
  // Recorded before the early return, so the rect is known even when there is no context or no
  // text to draw.
  lastDrawRect_ = rect;
  auto& st = UIViewState::current();
  if (st.contextStack.empty() || !text_ || text_->empty()) return;
  auto text = effectiveText();
  if (adjustsFontSize_ && lines_ == 1) {
    // One line that does not fit shrinks, down to the smallest size allowed; an attributed text
    // shrinks each run's font by the same factor.
    CGFloat natural = textRect({0, 0, CGFloatGreatestFiniteMagnitude, CGFloatGreatestFiniteMagnitude}, 1).size.width;
    if (natural > rect.size.width && natural > 0 && font_.pointSize() > 0) {
      // The floor is the larger of the scaled point size and `minimumFontSize_`. Take a 17 point
      // font, a text 200 wide and a rect 100 wide, which asks for a scale of 0.5. A minimum scale
      // of 0.75 gives a floor of 12.75 points, so the scale is 0.75; a minimum of 0.4 lets 0.5
      // stand. With both minimums at 0 the floor is the full size and nothing shrinks.
      CGFloat smallest =
          std::max(minimumScale_ > 0 ? font_.pointSize() * minimumScale_ : font_.pointSize(), minimumFontSize_);
      CGFloat scale = std::max(smallest / font_.pointSize(), std::min(1.0, rect.size.width / natural));
      for (const auto& run : text.runs()) {
        // A run without a font of its own is scaled from the label's font.
        UIFont runFont = fontAttribute(run.attributes).value_or(font_);
        text.addAttribute(NSAttributedStringKeys::font, runFont.withSize(runFont.pointSize() * scale), run.range);
      }
    }
  }
  CGRect used = textRect(rect, lines_);
  // Centres the text by its measured height: 20 in a rect 44 tall starts 12 down. A text taller
  // than the rect starts at its top instead of above it.
  CGFloat y = rect.origin.y + std::max(0.0, (rect.size.height - used.size.height) / 2);
  TextMeasurer::Request r;
  r.text = &text;
  r.limit = rect.size;
  r.numberOfLines = lines_;
  r.lineBreakMode = lineBreak_;
  // Natural alignment follows the reading direction, resolved here so that the measurer gets a
  // definite side.
  NSTextAlignment a = alignment_ == NSTextAlignment::natural
                          ? (effectiveUserInterfaceLayoutDirection() == UIUserInterfaceLayoutDirection::rightToLeft
                                 ? NSTextAlignment::right
                                 : NSTextAlignment::left)
                          : alignment_;
  // The box keeps the full width of the rect, since the alignment places the text across it; the
  // height stops at the rect's.
  CGRect box{rect.origin.x, y, rect.size.width, std::min(used.size.height, rect.size.height)};
  // With a zero offset the shadow would lie exactly behind the text, so it is not drawn.
  if (shadowColor_ && shadowColor_->cgColor().alpha > 0 && (shadowOffset_.width != 0 || shadowOffset_.height != 0)) {
    // Works on a copy, since one shadow colour replaces the colours of the runs. It is drawn first
    // so that the text lands on top.
    auto shadow = text;
    shadow.addAttribute(NSAttributedStringKeys::foregroundColor, *shadowColor_, {0, shadow.length()});
    TextMeasurer::Request sr = r;
    sr.text = &shadow;
    TextMeasurer::current().draw(*st.contextStack.back(), sr, box.offsetBy(shadowOffset_.width, shadowOffset_.height),
                                 a);
  }
  TextMeasurer::current().draw(*st.contextStack.back(), r, box, a);
}

// ---- Settings by key ----

namespace {

// The pointer form of `any_cast` gives null on a mismatch instead of throwing. The stored type
// must match exactly: an `int` does not pass as a `CGFloat`, nor a string literal as a
// `std::string`.
template <class T>
const T* as(const std::any& v) {
  return std::any_cast<T>(&v);
}

// A colour given bare or optional; nothing when the value is neither.
std::optional<std::optional<UIColor>> colorValue(const std::any& v) {
  // The outer optional tells whether the value was a colour at all, the inner one whether a colour
  // is set. An empty inner value is a valid request to clear.
  if (auto c = as<UIColor>(v)) return std::optional<UIColor>(*c);
  if (auto c = as<std::optional<UIColor>>(v)) return *c;
  return std::nullopt;
}

}  // namespace

const std::vector<std::string>& UILabel::displaySettingKeys() {
  static const std::vector<std::string> keys = {
      "baselineAdjustment",        "enabled",       "highlighted",   "highlightedTextColor",
      "minimumFontSize",           "shadowOffset",  "textAlignment", "userInteractionEnabled",
      "adjustsFontSizeToFitWidth", "lineBreakMode", "numberOfLines", "contentMode"};
  return keys;
}

// Text, font, text colour, background and shadow colour are not among the keys, so `to` keeps its
// own. The copy relies on `valueForKey` returning the very types that `setValueForKey` accepts.
void UILabel::copyDisplaySettings(const UILabel& from, UILabel& to) {
  for (auto& key : displaySettingKeys()) to.setValueForKey(key, from.valueForKey(key));
}

// The `std::any` holds a copy, so a value read here does not follow later changes to the label.
std::any UILabel::valueForKey(const std::string& key) const {
  if (key == "text") return text();
  if (key == "font") return font();
  if (key == "textColor") return textColor();
  if (key == "backgroundColor") return backgroundColor();
  if (key == "shadowColor") return shadowColor();
  if (key == "baselineAdjustment") return baselineAdjustment();
  if (key == "enabled") return isEnabled();
  if (key == "highlighted") return isHighlighted();
  if (key == "highlightedTextColor") return highlightedTextColor();
  if (key == "minimumFontSize") return minimumFontSize();
  if (key == "shadowOffset") return shadowOffset();
  if (key == "textAlignment") return textAlignment();
  if (key == "userInteractionEnabled") return isUserInteractionEnabled();
  if (key == "adjustsFontSizeToFitWidth") return adjustsFontSizeToFitWidth();
  if (key == "lineBreakMode") return lineBreakMode();
  if (key == "numberOfLines") return numberOfLines();
  if (key == "contentMode") return contentMode();
  return {};
}

bool UILabel::setValueForKey(const std::string& key, const std::any& value) {
  if (key == "text") {
    // The optional form is tried first because `valueForKey` returns it; an empty one clears the
    // text.
    if (auto t = as<std::optional<std::string>>(value)) return setText(*t), true;
    if (auto t = as<std::string>(value)) return setText(*t), true;
    return false;
  }
  if (key == "font") {
    if (auto f = as<UIFont>(value)) return setFont(*f), true;
    return false;
  }
  if (key == "textColor" || key == "backgroundColor" || key == "shadowColor" || key == "highlightedTextColor") {
    auto c = colorValue(value);
    if (!c) return false;
    // An absent colour passes through to the setter, so for "textColor" it restores the platform's
    // label colour.
    if (key == "textColor")
      setTextColor(*c);
    else if (key == "backgroundColor")
      setBackgroundColor(*c);
    else if (key == "shadowColor")
      setShadowColor(*c);
    else
      setHighlightedTextColor(*c);
    return true;
  }
  if (key == "baselineAdjustment") {
    if (auto b = as<UIBaselineAdjustment>(value)) return setBaselineAdjustment(*b), true;
    return false;
  }
  if (key == "enabled" || key == "highlighted" || key == "userInteractionEnabled" ||
      key == "adjustsFontSizeToFitWidth") {
    auto b = as<bool>(value);
    if (!b) return false;
    if (key == "enabled")
      setEnabled(*b);
    else if (key == "highlighted")
      setHighlighted(*b);
    else if (key == "userInteractionEnabled")
      setUserInteractionEnabled(*b);
    else
      setAdjustsFontSizeToFitWidth(*b);
    return true;
  }
  if (key == "minimumFontSize") {
    if (auto f = as<CGFloat>(value)) return setMinimumFontSize(*f), true;
    return false;
  }
  if (key == "shadowOffset") {
    if (auto o = as<CGSize>(value)) return setShadowOffset(*o), true;
    return false;
  }
  if (key == "textAlignment") {
    if (auto a = as<NSTextAlignment>(value)) return setTextAlignment(*a), true;
    return false;
  }
  if (key == "lineBreakMode") {
    if (auto m = as<NSLineBreakMode>(value)) return setLineBreakMode(*m), true;
    return false;
  }
  if (key == "numberOfLines") {
    // Needs an exact `int`; a `long` or a `double` is refused with false.
    if (auto n = as<int>(value)) return setNumberOfLines(*n), true;
    return false;
  }
  if (key == "contentMode") {
    if (auto m = as<UIViewContentMode>(value)) return setContentMode(*m), true;
    return false;
  }
  return false;
}
