/*
 * Implements an editable one-line text field that keeps its text as UTF-8 and its selection in
 * UTF-16 units, and draws through an inner label and a caret view. Setters that affect the shown
 * text store their value and call refresh, which fills the label and requests layout;
 * layoutSubviews then places the side views, the label and the caret. Typing, pasting and deleting
 * all pass through replace, where the delegate can refuse a change before anything is altered.
 * Gaining and losing focus ask the delegate first, then switch the editing state, and then notify.
 */
#include "platform/uikit/UITextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/String.h"
#include "platform/uikit/NSCoder.h"
#include "platform/uikit/TextEditing.h"
#include "platform/uikit/TextMeasurer.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIPasteboard.h"

#include <algorithm>

namespace {
// Each bullet is one UTF-16 unit but three bytes of UTF-8, so three dots take nine bytes.
// placeCaret relies on this when it turns a selection offset into a byte offset.
std::string dots(size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += "\u2022";
  return out;
}
}  // namespace

void UITextField::initWithFrame(CGRect frame) {
  UIControl::initWithFrame(frame);
  makeSubviews();
  refresh();
}

void UITextField::makeSubviews() {
  // Both initialisers call this; the check keeps a second call from adding another label and
  // caret.
  if (label_) return;
  label_ = UIView::make<UILabel>();
  addSubview(label_);
  caret_ = UIView::make();
  // The caret lies above the label, and a touch on it should reach the field.
  caret_->setUserInteractionEnabled(false);
  caret_->setHidden(true);
  addSubview(caret_);
}

void UITextField::setBorderStyle(UITextBorderStyle b) {
  if (b == border_) return;
  border_ = b;
  auto l = layer();
  switch (b) {
    case UITextBorderStyle::roundedRect:
      l->setCornerRadius(5);
      l->setBorderWidth(1);
      l->setBorderColor(CGColor{0.8, 0.8, 0.8, 1});
      // A background that was already chosen is kept; white is only filled in where there is none.
      if (!backgroundColor()) setBackgroundColor(UIColor::white());
      break;
    case UITextBorderStyle::line:
    case UITextBorderStyle::bezel:
      l->setCornerRadius(0);
      l->setBorderWidth(1);
      l->setBorderColor(b == UITextBorderStyle::line ? CGColor{0, 0, 0, 1} : CGColor{0.5, 0.5, 0.5, 1});
      break;
    case UITextBorderStyle::none:
      l->setCornerRadius(0);
      l->setBorderWidth(0);
      break;
  }
  // The rounded style insets the text, so the label's frame depends on the border.
  setNeedsLayout();
}

bool UITextField::initWithCoder(NSCoder& coder) {
  if (!UIControl::initWithCoder(coder)) return false;
  makeSubviews();
  selection_ = {utf16Count(text_), 0};
  refresh();
  return true;
}

void UITextField::setText(std::optional<std::string> text) {
  text_ = text.value_or("");
  // The styled string has to go, or refresh would go on showing it in place of the new text.
  attributedText_.reset();
  // The caret moves to the end, counted in UTF-16 units: after setting "👍" it is at 2. The
  // delegate and the action targets are not told, since they hear of changes made through replace.
  selection_ = {utf16Count(text_), 0};
  refresh();
}

std::optional<NSAttributedString> UITextField::attributedText() const {
  if (attributedText_) return attributedText_;
  return NSAttributedString(text_);
}

void UITextField::setAttributedText(std::optional<NSAttributedString> text) {
  // The plain string is copied out before the next line moves `text` away.
  text_ = text ? text->string() : "";
  attributedText_ = std::move(text);
  selection_ = {utf16Count(text_), 0};
  refresh();
}

// Equal values change nothing, so a field styled at every layout pass settles.
void UITextField::setPlaceholder(std::optional<std::string> p) {
  // An equal string still has work to do while a styled placeholder is set, because the styling
  // must be dropped.
  if (p == placeholder_ && !attributedPlaceholder_) return;
  placeholder_ = std::move(p);
  attributedPlaceholder_.reset();
  refresh();
}

void UITextField::setAttributedPlaceholder(std::optional<NSAttributedString> p) {
  if (p == attributedPlaceholder_) return;
  placeholder_ = p ? std::optional<std::string>(p->string()) : std::nullopt;
  attributedPlaceholder_ = std::move(p);
  refresh();
}

void UITextField::setFont(const UIFont& f) {
  if (f == font_) return;
  font_ = f;
  refresh();
}

void UITextField::setTextColor(std::optional<UIColor> c) {
  // No colour means black, so passing none to a field that is already black changes nothing.
  if (c.value_or(UIColor::black()) == textColor_) return;
  textColor_ = c.value_or(UIColor::black());
  refresh();
}

