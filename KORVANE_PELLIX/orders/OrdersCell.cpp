/*
 * Gives order rows a selection style and lets callers read or write a cell's main text without
 * knowing whether it is an order row.
 */
#include "KORVANE_PELLIX/orders/OrdersCell.h"

#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "platform/uikit/UILabel.h"

void OrdersCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  // Under the style none, UIKit would not show the selected background that the order list gives
  // each row.
  setSelectionStyle(UITableViewCellSelectionStyle::default_);
}

std::optional<std::string> cellText(UITableViewCell& self) {
  if (auto* order = dynamic_cast<OrdersCell*>(&self)) {
    auto label = order->label_subject.lock();
    return label ? label->text() : std::nullopt;
  }
  auto label = self.textLabel();
  return label ? label->text() : std::nullopt;
}

void setCellText(UITableViewCell& self, std::optional<std::string> text) {
  if (auto* order = dynamic_cast<OrdersCell*>(&self)) {
    if (auto label = order->label_subject.lock()) label->setText(std::move(text));
    return;
  }
  if (auto label = self.textLabel()) label->setText(std::move(text));
}
