#pragma once

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIPickerView;

class UIPickerViewDataSource {
 public:
  virtual ~UIPickerViewDataSource() = default;
  virtual long numberOfComponents(UIPickerView&) { return 1; }
  virtual long numberOfRows(UIPickerView&, long component) = 0;
};

class UIPickerViewDelegate {
 public:
  virtual ~UIPickerViewDelegate() = default;
  virtual std::optional<std::string> titleForRow(UIPickerView&, long /*row*/, long /*component*/) {
    return std::nullopt;
  }
  /// A row's own view; nothing: a label with the title.
  virtual std::shared_ptr<UIView> viewForRow(UIPickerView&, long /*row*/, long /*component*/,
                                             const std::shared_ptr<UIView>& /*reusing*/) {
    return nullptr;
  }
  virtual std::optional<CGFloat> rowHeight(UIPickerView&, long /*component*/) { return std::nullopt; }
  virtual void didSelectRow(UIPickerView&, long /*row*/, long /*component*/) {}
};

/// A spinning wheel of rows (one component). Its inner scroll view's dragging and decelerating
/// flags are settable, so tests can hold it mid-spin; `spinTo` is a person's spin ending on a row.
class UIPickerView : public UIView {
 public:
  using UIView::UIView;
  void initWithFrame(CGRect frame) override;
  std::shared_ptr<UIPickerViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<UIPickerViewDataSource> d);
  std::shared_ptr<UIPickerViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<UIPickerViewDelegate> d);
  long numberOfComponents() { return dataSource() ? dataSource()->numberOfComponents(*this) : 0; }
  long numberOfRows(long component);
  CGFloat rowHeight() { return rowHeight(0); }
  /// -1 when there are no rows.
  long selectedRow(long component) const { return component == 0 ? selected_ : -1; }
  /// In code: no delegate call.
  void selectRow(long row, long component, bool animated);
  void reloadAllComponents();
  void reloadComponent(long) { reloadAllComponents(); }
  std::shared_ptr<UIView> viewForRow(long row, long component) const;
  std::shared_ptr<UIScrollView> wheel() const { return wheel_; }
  bool isSpinning() const { return wheel_->isDragging() || wheel_->isDecelerating(); }
  /// A person spins the wheel to `row`: it settles there and the delegate hears of it.
  void spinTo(long row);
  void layoutSubviews() override;

 private:
  CGFloat rowHeight(long component);
  std::weak_ptr<UIPickerViewDataSource> dataSource_;
  std::weak_ptr<UIPickerViewDelegate> delegate_;
  std::shared_ptr<UIScrollView> wheel_;
  std::vector<std::shared_ptr<UIView>> rows_;
  long selected_ = -1;
};
