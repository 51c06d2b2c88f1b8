#pragma once

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class UITextView;

class UITextViewDelegate : public UIScrollViewDelegate {
 public:
  virtual bool textViewShouldBeginEditing(UITextView&) { return true; }
  virtual void textViewDidBeginEditing(UITextView&) {}
  virtual bool textViewShouldEndEditing(UITextView&) { return true; }
  virtual void textViewDidEndEditing(UITextView&) {}
  /// `range` counts UTF-16 units.
  virtual bool textViewShouldChangeText(UITextView&, NSRange /*range*/, const std::string& /*replacement*/) {
    return true;
  }
  /// After a person's edit only, never after `setText`.
  virtual void textViewDidChange(UITextView&) {}
  virtual void textViewDidChangeSelection(UITextView&) {}
};

/// Scrolling, optionally editable text; its content size follows the measured text.
class UITextView : public UIScrollView {
 public:
  using UIScrollView::UIScrollView;
  void initWithFrame(CGRect frame) override;
  bool initWithCoder(NSCoder& coder) override;

  const std::string& text() const { return text_; }
  void setText(std::optional<std::string> text);
  std::optional<NSAttributedString> attributedText() const;
  void setAttributedText(std::optional<NSAttributedString> text);
  const UIFont& font() const { return font_; }
  void setFont(const UIFont& f);
  const UIColor& textColor() const { return textColor_; }
  void setTextColor(std::optional<UIColor> c);
  NSTextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(NSTextAlignment a);
  bool isEditable() const { return editable_; }
  void setEditable(bool e) { editable_ = e; }
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool s) { selectable_ = s; }
  UIEdgeInsets textContainerInset() const { return inset_; }
  void setTextContainerInset(UIEdgeInsets i);
  std::shared_ptr<UITextViewDelegate> textViewDelegate() const { return delegate_.lock(); }
  /// Also the scroll view's delegate.
  void setTextViewDelegate(std::weak_ptr<UITextViewDelegate> d);
  NSRange selectedRange() const { return selection_; }
  void setSelectedRange(NSRange r);

  bool canBecomeFirstResponder() const override { return editable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool insertText(const std::string& text);
  virtual void deleteBackward();
  virtual void paste();

  /// An application-wide rule on every text view's touchesBegan (kept in the Environment):
  /// when set it runs instead of the base behaviour.
  static void setTouchesBeganRule(std::function<void(UITextView&, const UITouches&)> rule);
  void touchesBegan(const UITouches& touches) override;
  void touchesEnded(const UITouches& touches) override;
  void layoutSubviews() override;
  /// The measured text at the view's width plus the container inset, current also before the
  /// next layout pass, so a scroll check right after `setText` reads the new height.
  CGSize contentSize() const override;
  /// While it does not scroll, as the phone's: as wide as its text on one line and as tall as the
  /// text wrapped at its width (one line when empty), with the container inset; a scrolling one
  /// has none. FIXME: scrolling switched after the first layout is not told to layout (the setter
  /// is the scroll view's); interface files set it before.
  CGSize intrinsicContentSize() const override;
  std::optional<CGSize> intrinsicContentSizeAtWidth(CGFloat width) const override;
  std::shared_ptr<UILabel> displayLabel() const { return label_; }

 private:
  bool replace(NSRange range, const std::string& replacement);
  void refresh();
  CGSize textSize(CGFloat width) const;
  std::string text_;
  std::optional<NSAttributedString> attributedText_;
  UIFont font_ = UIFont::systemFont(12);
  UIColor textColor_ = UIColor::black();
  NSTextAlignment alignment_ = NSTextAlignment::natural;
  bool editable_ = true;
  bool selectable_ = true;
  UIEdgeInsets inset_{8, 0, 8, 0};
  std::weak_ptr<UITextViewDelegate> delegate_;
  std::shared_ptr<UILabel> label_;
  NSRange selection_;
};