void UITextField::setTextAlignment(NSTextAlignment a) {
  if (a == alignment_) return;
  alignment_ = a;
  refresh();
}

void UITextField::setSecureTextEntry(bool s) {
  if (s == secure_) return;
  secure_ = s;
  refresh();
}

void UITextField::setLeftView(std::shared_ptr<UIView> v) {
  // The old view leaves before the new one is added, so setting the same view again removes it and
  // puts it back.
  if (leftView_) leftView_->removeFromSuperview();
  leftView_ = std::move(v);
  if (leftView_) addSubview(leftView_);
  setNeedsLayout();
}

void UITextField::setRightView(std::shared_ptr<UIView> v) {
  if (rightView_) rightView_->removeFromSuperview();
  rightView_ = std::move(v);
  if (rightView_) addSubview(rightView_);
  setNeedsLayout();
}

void UITextField::setLeftViewMode(UITextFieldViewMode m) {
  leftMode_ = m;
  setNeedsLayout();
}

void UITextField::setRightViewMode(UITextFieldViewMode m) {
  rightMode_ = m;
  setNeedsLayout();
}

void UITextField::refresh() {
  // Setters may run before the subviews exist; the stored values are shown by the refresh that
  // follows makeSubviews.
  if (!label_) return;
  bool showPlaceholder = text_.empty();
  if (showPlaceholder) {
    if (attributedPlaceholder_)
      label_->setAttributedText(*attributedPlaceholder_);
    else {
      label_->setText(placeholder_);
      label_->setTextColor(UIColor(0.24, 0.24, 0.26, 0.3));
    }
  } else if (attributedText_ && !secure_) {
    label_->setAttributedText(*attributedText_);
  } else {
    // One dot per UTF-16 unit keeps the shown length equal to the units the selection counts in,
    // so "👍" shows as two dots.
    label_->setText(secure_ ? dots(utf16Count(text_)) : text_);
    label_->setTextColor(textColor_);
  }
  label_->setFont(font_);
  label_->setTextAlignment(alignment_);
  label_->setAdjustsFontSizeToFitWidth(adjustsFont_);
  // Text and placeholder alike shrink to the width, as the phone's fields do, never below the
  // smallest size; the label reads that size relative to the field's font.
  constexpr CGFloat kSmallestFieldFont = 7;
  const CGFloat smallest = minimumFontSize_ > 0 ? minimumFontSize_ : kSmallestFieldFont;
  // The scale is the smallest size divided by the font size: 7 over a 14 point font gives 0.5. A
  // smallest size above the font size is capped at 1, so text is never enlarged, and a zero point
  // size is kept out of the division.
  label_->setMinimumScaleFactor(adjustsFont_ && font_.pointSize() > 0 ? std::min(1.0, smallest / font_.pointSize())
                                                                      : 0);
  setNeedsLayout();
  invalidateIntrinsicContentSize();
}

bool UITextField::becomeFirstResponder() {
  // A field that already has focus returns early, so the delegate and actions are not called
  // twice.
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder()) return false;
  // Holds the field alive to the end of the method, since a delegate or action may drop the last
  // other reference to it.
  auto keep = selfView();
  if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
  if (!UIControl::becomeFirstResponder()) return false;
  // The editing state and the selection are set before anyone is notified, so the delegate and the
  // action targets see a field that is already editing. The layout requested at the end brings in
  // the caret and side views that depend on editing.
  editing_ = true;
  selection_ = {utf16Count(text_), 0};
  if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
  sendActions(UIControlEventEditingDidBegin);
  UIKeyboard::shared().show(keyboardType_);
  setNeedsLayout();
  return true;
}

bool UITextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = selfView();
  // A refusal here leaves focus, editing state and keyboard as they were.
  if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) return false;
  UIControl::resignFirstResponder();
  editing_ = false;
  if (auto d = delegate()) d->textFieldDidEndEditing(*this);
  sendActions(UIControlEventEditingDidEnd);
  UIKeyboard::shared().hide();
  setNeedsLayout();
  return true;
}

bool UITextField::replace(NSRange range, const std::string& replacement) {
  // The range is clamped to the text first, so the delegate is asked about the same range that is
  // then replaced.
  range = clampedTextRange(text_, range);
  auto keep = selfView();
  if (auto d = delegate(); d && !d->textFieldShouldChangeCharacters(*this, range, replacement)) return false;
  // Edits text_ in place and returns the selection to use afterwards.
  selection_ = replaceTextRange(text_, range, replacement);
  // The styled string no longer matches the text, so the field goes on in its plain font and
  // colour.
  attributedText_.reset();
  refresh();
  // The selection callback, the action and the notification come in this order, all after the
  // label has been refreshed, so each of them reads the new text.
  if (auto d = delegate()) d->textFieldDidChangeSelection(*this);
  sendActions(UIControlEventEditingChanged);
  NotificationCenter::defaultCenter().post("UITextFieldTextDidChangeNotification", selfView());
  return true;
}

