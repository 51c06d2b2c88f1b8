/*
 * Sizes and draws attributed text with Pango and cairo. Measuring and drawing both go through
 * makeLayout(), which turns a Request into a PangoLayout, so the two agree on fonts, wrapping and
 * truncation. The font map is shared by the whole process and guarded by pangoMutex(), while the
 * measurer in use is kept per Environment. warmUp() fills the font map on its own thread, and a
 * measure or draw that comes meanwhile waits on the same mutex.
 */
#include "platform/uikit/TextMeasurer.h"

#include "platform/foundation/Environment.h"
#include "platform/uikit/FontSetup.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Held by the Environment. The pointer starts empty and current() fills it on first use, so
// setCurrent() can swap the measurer without replacing the slot.
struct MeasurerSlot {
  std::shared_ptr<TextMeasurer> measurer;
};

// Pango's objects are not for two threads at once: every use of the process's font map holds this,
// the warm-up's too.
std::mutex& pangoMutex() {
  static std::mutex mutex;
  return mutex;
}

// Call it with pangoMutex() held, as the constructor, draw() and the warm-up do.
PangoFontMap* fontMap() {
  // One map for the process; Pango keeps it for the life of the program anyway. It reads the
  // fontconfig configuration current when it is made.
  static PangoFontMap* map = [] {
    prepareProcessFonts();
    return pango_cairo_font_map_new();
  }();
  return map;
}

void configure(PangoContext* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  // At 72 dots per inch a point equals one device unit, in line with the absolute sizes describe()
  // sets.
  pango_cairo_context_set_resolution(context, 72);
}

// The caller frees the description.
PangoFontDescription* describe(const UIFont& font) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, font.familyName().c_str());
  PangoWeight w = PANGO_WEIGHT_NORMAL;
  switch (font.faceWeight()) {
    case UIFontWeight::ultraLight: w = PANGO_WEIGHT_ULTRALIGHT; break;
    case UIFontWeight::thin: w = PANGO_WEIGHT_THIN; break;
    case UIFontWeight::light: w = PANGO_WEIGHT_LIGHT; break;
    case UIFontWeight::regular: w = PANGO_WEIGHT_NORMAL; break;
    case UIFontWeight::medium: w = PANGO_WEIGHT_MEDIUM; break;
    case UIFontWeight::semibold: w = PANGO_WEIGHT_SEMIBOLD; break;
    case UIFontWeight::bold: w = PANGO_WEIGHT_BOLD; break;
    case UIFontWeight::heavy: w = PANGO_WEIGHT_HEAVY; break;
    case UIFontWeight::black: w = PANGO_WEIGHT_ULTRAHEAVY; break;
  }
  pango_font_description_set_weight(d, w);
  // A zero or negative size becomes 0.01 and a huge one stops at 10000, which keeps the scaled
  // value positive and bounded. Pango counts in 1/1024 units, so 17 points become 17408.
  double size = std::clamp(font.pointSize(), 0.01, 10000.0);
  pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
  return d;
}

