#pragma once

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

#include <optional>
#include <string>

enum class UITableViewCellStyle { default_, value1, value2, subtitle };
enum class UITableViewCellAccessoryType { none, disclosureIndicator, detailDisclosureButton, checkmark, detailButton };
enum class UITableViewCellSelectionStyle { none, blue, gray, default_ };

/// One row of a table. Its subviews go into `contentView`; the labels and image view are made
/// on first use. A checkmark or disclosure accessory is drawn by a view of its own at the right;
/// the separator is a hairline view along the bottom, which the table shows or hides.
class UITableViewCell : public UIView {
 public:
  template <class T = UITableViewCell>
  static std::shared_ptr<T> make(UITableViewCellStyle style, std::optional<std::string> reuseIdentifier) {
    return UIView::make<T>(CGRect{0, 0, 320, 44}, style, std::move(reuseIdentifier));
  }
  /// Subclasses take these with `using UITableViewCell::UITableViewCell;`.
  explicit UITableViewCell(UIFactoryKey key) : UIView(key) {}
  UITableViewCell(UIFactoryKey key, UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
      : UIView(key), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {}
  void initWithFrame(CGRect frame) override;
  bool initWithCoder(NSCoder& coder) override;

  UITableViewCellStyle style() const { return style_; }
  const std::optional<std::string>& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::optional<std::string> id) { reuseIdentifier_ = std::move(id); }
  std::shared_ptr<UIView> contentView() const { return contentView_; }
  std::shared_ptr<UILabel> textLabel();
  std::shared_ptr<UILabel> detailTextLabel();
  std::shared_ptr<UIImageView> imageView();
  UITableViewCellAccessoryType accessoryType() const { return accessory_; }
  void setAccessoryType(UITableViewCellAccessoryType a);
  std::shared_ptr<UIView> accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<UIView> v);
  UITableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(UITableViewCellSelectionStyle s) { selectionStyle_ = s; }
  std::shared_ptr<UIView> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<UIView> v);
  std::shared_ptr<UIView> selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<UIView> v) { selectedBackgroundView_ = std::move(v); }

  bool isSelected() const { return selected_; }
  /// Both forms are overridable; the plain one calls the animated one, as the platform does.
  virtual void setSelected(bool selected) { setSelected(selected, false); }
  virtual void setSelected(bool selected, bool animated);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
  virtual void setHighlighted(bool highlighted, bool animated);
  /// Before the table hands the cell out again.
  virtual void prepareForReuse() {}
  void layoutSubviews() override;
  /// The height the content view's constraints give at `width` (what a self-sizing row takes);
  /// nothing when no constraint inside sizes it.
  std::optional<CGFloat> fittingHeight(CGFloat width);
  /// The hairline along the bottom; the table shows, colours and insets it.
  std::shared_ptr<UIView> separatorView() const { return separator_; }
  UIEdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(UIEdgeInsets i);

 private:
  friend class UITableView;
  UITableViewCellStyle style_ = UITableViewCellStyle::default_;
  std::optional<std::string> reuseIdentifier_;
  std::shared_ptr<UIView> contentView_;
  std::shared_ptr<UILabel> textLabel_, detailTextLabel_;
  std::shared_ptr<UIImageView> imageView_;
  UITableViewCellAccessoryType accessory_ = UITableViewCellAccessoryType::none;
  std::shared_ptr<UIView> accessoryView_, backgroundView_, selectedBackgroundView_;
  std::shared_ptr<UIView> accessoryGlyph_, separator_;
  UIEdgeInsets separatorInset_{0, 16, 0, 0};
  CGFloat accessoryWidth() const;
  UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyle::default_;
  bool selected_ = false;
  bool highlighted_ = false;
};
