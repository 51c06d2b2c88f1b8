#pragma once

#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class UILabelPadding;

/// The status row of the order list; the list styles `status_label` and writes its text. Reuse
/// identifier "OrdersStatusCell".
class OrdersStatusCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void layoutSubviews() override;

  std::weak_ptr<UILabelPadding> status_label;
};

/// A field for whole amounts or counts: what is typed is reduced to its ASCII digits and shown
/// again grouped in threes with commas ("1,234"), never left empty ("0"), centred in a bordered
/// box. The caret always stands at the end: a tap anywhere puts it after the last character.
class CurrencyTextField : public UITextField {
 public:
  using UITextField::UITextField;
  void initWithFrame(CGRect frame) override;
  bool initWithCoder(NSCoder& coder) override;

  /// Its look, and `textFieldDidChange` as its own editing-changed action.
  void setupAppearance();
  /// Reformats the text, stores the amount, then tells `passTextFieldText`.
  void textFieldDidChange();
  UITextPosition closestPosition(CGPoint point) const override;

  /// Told after every change with the new text and the amount.
  std::function<void(const std::string&, std::optional<double>)> passTextFieldText;
  /// The amount of the last change; nothing before the first one, even when the interface file
  /// gave the field a text.
  std::optional<double> amountAsDouble;
};
