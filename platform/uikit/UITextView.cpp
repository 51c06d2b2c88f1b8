/*
 * Shows editable text through one multi-line label inside a scroll view. The setters store a value
 * and call refresh, which hands the state to the label and marks layout; layoutSubviews then
 * measures the label and sets the scrolling size. Typing, paste and backspace meet in replace,
 * which asks the delegate, edits the string and reports the result. The label is made during
 * initialisation, so code that can run earlier checks for it.
 */
#include "platform/uikit/UITextView.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/String.h"
#include "platform/uikit/NSCoder.h"
#include "platform/uikit/TextEditing.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIPasteboard.h"

#include <algorithm>
#include <cmath>

namespace {
struct TextViewRules {
  std::function<void(UITextView&, const UITouches&)> touchesBegan;
  static TextViewRules& current() {
    return *Environment::current().shared<TextViewRules>([] { return std::make_shared<TextViewRules>(); });
  }
};
}  // namespace

void UITextView::setTouchesBeganRule(std::function<void(UITextView&, const UITouches&)> rule) {
  // An empty function takes the rule away again, since touchesBegan tests it before calling.
  TextViewRules::current().touchesBegan = std::move(rule);
}

void UITextView::initWithFrame(CGRect frame) {
  UIScrollView::initWithFrame(frame);
  label_ = UIView::make<UILabel>();
  label_->setNumberOfLines(0);
  addSubview(label_);
  refresh();
}

bool UITextView::initWithCoder(NSCoder& coder) {
  if (!UIScrollView::initWithCoder(coder)) return false;
  coder.applyStandardAttributes(*this);
  // UIView::initWithCoder calls the virtual initWithFrame, which makes the label; a second one
  // would lie on top of the first.
  if (!label_) {
    label_ = UIView::make<UILabel>();
    label_->setNumberOfLines(0);
    addSubview(label_);
  }
  refresh();
  return true;
}

void UITextView::setText(std::optional<std::string> text) {
  text_ = text.value_or("");
  attributedText_.reset();
  // The caret goes to the end without telling the delegate: "abc" gives {3, 0}.
  selection_ = {utf16Count(text_), 0};
  refresh();
}

std::optional<NSAttributedString> UITextView::attributedText() const {
  if (attributedText_) return attributedText_;
  return NSAttributedString(text_);
}

void UITextView::setAttributedText(std::optional<NSAttributedString> text) {
  // The string is read before the next line moves the attributed text away.
  text_ = text ? text->string() : "";
  attributedText_ = std::move(text);
  selection_ = {utf16Count(text_), 0};
  refresh();
}

void UITextView::setFont(const UIFont& f) {
  if (f == font_) return;
  font_ = f;
  refresh();
}

void UITextView::setTextColor(std::optional<UIColor> c) {
  UIColor color = c.value_or(UIColor::black());
  if (color == textColor_) return;
  textColor_ = color;
  refresh();
}

void UITextView::setTextAlignment(NSTextAlignment a) {
  if (a == alignment_) return;
  alignment_ = a;
  refresh();
}

void UITextView::setTextContainerInset(UIEdgeInsets i) {
  if (i == inset_) return;
  inset_ = i;
  refresh();
}

void UITextView::setTextViewDelegate(std::weak_ptr<UITextViewDelegate> d) {
  delegate_ = d;
  setDelegate(std::weak_ptr<UIScrollViewDelegate>(d.lock()));
}

void UITextView::setSelectedRange(NSRange r) {
  // Clamped before the comparison, so a request that ends at the present selection tells nobody.
  r = clampedTextRange(text_, r);
  if (r == selection_) return;
  selection_ = r;
  if (auto d = textViewDelegate()) d->textViewDidChangeSelection(*this);
}

