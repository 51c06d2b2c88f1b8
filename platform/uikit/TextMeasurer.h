#pragma once

#include "platform/quartzcore/CGContext.h"
#include "platform/uikit/NSAttributedString.h"

#include <functional>
#include <memory>

/// How text is sized and drawn. The program uses Pango over the installed fonts, hinting off so
/// sizes do not depend on the screen; a test installs its own to fix a size.
class TextMeasurer {
 public:
  struct Request {
    const NSAttributedString* text = nullptr;
    /// Largest size the text may take; `CGFloatGreatestFiniteMagnitude` for no limit.
    CGSize limit{CGFloatGreatestFiniteMagnitude, CGFloatGreatestFiniteMagnitude};
    int numberOfLines = 0;  // 0: any
    NSLineBreakMode lineBreakMode = NSLineBreakMode::byWordWrapping;
  };
  virtual ~TextMeasurer() = default;
  /// The used size of the text laid out under `request`, not rounded.
  virtual CGSize measure(const Request& request) = 0;
  /// Draws the text into `rect` (top-aligned); the default records the run and draws with Pango.
  virtual void draw(CGContext& ctx, const Request& request, const CGRect& rect, NSTextAlignment alignment);

  /// The environment's measurer (Pango unless a test set another).
  static TextMeasurer& current();
  static void setCurrent(std::shared_ptr<TextMeasurer> measurer);
  static std::shared_ptr<TextMeasurer> makePango();
  /// Loads the system font's faces and their shaping on a thread of its own, once per process,
  /// so that the first text measured or drawn does not wait for them; Pango meanwhile waits for
  /// the warm-up.
  static void warmUp();
};

/// A measurer that answers a fixed function of the text, for tests.
class FixedTextMeasurer : public TextMeasurer {
 public:
  explicit FixedTextMeasurer(std::function<CGSize(const Request&)> size) : size_(std::move(size)) {}
  CGSize measure(const Request& request) override { return size_(request); }

 private:
  std::function<CGSize(const Request&)> size_;
};
