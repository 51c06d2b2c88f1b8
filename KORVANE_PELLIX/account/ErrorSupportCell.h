#pragma once

#include "platform/uikit/UITableViewCell.h"

#include <memory>

class UIImageView;
class UILabel;

/// An issue row with an icon and a text, both in the enabled-text colour, the text in
/// "Roboto-Regular" 12, restyled at every layout pass. The support list does not use it.
class ErrorSupportCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void layoutSubviews() override;

  std::weak_ptr<UIImageView> imageErr;
  std::weak_ptr<UILabel> labelErr;
};