// A selected stretch is replaced by the new text; with an empty selection it is inserted at the
// caret.
bool UITextField::insertText(const std::string& text) { return replace(selection_, text); }

void UITextField::deleteBackward() {
  // When there is nothing to delete no range comes back, and the delegate is not asked.
  if (auto range = backwardDeletionRange(text_, selection_)) replace(*range, "");
}

void UITextField::paste() {
  auto s = UIPasteboard::general().string();
  if (!s) return;
  replace(selection_, *s);
}

void UITextField::pressReturn() {
  auto keep = selfView();
  // A delegate that returns false suppresses the action; without a delegate it is sent. Focus is
  // not given up by this method itself.
  if (auto d = delegate(); d && !d->textFieldShouldReturn(*this)) return;
  sendActions(UIControlEventEditingDidEndOnExit);
}

std::optional<UITextRange> UITextField::selectedTextRange() const {
  return UITextRange{{selection_.location}, {selection_.location + selection_.length}};
}

void UITextField::setSelectedTextRange(std::optional<UITextRange> r) {
  if (!r) return;
  size_t total = utf16Count(text_);
  // Offsets past the end are clamped and reversed ends swapped. In a text of 5 units, a start of 9
  // and an end of 2 become 5 and 2, then location 2 with length 3.
  size_t a = std::min(r->start.offset, total), b = std::min(r->end.offset, total);
  if (b < a) std::swap(a, b);
  NSRange next{a, b - a};
  // An unchanged selection returns before the delegate is told, which also stops a delegate that
  // sets the same range again from looping.
  if (next == selection_) return;
  selection_ = next;
  setNeedsLayout();  // the caret moves
  if (auto d = delegate()) d->textFieldDidChangeSelection(*this);
}

UITextPosition UITextField::endOfDocument() const { return {utf16Count(text_)}; }

std::optional<UITextPosition> UITextField::position(UITextPosition from, long offset) const {
  // Signed arithmetic lets a step before the start show up as negative: offset 2 moved by -3 gives
  // -1 and no position. The position just after the last unit is valid.
  long p = long(from.offset) + offset;
  if (p < 0 || p > long(utf16Count(text_))) return std::nullopt;
  return UITextPosition{size_t(p)};
}

UITextRange UITextField::textRange(UITextPosition from, UITextPosition to) const {
  if (to.offset < from.offset) std::swap(from, to);
  return {from, to};
}

UITextPosition UITextField::closestPosition(CGPoint point) const {
  CGRect r = textRect(bounds());
  size_t total = utf16Count(text_);
  if (total == 0 || !label_) return {0};
  CGSize size = label_->intrinsicContentSize();
  // Treats all units as equally wide, so the result is an estimate in proportional fonts. With 10
  // units over 100 points, a touch 34 points in gives 3.4, and adding 0.5 before truncating picks
  // boundary 3; at 36 points it picks 4.
  CGFloat perUnit = size.width / CGFloat(total);
  if (perUnit <= 0) return {total};
  long at = long((point.x - r.origin.x) / perUnit + 0.5);
  return {size_t(std::clamp<long>(at, 0, long(total)))};
}

bool UITextField::showsSide(UITextFieldViewMode m) const {
  switch (m) {
    case UITextFieldViewMode::never: return false;
    case UITextFieldViewMode::always: return true;
    case UITextFieldViewMode::whileEditing: return editing_;
    case UITextFieldViewMode::unlessEditing: return !editing_;
  }
  return false;
}

CGRect UITextField::leftViewRect(const CGRect& b) const {
  // An absent or hidden side view yields a zero-width rectangle at the edge, so textRect can use
  // its position without a special case.
  if (!leftView_ || !showsSide(leftMode_)) return {b.origin.x, b.origin.y, 0, b.size.height};
  CGSize s = leftView_->frame().size;
  return {b.origin.x, b.origin.y + (b.size.height - s.height) / 2, s.width, s.height};
}

CGRect UITextField::rightViewRect(const CGRect& b) const {
  if (!rightView_ || !showsSide(rightMode_)) return {b.origin.x + b.size.width, b.origin.y, 0, b.size.height};
  CGSize s = rightView_->frame().size;
  return {b.origin.x + b.size.width - s.width, b.origin.y + (b.size.height - s.height) / 2, s.width, s.height};
}

