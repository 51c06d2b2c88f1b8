#pragma once

#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextView.h"

#include <memory>

/// A row with one text view on the left, which its interface file supplies; the layout pass
/// styles it only once connected.
class SingleLeftLabelCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void layoutSubviews() override;

  std::weak_ptr<UITextView> label;
};
