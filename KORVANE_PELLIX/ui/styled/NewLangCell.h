#pragma once

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

#include <memory>

/// A row of the language list: the flag, the language's name and a check mark while it is the
/// chosen one. Its views come from the interface file "NewLangCell"; the host sets the flag, the
/// name and `setIsChecked`, the only way the row's state changes (selection does nothing).
class NewLangCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;

  std::weak_ptr<UIImageView> imgFlag;
  std::weak_ptr<UILabel> label;
  std::weak_ptr<UIImageView> imgCheck;

  /// The name in `enableTextColor`, "Roboto-Medium" 14; both images tinted `enableTextColor`.
  void awakeFromNib() override;
  /// A reused row shows no check until its host sets it again.
  void prepareForReuse() override;

  bool isChecked() const { return isChecked_; }
  /// Every change runs `updateCheckImage`.
  void setIsChecked(bool checked);
  /// The edition's "checked-enable" in `imgCheck` while checked, no image otherwise.
  void updateCheckImage();

 private:
  bool isChecked_ = false;
};
