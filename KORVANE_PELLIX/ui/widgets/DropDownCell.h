#pragma once

#include "platform/uikit/UITableViewCell.h"

#include <memory>
#include <optional>

class UILabel;

/// One option row of a drop-down list (interface file "DropDownCell"): a label the list styles
/// and a background that takes `selectedBackgroundColor` while the row is selected or pressed.
class DropDownCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;

  /// Connected by the interface file; also the outlet "optionLabel".
  std::weak_ptr<UILabel> optionLabel;
  /// The list's selection colour; nothing leaves the background as it is.
  std::optional<UIColor> selectedBackgroundColor;

  void awakeFromNib() override;
  /// The plain setters show the look at once and store the state; the animated ones only show
  /// the look (0.3 s), never the inherited selection or highlight.
  void setSelected(bool selected) override;
  void setSelected(bool selected, bool animated) override;
  void setHighlighted(bool highlighted) override;
  void setHighlighted(bool highlighted, bool animated) override;

 private:
  void applySelectionLook(bool selected, bool animated);
};
