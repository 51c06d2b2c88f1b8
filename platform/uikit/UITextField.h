#pragma once

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class UITextField;

enum class UIReturnKeyType {
  default_,
  go,
  google,
  join,
  next,
  route,
  search,
  send,
  yahoo,
  done,
  emergencyCall,
  continue_
};
/// The content type of a field that takes a received one-time code.
inline const std::string UITextContentTypeOneTimeCode = "one-time-code";

enum class UITextAutocorrectionType { default_, no, yes };
enum class UITextAutocapitalizationType { none, words, sentences, allCharacters };
enum class UITextFieldViewMode { never, whileEditing, unlessEditing, always };
enum class UITextBorderStyle { none, line, bezel, roundedRect };

/// A place in a text, in UTF-16 units from the start.
struct UITextPosition {
  size_t offset = 0;
  bool operator==(const UITextPosition&) const = default;
};
struct UITextRange {
  UITextPosition start{}, end{};
  bool isEmpty() const { return start == end; }
  bool operator==(const UITextRange&) const = default;
};

/// The shortcut bar above the keyboard; screens empty it.
struct UITextInputAssistantItem {
  std::vector<std::shared_ptr<UIView>> leadingBarButtonGroups{};
  std::vector<std::shared_ptr<UIView>> trailingBarButtonGroups{};
};

class UITextFieldDelegate {
 public:
  virtual ~UITextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(UITextField&) { return true; }
  virtual void textFieldDidBeginEditing(UITextField&) {}
  virtual bool textFieldShouldEndEditing(UITextField&) { return true; }
  virtual void textFieldDidEndEditing(UITextField&) {}
  /// `range` counts UTF-16 units; a paste is one replacement, a backspace an empty string.
  virtual bool textFieldShouldChangeCharacters(UITextField&, NSRange /*range*/, const std::string& /*replacement*/) {
    return true;
  }
  virtual bool textFieldShouldReturn(UITextField&) { return true; }
  virtual bool textFieldShouldClear(UITextField&) { return true; }
  virtual void textFieldDidChangeSelection(UITextField&) {}
};

/// One line of editable text. A person's edit (typing, paste, backspace) asks the delegate, changes
/// the text, puts the caret after what was inserted, tells the delegate of the new selection and
/// sends editingChanged, all before it returns; setting `text` in code does none of that.
class UITextField : public UIControl {
 public:
  using UIControl::UIControl;
  void initWithFrame(CGRect frame) override;
  bool initWithCoder(NSCoder& coder) override;

  /// Never nothing: "" once cleared.
  const std::string& text() const { return text_; }
  virtual void setText(std::optional<std::string> text);
  std::optional<NSAttributedString> attributedText() const;
  void setAttributedText(std::optional<NSAttributedString> text);
  const std::optional<std::string>& placeholder() const { return placeholder_; }
  void setPlaceholder(std::optional<std::string> p);
  const std::optional<NSAttributedString>& attributedPlaceholder() const { return attributedPlaceholder_; }
  void setAttributedPlaceholder(std::optional<NSAttributedString> p);
  const UIFont& font() const { return font_; }
  void setFont(const UIFont& f);
  const UIColor& textColor() const { return textColor_; }
  void setTextColor(std::optional<UIColor> c);
  NSTextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(NSTextAlignment a);
  UITextBorderStyle borderStyle() const { return border_; }
  /// A rounded rect draws the platform's light border and insets the text 7 pt each side.
  void setBorderStyle(UITextBorderStyle b);

  UIKeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(UIKeyboardType t) { keyboardType_ = t; }
  UIReturnKeyType returnKeyType() const { return returnKey_; }
  void setReturnKeyType(UIReturnKeyType t) { returnKey_ = t; }
  const std::string& textContentType() const { return contentType_; }
  void setTextContentType(std::string t) { contentType_ = std::move(t); }
  UITextAutocorrectionType autocorrectionType() const { return autocorrection_; }
  void setAutocorrectionType(UITextAutocorrectionType t) { autocorrection_ = t; }
  UITextAutocapitalizationType autocapitalizationType() const { return autocapitalization_; }
  void setAutocapitalizationType(UITextAutocapitalizationType t) { autocapitalization_ = t; }
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool s);
  bool adjustsFontSizeToFitWidth() const { return adjustsFont_; }
  void setAdjustsFontSizeToFitWidth(bool a) {
    if (a == adjustsFont_) return;
    adjustsFont_ = a;
    refresh();
  }
  /// The smallest size the text shrinks to; 0, the default, lets it go down to the platform's
  /// smallest readable size.
  CGFloat minimumFontSize() const { return minimumFontSize_; }
  void setMinimumFontSize(CGFloat size) {
    if (size == minimumFontSize_) return;
    minimumFontSize_ = size;
    refresh();
  }
  std::shared_ptr<UIView> leftView() const { return leftView_; }
  void setLeftView(std::shared_ptr<UIView> v);
  UITextFieldViewMode leftViewMode() const { return leftMode_; }
  void setLeftViewMode(UITextFieldViewMode m);
  std::shared_ptr<UIView> rightView() const { return rightView_; }
  void setRightView(std::shared_ptr<UIView> v);
  UITextFieldViewMode rightViewMode() const { return rightMode_; }
  void setRightViewMode(UITextFieldViewMode m);
  std::shared_ptr<UIView> inputView() const { return inputView_; }
  void setInputView(std::shared_ptr<UIView> v) { inputView_ = std::move(v); }
  std::shared_ptr<UIView> inputAccessoryView() const { return accessoryView_; }
  void setInputAccessoryView(std::shared_ptr<UIView> v) { accessoryView_ = std::move(v); }

  UITextInputAssistantItem& inputAssistantItem() { return assistant_; }

  std::shared_ptr<UITextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UITextFieldDelegate> d) { delegate_ = std::move(d); }
  bool isEditing() const { return editing_; }

  // First responder: begin and end editing with the delegate's consent.
  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // A person's edits; false when the delegate refused or nothing changed.
  bool insertText(const std::string& text);
  virtual void deleteBackward();
  virtual void paste();
  /// The return key: asks the delegate, then sends editingDidEndOnExit.
  void pressReturn();
  bool hasText() const { return !text_.empty(); }

  // Selection, in UTF-16 units.
  std::optional<UITextRange> selectedTextRange() const;
  void setSelectedTextRange(std::optional<UITextRange> r);
  UITextPosition beginningOfDocument() const { return {0}; }
  UITextPosition endOfDocument() const;
  /// Nothing when the result falls outside the text.
  std::optional<UITextPosition> position(UITextPosition from, long offset) const;
  long offset(UITextPosition from, UITextPosition to) const { return long(to.offset) - long(from.offset); }
  UITextRange textRange(UITextPosition from, UITextPosition to) const;
  /// The caret place nearest `point` (own coordinates), measuring the text as shown.
  virtual UITextPosition closestPosition(CGPoint point) const;

  // Geometry the field's own layout and drawing use.
  virtual CGRect textRect(const CGRect& bounds) const;
  virtual CGRect placeholderRect(const CGRect& bounds) const;
  virtual CGRect editingRect(const CGRect& bounds) const;
  virtual CGRect leftViewRect(const CGRect& bounds) const;
  virtual CGRect rightViewRect(const CGRect& bounds) const;
  void layoutSubviews() override;
  CGSize intrinsicContentSize() const override;

  /// A tap places the caret (and starts editing).
  void touchesEnded(const UITouches& touches) override;
  /// What is shown: the text (dots when secure) or the placeholder, for tests and the driver.
  std::shared_ptr<UILabel> displayLabel() const { return label_; }
  /// The caret, shown in the tint colour while editing with nothing selected.
  std::shared_ptr<UIView> caretView() const { return caret_; }

 protected:
  /// Replaces `range` by `replacement` as a person's edit.
  bool replace(NSRange range, const std::string& replacement);

 private:
  void refresh();
  bool showsSide(UITextFieldViewMode m) const;
  void makeSubviews();
  void placeCaret(const CGRect& textArea);
  std::string text_;
  std::optional<NSAttributedString> attributedText_;
  std::optional<std::string> placeholder_;
  std::optional<NSAttributedString> attributedPlaceholder_;
  UIFont font_ = UIFont::systemFont(17);
  UIColor textColor_ = UIColor::black();
  NSTextAlignment alignment_ = NSTextAlignment::natural;
  UITextBorderStyle border_ = UITextBorderStyle::none;
  UIKeyboardType keyboardType_ = UIKeyboardType::default_;
  UIReturnKeyType returnKey_ = UIReturnKeyType::default_;
  std::string contentType_;
  UITextAutocorrectionType autocorrection_ = UITextAutocorrectionType::default_;
  UITextAutocapitalizationType autocapitalization_ = UITextAutocapitalizationType::sentences;
  bool secure_ = false;
  bool adjustsFont_ = false;
  CGFloat minimumFontSize_ = 0;
  std::shared_ptr<UIView> leftView_, rightView_, inputView_, accessoryView_;
  UITextFieldViewMode leftMode_ = UITextFieldViewMode::never, rightMode_ = UITextFieldViewMode::never;
  UITextInputAssistantItem assistant_;
  std::weak_ptr<UITextFieldDelegate> delegate_;
  std::shared_ptr<UILabel> label_;
  std::shared_ptr<UIView> caret_;
  bool editing_ = false;
  NSRange selection_;
};
