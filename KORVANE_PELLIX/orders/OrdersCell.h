#pragma once

#include "platform/uikit/UITableViewCell.h"

#include <memory>
#include <optional>
#include <string>

class UIImageView;
class UILabelSubDNOrderList;
class UILabelTypeDesOrderList;
class orderlist_right_label;

/// One order of the order list: the type description, the subject's common name and the amount,
/// between the certificate icon and the state icon. Reuse identifier "OrdersCell".
class OrdersCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void layoutSubviews() override;

  std::weak_ptr<UIImageView> leftImage;
  std::weak_ptr<UILabelTypeDesOrderList> label_subject;
  std::weak_ptr<UIImageView> rightImage;
  std::weak_ptr<UILabelSubDNOrderList> lbl_subdn;
  std::weak_ptr<orderlist_right_label> lbl_amount;
};

/// The text a cell shows as its own: an order row's type description, else the text label's.
std::optional<std::string> cellText(UITableViewCell& self);
/// Sets what `cellText` reads; nothing for a cell without a text label.
void setCellText(UITableViewCell& self, std::optional<std::string> text);
