#pragma once

#include "platform/uikit/UITableViewCell.h"

#include <memory>
#include <string>

class CustomSwitch;
class UILabel_Animated_Button_Switch;

/// A consent row: the attribute's description and its switch. The switch takes no touches of
/// its own; the row does, and the screen toggles the switch. Laid out by the interface file
/// "AuthAttributeCell", reuse identifier "AuthAttributeCell".
class AuthAttributeCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void awakeFromNib() override;
  void layoutSubviews() override;
  void setSelected(bool selected, bool animated) override;
  /// The switch shows the state it last reported, so a reused cell never shows a stale thumb.
  void prepareForReuse() override;

  virtual void applySwitchColours();
  void changeValueWithSwitchBtn(CustomSwitch& sender);

  std::weak_ptr<UILabel_Animated_Button_Switch> lbl_title;
  std::weak_ptr<CustomSwitch> switch_button;
  std::string attributeType;
  bool switchState = false;
};
