/*
 * Turns string sizing and drawing calls into requests for the environment's TextMeasurer. The
 * std::string forms wrap text and attributes in an NSAttributedString and go through the
 * attributed forms, so measuring and drawing each have one path to the measurer.
 */
#include "platform/uikit/NSStringDrawing.h"

#include "platform/uikit/TextMeasurer.h"
#include "platform/uikit/UIGraphics.h"

namespace {

NSAttributes withDefaults(NSAttributes a) {
  if (!a.count(NSAttributedStringKeys::font)) a[NSAttributedStringKeys::font] = UIFont::systemFont(12);
  return a;
}

}  // namespace

CGRect boundingRect(const NSAttributedString& text, CGSize size, unsigned options) {
  TextMeasurer::Request r;
  r.text = &text;
  bool lines = options & NSStringDrawingUsesLineFragmentOrigin;
  // Without the line-fragment flag `size` plays no part: the request is unbounded and asks for one
  // line, so passing {100, 50} does not narrow the result.
  r.limit = lines ? size : CGSize{CGFloatGreatestFiniteMagnitude, CGFloatGreatestFiniteMagnitude};
  r.numberOfLines = lines ? 0 : 1;
  CGSize s = TextMeasurer::current().measure(r);
  return {0, 0, s.width, s.height};
}

CGRect boundingRect(const std::string& text, CGSize size, unsigned options, const NSAttributes& attributes) {
  return boundingRect(NSAttributedString(text, withDefaults(attributes)), size, options);
}

CGSize sizeWithAttributes(const std::string& text, const NSAttributes& attributes) {
  return boundingRect(text, {CGFloatGreatestFiniteMagnitude, CGFloatGreatestFiniteMagnitude}, 0, attributes).size;
}

void draw(const NSAttributedString& text, const CGRect& rect) {
  auto ctx = UIGraphicsGetCurrentContext();
  if (!ctx) return;
  TextMeasurer::Request r;
  r.text = &text;
  r.limit = rect.size;
  NSTextAlignment a = NSTextAlignment::left;
  // attributes(0) needs a first character, so empty text keeps the left alignment.
  if (text.length() > 0)
    if (auto p = paragraphAttribute(text.attributes(0))) a = p->alignment;
  TextMeasurer::current().draw(*ctx, r, rect, a);
}

void draw(const std::string& text, const CGRect& rect, const NSAttributes& attributes) {
  draw(NSAttributedString(text, withDefaults(attributes)), rect);
}
