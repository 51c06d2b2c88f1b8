#pragma once

#include "platform/uikit/UITableViewCell.h"

#include <memory>

class UILabelCell;

/// The closing row of a paid or expired order: its status text and its time. Reuse identifier
/// "ResultCell".
class ResultCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  std::weak_ptr<UILabelCell> result_label;
  std::weak_ptr<UILabelCell> time_stamp;
};