void UITextView::refresh() {
  if (!label_) return;
  // Attributed text brings its own looks, so font_ and textColor_ wait unused until plain text
  // returns. Alignment applies to both.
  if (attributedText_)
    label_->setAttributedText(*attributedText_);
  else {
    label_->setText(text_);
    label_->setTextColor(textColor_);
    label_->setFont(font_);
  }
  label_->setTextAlignment(alignment_);
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

CGSize UITextView::textSize(CGFloat width) const {
  // The height comes from wrapping inside the insets, the width from a second, unwrapped
  // measurement. At width 100 with insets 8, 0, 8, 0 the label wraps at 100 and the result is 16
  // taller than the label.
  CGSize fit = label_->sizeThatFits({std::max<CGFloat>(0, width - inset_.left - inset_.right), 1e6});
  // An empty text view keeps the line its caret stands on.
  if (text_.empty()) fit.height = std::ceil(font_.lineHeight());
  CGFloat natural = label_->sizeThatFits({0, 0}).width;
  return {natural + inset_.left + inset_.right, fit.height + inset_.top + inset_.bottom};
}

CGSize UITextView::intrinsicContentSize() const {
  if (isScrollEnabled() || !label_) return {UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric};
  // Before the first layout the width is 0, which would wrap to nothing, so the text is measured
  // unwrapped.
  return textSize(bounds().size.width > 0 ? bounds().size.width : CGFloatGreatestFiniteMagnitude);
}

std::optional<CGSize> UITextView::intrinsicContentSizeAtWidth(CGFloat width) const {
  if (isScrollEnabled() || !label_) return std::nullopt;
  return textSize(width);
}

CGSize UITextView::contentSize() const {
  if (!label_) return UIScrollView::contentSize();
  CGFloat w = std::max<CGFloat>(0, bounds().size.width - inset_.left - inset_.right);
  return {bounds().size.width, label_->sizeThatFits({w, 1e6}).height + inset_.top + inset_.bottom};
}

void UITextView::layoutSubviews() {
  UIScrollView::layoutSubviews();
  if (!label_) return;
  CGFloat w = std::max<CGFloat>(0, bounds().size.width - inset_.left - inset_.right);
  CGSize fit = label_->sizeThatFits({w, 1e6});
  label_->setFrame({inset_.left, inset_.top, w, fit.height});
  setContentSize({bounds().size.width, fit.height + inset_.top + inset_.bottom});
}

bool UITextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  auto keep = selfView();
  if (auto d = textViewDelegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
  // The previous input resigns inside this call and may refuse, so the delegate hears of the
  // beginning only afterwards. The view is held in keep because a callback may drop its last
  // owner.
  if (!UIScrollView::becomeFirstResponder()) return false;
  if (auto d = textViewDelegate()) d->textViewDidBeginEditing(*this);
  UIKeyboard::shared().show();
  return true;
}

bool UITextView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = selfView();
  if (auto d = textViewDelegate(); d && !d->textViewShouldEndEditing(*this)) return false;
  UIScrollView::resignFirstResponder();
  if (auto d = textViewDelegate()) d->textViewDidEndEditing(*this);
  UIKeyboard::shared().hide();
  return true;
}

bool UITextView::replace(NSRange range, const std::string& replacement) {
  if (!editable_) return false;
  // Clamped first, so the delegate is asked about the range that will really be replaced. Text and
  // selection are both new before it is told of the change, and the edit leaves plain text behind.
  range = clampedTextRange(text_, range);
  auto keep = selfView();
  if (auto d = textViewDelegate(); d && !d->textViewShouldChangeText(*this, range, replacement)) return false;
  selection_ = replaceTextRange(text_, range, replacement);
  attributedText_.reset();
  refresh();
  if (auto d = textViewDelegate()) {
    d->textViewDidChangeSelection(*this);
    d->textViewDidChange(*this);
  }
  return true;
}

bool UITextView::insertText(const std::string& text) { return replace(selection_, text); }

void UITextView::deleteBackward() {
  // With nothing to delete there is no range, and the delegate is not asked.
  if (auto range = backwardDeletionRange(text_, selection_)) replace(*range, "");
}

void UITextView::paste() {
  if (auto s = UIPasteboard::general().string()) replace(selection_, *s);
}

void UITextView::touchesBegan(const UITouches& touches) {
  if (auto& rule = TextViewRules::current().touchesBegan) return rule(*this, touches);
  UIScrollView::touchesBegan(touches);
}

void UITextView::touchesEnded(const UITouches& touches) {
  // The tap that starts editing is used up here; later taps, and taps on text that cannot be
  // edited, go to the scroll view.
  if (editable_ && !isFirstResponder())
    becomeFirstResponder();
  else
    UIScrollView::touchesEnded(touches);
}
