#pragma once

#include "platform/uikit/UITableViewCell.h"

#include <memory>

class NSLayoutConstraint;
class UIImageView;
class UILabel;

/// A row for one SIM's ICCID: the ICCID held at its measured width in "Roboto-Medium" 14 plus
/// 16 points, the phone number, the SIM icon and a right image in its own colours. No screen
/// lists with it yet.
class IccidCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void layoutSubviews() override;

  std::weak_ptr<UILabel> lbl_iccid;
  std::weak_ptr<UILabel> lable_phone_number;
  std::weak_ptr<UIImageView> rightImage;
  std::weak_ptr<UIImageView> icon_sim;

 private:
  std::shared_ptr<NSLayoutConstraint> iccidWidth_;
};