// Maps 0..1 to Pango's 16-bit range, 0.5 giving 32768. The clamp comes first because a value
// outside the range would wrap in the cast.
guint16 channel(double v) { return guint16(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

// Builds a layout for the request; the caller unrefs it.
PangoLayout* makeLayout(PangoContext* context, const TextMeasurer::Request& r, NSTextAlignment alignment) {
  PangoLayout* layout = pango_layout_new(context);
  const auto& text = r.text->string();
  pango_layout_set_text(layout, text.c_str(), int(text.size()));
  PangoAttrList* list = pango_attr_list_new();
  UIFont base = UIFont::systemFont(17);
  std::optional<NSParagraphStyle> paragraph;
  for (auto& run : r.text->runs()) {
    // Runs count UTF-16 units while Pango wants UTF-8 byte offsets: in "éa" the run {1, 1} covers
    // bytes 2 to 3, as "é" takes two bytes.
    guint b = guint(utf8Offset(text, run.range.location)),
          e = guint(utf8Offset(text, run.range.location + run.range.length));
    UIFont f = fontAttribute(run.attributes).value_or(base);
    PangoFontDescription* d = describe(f);
    PangoAttribute* fa = pango_attr_font_desc_new(d);
    // The attribute has its own copy of the description. The attribute itself is never freed here,
    // because the list takes ownership on insertion.
    pango_font_description_free(d);
    fa->start_index = b;
    fa->end_index = e;
    pango_attr_list_insert(list, fa);
    if (auto c = colorAttribute(run.attributes, NSAttributedStringKeys::foregroundColor)) {
      auto cg = c->cgColor();
      PangoAttribute* ca = pango_attr_foreground_new(channel(cg.red), channel(cg.green), channel(cg.blue));
      ca->start_index = b;
      ca->end_index = e;
      pango_attr_list_insert(list, ca);
      // The colour attribute carries no alpha: a translucent colour needs its own.
      PangoAttribute* aa = pango_attr_foreground_alpha_new(channel(cg.alpha));
      aa->start_index = b;
      aa->end_index = e;
      pango_attr_list_insert(list, aa);
    }
    if (auto style = underlineAttribute(run.attributes)) {
      if (*style != NSUnderlineStyle::none) {
        PangoAttribute* ua = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        ua->start_index = b;
        ua->end_index = e;
        pango_attr_list_insert(list, ua);
      }
    }
    // Pango's spacing, wrapping and alignment are set for the whole layout, so the first run that
    // has a paragraph style decides for all the text.
    if (!paragraph) paragraph = paragraphAttribute(run.attributes);
  }
  // Empty text has no characters for a font attribute to cover, so the layout itself is given the
  // base font.
  if (text.empty()) {
    PangoFontDescription* d = describe(base);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
  }
  pango_layout_set_attributes(layout, list);
  // The layout holds its own reference to the list.
  pango_attr_list_unref(list);

  // A paragraph style in the text wins over the request's line break mode, and further down over
  // the `alignment` argument too.
  NSLineBreakMode mode = paragraph ? paragraph->lineBreakMode : r.lineBreakMode;
  if (paragraph) pango_layout_set_spacing(layout, int(paragraph->lineSpacing * PANGO_SCALE));
  // An unlimited or non-positive width is left unset, which Pango takes as no wrapping. A limit of
  // 100 becomes 102400 units.
  if (r.limit.width < CGFloatGreatestFiniteMagnitude / 2 && r.limit.width > 0)
    pango_layout_set_width(layout, int(r.limit.width * PANGO_SCALE));
  pango_layout_set_wrap(layout, mode == NSLineBreakMode::byCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
  if (r.numberOfLines > 0) {
    if (mode == NSLineBreakMode::byTruncatingTail || mode == NSLineBreakMode::byTruncatingHead ||
        mode == NSLineBreakMode::byTruncatingMiddle || r.numberOfLines == 1) {
      pango_layout_set_ellipsize(layout, mode == NSLineBreakMode::byTruncatingHead     ? PANGO_ELLIPSIZE_START
                                         : mode == NSLineBreakMode::byTruncatingMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                         : mode == NSLineBreakMode::byClipping ||
                                                 mode == NSLineBreakMode::byWordWrapping ||
                                                 mode == NSLineBreakMode::byCharWrapping
                                             ? PANGO_ELLIPSIZE_NONE
                                             : PANGO_ELLIPSIZE_END);
    }
    // A negative height is a line count for each paragraph, and Pango heeds it only when it
    // ellipsizes. In a wrapping mode with a limit of 2 the layout still has all its lines, and
    // measure() does the counting.
    pango_layout_set_height(layout, -r.numberOfLines);
  }
  NSTextAlignment a = paragraph ? paragraph->alignment : alignment;
  pango_layout_set_alignment(layout, a == NSTextAlignment::center  ? PANGO_ALIGN_CENTER
                                     : a == NSTextAlignment::right ? PANGO_ALIGN_RIGHT
                                                                   : PANGO_ALIGN_LEFT);
  // Justified text is aligned left above and stretched here, so a line that is not stretched
  // starts at the left.
  pango_layout_set_justify(layout, a == NSTextAlignment::justified);
  return layout;
}

class PangoMeasurer : public TextMeasurer {
 public:
  PangoMeasurer() {
    std::lock_guard lock(pangoMutex());
    context_ = pango_font_map_create_context(fontMap());
    configure(context_);
  }
  ~PangoMeasurer() override {
    std::lock_guard lock(pangoMutex());
    g_object_unref(context_);
  }

  CGSize measure(const Request& r) override {
    // Empty text measures as zero in both directions, not as the height of an empty line.
    if (!r.text || r.text->string().empty()) return {0, 0};
    std::lock_guard lock(pangoMutex());
    PangoLayout* layout = makeLayout(context_, r, NSTextAlignment::left);
    // With a line limit but no width limit, Pango ellipsizes nothing; the first lines decide.
    int lines = pango_layout_get_line_count(layout);
    PangoRectangle logical;
    if (r.numberOfLines > 0 && lines > r.numberOfLines) {
      PangoLayoutIter* it = pango_layout_get_iter(layout);
      int height = 0, width = 0;
      for (int i = 0; i < r.numberOfLines; ++i) {
        PangoRectangle line;
        pango_layout_iter_get_line_extents(it, nullptr, &line);
        height = line.y + line.height;
        width = std::max(width, line.width);
        if (!pango_layout_iter_next_line(it)) break;
      }
      pango_layout_iter_free(it);
      logical = {0, 0, width, height};
    } else {
      pango_layout_get_extents(layout, nullptr, &logical);
    }
    g_object_unref(layout);
    CGSize s{double(logical.width) / PANGO_SCALE, double(logical.height) / PANGO_SCALE};
    // Text that overflows is reported at the limit: 90 points of lines under a height limit of 60
    // give 60.
    s.width = std::min(s.width, r.limit.width);
    s.height = std::min(s.height, r.limit.height);
    return s;
  }

 private:
  PangoContext* context_;
};

}  // namespace

void TextMeasurer::draw(CGContext& ctx, const Request& r, const CGRect& rect, NSTextAlignment alignment) {
  std::optional<CGColor> color;
  if (r.text && r.text->length() > 0)
    if (auto c = colorAttribute(r.text->attributes(0), NSAttributedStringKeys::foregroundColor)) color = c->cgColor();
  // Recorded before the check for a cairo context, so the text is noted even when nothing can be
  // painted. The colour recorded is that of the first character.
  ctx.recordText(r.text ? r.text->string() : std::string(), rect, color);
  auto* cr = static_cast<cairo_t*>(ctx.cairoContext());
  if (!cr || !r.text || r.text->string().empty()) return;
  std::lock_guard lock(pangoMutex());
  // Made afresh for each call because this is the base class's method: a measurer that overrides
  // only measure(), such as FixedTextMeasurer, has no Pango context to lend.
  PangoContext* context = pango_font_map_create_context(fontMap());
  configure(context);
  Request req = r;
  req.limit = rect.size;
  PangoLayout* layout = makeLayout(context, req, alignment);
  // makeLayout() leaves a zero width unset, which would lay the text out unwrapped, so the width
  // is set again here. The lower bound of 0 matters because Pango reads -1 as no width.
  pango_layout_set_width(layout, int(std::max(rect.size.width, 0.0) * PANGO_SCALE));
  cairo_save(cr);
  // This is the colour for runs without a foreground attribute of their own; the layout's colour
  // attributes override it.
  if (color)
    cairo_set_source_rgba(cr, color->red, color->green, color->blue, color->alpha);
  else
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  // Text that runs past the rectangle is cut off. The save and restore around this keep the clip
  // and the source colour from leaking into later drawing.
  cairo_clip(cr);
  cairo_move_to(cr, rect.origin.x, rect.origin.y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
  g_object_unref(context);
}

namespace {

// Joined when the program ends, so that no warm-up runs while the process takes itself apart.
struct WarmUp {
  std::once_flag once;
  std::thread thread;
  ~WarmUp() {
    if (thread.joinable()) thread.join();
  }
};

WarmUp& warmUpState() {
  pangoMutex();  // made first, so that it outlives the warm-up's end
  static WarmUp state;
  return state;
}

}  // namespace

void TextMeasurer::warmUp() {
  auto& state = warmUpState();
  std::call_once(state.once, [&state] {
    // Everything that asks the Environment is read here: the thread may outlive it.
    auto bundled = Environment::current().bundlePath() / "fonts";
    std::vector<UIFont> fonts{UIFont::systemFont(17), UIFont::systemFont(17, UIFontWeight::medium)};
    state.thread = std::thread([bundled = std::move(bundled), fonts = std::move(fonts)] {
      // Has to come before fontMap(), whose first call makes the map from the fontconfig
      // configuration of that moment.
      prepareProcessFonts(bundled);
      std::lock_guard lock(pangoMutex());
      PangoContext* context = pango_font_map_create_context(fontMap());
      configure(context);
      // Latin with Vietnamese marks, stacked ones too, so that their shaping is ready as well.
      static constexpr const char* kSample = "Aa Ăă Ââ Đđ Êê Ếế Ệệ Ôô Ơơ Ưư Ýý 0123456789";
      for (const auto& font : fonts) {
        PangoFontDescription* face = describe(font);
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_font_description(layout, face);
        pango_layout_set_text(layout, kSample, -1);
        // Pango lays text out lazily; asking for the line count forces the shaping, and without it
        // the loop would load little.
        pango_layout_get_line_count(layout);
        g_object_unref(layout);
        pango_font_description_free(face);
      }
      g_object_unref(context);
    });
  });
}

// Do not keep the reference across setCurrent(), which drops the slot's hold on the old measurer.
TextMeasurer& TextMeasurer::current() {
  auto slot = Environment::current().shared<MeasurerSlot>([] { return std::make_shared<MeasurerSlot>(); });
  if (!slot->measurer) slot->measurer = makePango();
  return *slot->measurer;
}

// Setting null makes the next current() create a Pango measurer again.
void TextMeasurer::setCurrent(std::shared_ptr<TextMeasurer> measurer) {
  Environment::current().shared<MeasurerSlot>([] { return std::make_shared<MeasurerSlot>(); })->measurer =
      std::move(measurer);
}

std::shared_ptr<TextMeasurer> TextMeasurer::makePango() { return std::make_shared<PangoMeasurer>(); }
