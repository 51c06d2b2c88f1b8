/*
 * Picks the application's Roboto or system font and builds attributed strings from it, through one
 * const object that the whole process shares.
 */
#include "KORVANE_PELLIX/ui/styled/VEXAUIConfig.h"

#include "KORVANE_PELLIX/core/ProcessValue.h"

namespace {
// Never instantiated here: it serves only as a template argument, and the unnamed namespace keeps
// it distinct from any tag of the same name in another source file.
struct SharedConfigTag {};
}  // namespace

const VEXAUIConfig& VEXAUIConfig::shared() {
  return processValue<SharedConfigTag, VEXAUIConfig>([] { return VEXAUIConfig{}; });
}

UIFont VEXAUIConfig::font(bool isBold, CGFloat size) const {
  if (auto named = UIFont::named(isBold ? "Roboto-Medium" : "Roboto-Regular", size)) return *named;
  return UIFont::systemFont(size, UIFontWeight::medium);
}

NSAttributedString VEXAUIConfig::attributedText(const std::string& text, bool isBold, const UIColor& color,
                                                CGFloat size) const {
  return NSAttributedString(text, {{NSAttributedStringKeys::foregroundColor, color},
                                   {NSAttributedStringKeys::font, font(isBold, size)},
                                   {NSAttributedStringKeys::underlineStyle, NSUnderlineStyle::none},
                                   {NSAttributedStringKeys::backgroundColor, UIColor::clear()}});
}