CGRect UITextField::textRect(const CGRect& b) const {
  CGRect l = leftViewRect(b), r = rightViewRect(b);
  // A rounded rect keeps its text off the border, as the platform's does.
  CGFloat inset = border_ == UITextBorderStyle::roundedRect ? 7 : 0;
  // The inset applies only on a side without a view. In a rounded field 200 wide with a 30 wide
  // left view and none on the right, text runs from 30 to 193.
  CGFloat x = l.origin.x + l.size.width + (l.size.width > 0 ? 0 : inset);
  CGFloat end = r.origin.x - (r.size.width > 0 ? 0 : inset);
  // Side views wider than the field would make the width negative; it stops at zero.
  return {x, b.origin.y, std::max<CGFloat>(0, end - x), b.size.height};
}

CGRect UITextField::placeholderRect(const CGRect& b) const { return textRect(b); }
CGRect UITextField::editingRect(const CGRect& b) const { return textRect(b); }

void UITextField::layoutSubviews() {
  UIControl::layoutSubviews();
  if (leftView_) {
    leftView_->setHidden(!showsSide(leftMode_));
    leftView_->setFrame(leftViewRect(bounds()));
  }
  if (rightView_) {
    rightView_->setHidden(!showsSide(rightMode_));
    rightView_->setFrame(rightViewRect(bounds()));
  }
  if (!label_) return;
  // An empty field uses the placeholder's rectangle even while editing, and the caret is placed in
  // the same area as the label.
  CGRect area = text_.empty() ? placeholderRect(bounds()) : editing_ ? editingRect(bounds()) : textRect(bounds());
  label_->setFrame(area);
  placeCaret(area);
}

void UITextField::placeCaret(const CGRect& area) {
  // A caret marks an insertion point, so it is hidden while a stretch of text is selected.
  bool shows = editing_ && isFirstResponder() && selection_.length == 0;
  caret_->setHidden(!shows);
  if (!shows) return;
  // Where the caret falls in the shown text: the width of what stands before it.
  std::string shown = secure_ ? dots(utf16Count(text_)) : text_;
  // The selection counts UTF-16 units but substr below counts bytes. In a secure field, location 2
  // becomes byte 6, after two three-byte dots.
  size_t before = secure_ ? utf8Offset(shown, selection_.location) : utf8Offset(text_, selection_.location);
  auto width = [&](const std::string& s) {
    if (s.empty()) return CGFloat(0);
    NSAttributedString text(s, {{NSAttributedStringKeys::font, font_}});
    TextMeasurer::Request r;
    r.text = &text;
    r.numberOfLines = 1;
    return TextMeasurer::current().measure(r).width;
  };
  // The full width places the line within the area, and the width before the caret places the
  // caret within the line. With 40 points of text in a 100 point area, the line starts 30 in when
  // centred and 60 in when right aligned.
  CGFloat full = width(shown), lead = width(shown.substr(0, before));
  CGFloat start = area.origin.x;
  bool rtl = effectiveUserInterfaceLayoutDirection() == UIUserInterfaceLayoutDirection::rightToLeft;
  if (alignment_ == NSTextAlignment::center)
    start += (area.size.width - full) / 2;
  else if (alignment_ == NSTextAlignment::right || (alignment_ == NSTextAlignment::natural && rtl))
    start += area.size.width - full;
  CGFloat h = std::min(area.size.height, font_.lineHeight());
  caret_->setBackgroundColor(tintColor());
  // The caret is 2 points wide and held inside the right edge, so it stays visible when the text
  // is wider than the area.
  caret_->setFrame({std::min(start + lead, area.maxX() - 2), area.origin.y + (area.size.height - h) / 2, 2, h});
}

CGSize UITextField::intrinsicContentSize() const {
  CGSize s = label_ ? label_->intrinsicContentSize() : CGSize{0, 0};
  // The field states no width of its own. The height is at least one line of the font, so a field
  // with neither text nor placeholder does not collapse.
  return {UIViewNoIntrinsicMetric, std::max<CGFloat>(s.height, font_.lineHeight())};
}

void UITextField::touchesEnded(const UITouches& touches) {
  auto keep = selfView();
  UIControl::touchesEnded(touches);
  if (touches.empty() || !isEnabled()) return;
  // If focus is refused the touch does nothing more. Gaining focus puts the caret at the end, so
  // the touched position must be set after it.
  if (!isFirstResponder() && !becomeFirstResponder()) return;
  auto p = closestPosition(touches.front()->location(this));
  setSelectedTextRange(UITextRange{p, p});
}
