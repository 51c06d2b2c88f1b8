#pragma once

#include "KORVANE_PELLIX/ui/styled/MandatoryType.h"
#include "KORVANE_PELLIX/ui/styled/OptionalType.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITableViewCell.h"

#include <memory>
#include <optional>

class LineView;
class UILabel;
class UILabelPadding;
class UILabelPadding_Left;

// Language and two-column rows, laid out by the interface files of their names. Outlets are
// weak; a missing one is skipped.

/// A row of the language list (and of the support screen's problem kinds): a flag or icon the
/// host puts in `imgFlag`, the name, and the check mark while `isChecked`. A row handed out
/// anew shows no check until its host sets `isChecked` again; the row does not react to
/// selection itself. Reuse identifier "NewLangCell".
class NewLangCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void awakeFromNib() override;
  void prepareForReuse() override;

  bool isChecked() const { return isChecked_; }
  /// Runs `updateCheckImage` after every assignment.
  void setChecked(bool checked);
  void updateCheckImage();

  std::weak_ptr<UIImageView> imgFlag;
  std::weak_ptr<UILabel> label;
  std::weak_ptr<UIImageView> imgCheck;

 private:
  bool isChecked_ = false;
};

class LangCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void awakeFromNib() override;

  std::weak_ptr<UIImageView> imgFlag;
  std::weak_ptr<UILabel> lang;
};

/// A caption, a value and a separator line, which style themselves; the tags name the
/// registration field the row shows and the row does not read them.
class DualInfomationCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;

  std::weak_ptr<UILabelPadding> leftLabel;
  std::weak_ptr<UILabelPadding_Left> rightLabel;
  std::weak_ptr<LineView> separator;
  std::optional<MandatoryType> mandatoryType;
  std::optional<OptionalType> optionalType;
};

/// A row of the dialling-code lists; its labels are styled before the row lays out, whatever
/// the interface file gave them.
class PhoneCodeCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  void layoutSubviews() override;

  std::weak_ptr<UILabel> left_label;
  std::weak_ptr<UILabel> right_label;
};
