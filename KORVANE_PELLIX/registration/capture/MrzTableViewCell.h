#pragma once

#include "platform/uikit/UITableViewCell.h"

#include <memory>

class UILabel;

/// The machine-readable zone in OCR-B, from the interface file "MrzTableViewCell".
class MrzTableViewCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void awakeFromNib() override;

  std::weak_ptr<UILabel> mrzLine1;
};
