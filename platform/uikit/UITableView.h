#pragma once

#include "platform/uikit/IndexPath.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableViewCell.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UITableView;

inline constexpr CGFloat UITableViewAutomaticDimension = -1;
inline constexpr CGFloat CGFloatLeastNonzeroMagnitude = 4.9406564584124654e-324;

enum class UITableViewStyle { plain, grouped, insetGrouped };
enum class UITableViewCellSeparatorStyle { none, singleLine };
enum class UITableViewScrollPosition { none, top, middle, bottom };

class UITableViewDataSource {
 public:
  virtual ~UITableViewDataSource() = default;
  virtual long numberOfSections(UITableView&) { return 1; }
  virtual long numberOfRows(UITableView&, long section) = 0;
  virtual std::shared_ptr<UITableViewCell> cellForRow(UITableView&, IndexPath indexPath) = 0;
};

class UITableViewDelegate : public UIScrollViewDelegate {
 public:
  /// Nothing: the table's own height.
  virtual std::optional<CGFloat> heightForRow(UITableView&, IndexPath) { return std::nullopt; }
  virtual std::optional<CGFloat> heightForHeader(UITableView&, long /*section*/) { return std::nullopt; }
  virtual std::optional<CGFloat> heightForFooter(UITableView&, long /*section*/) { return std::nullopt; }
  virtual std::shared_ptr<UIView> viewForHeader(UITableView&, long /*section*/) { return nullptr; }
  virtual std::shared_ptr<UIView> viewForFooter(UITableView&, long /*section*/) { return nullptr; }
  virtual void willDisplay(UITableView&, UITableViewCell&, IndexPath) {}
  virtual void didSelectRow(UITableView&, IndexPath) {}
  virtual void didDeselectRow(UITableView&, IndexPath) {}
  /// Focus does not move on a phone: never called.
  virtual void didUpdateFocus(UITableView&) {}
};

/// Rows in sections, made by the data source and reused by identifier. The table asks its data
/// source only within the counts of the last load; a row asked for beyond them is reported and
/// answered with nothing. Visible cells follow a reload as soon as they are asked for.
class UITableView : public UIScrollView {
 public:
  using UIScrollView::UIScrollView;
  UITableView(UIFactoryKey key, UITableViewStyle style) : UIScrollView(key), style_(style) {}
  UITableViewStyle style() const { return style_; }

  std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<UITableViewDataSource> d);
  std::shared_ptr<UITableViewDelegate> tableDelegate() const { return delegate_.lock(); }
  /// Also the scroll view's delegate.
  void setTableDelegate(std::weak_ptr<UITableViewDelegate> d);

  // Registration and reuse.
  void registerNib(const std::string& nibName, const std::string& reuseIdentifier);
  void registerClass(std::function<std::shared_ptr<UITableViewCell>(const std::string& reuseIdentifier)> make,
                     const std::string& reuseIdentifier);
  template <class T>
  void registerClass(const std::string& reuseIdentifier) {
    registerClass(
        [](const std::string& id) -> std::shared_ptr<UITableViewCell> {
          return UITableViewCell::make<T>(UITableViewCellStyle::default_, id);
        },
        reuseIdentifier);
  }
  /// A reused cell, else a new one when registered, else nothing.
  std::shared_ptr<UITableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);
  /// Always a cell; an unregistered identifier is a programming error and stops the program.
  std::shared_ptr<UITableViewCell> dequeueReusableCell(const std::string& reuseIdentifier, IndexPath indexPath);

  // Data.
  virtual void reloadData();
  long numberOfSections() const { return long(counts_.size()); }
  long numberOfRows(long section) const;
  std::shared_ptr<UITableViewCell> cellForRow(IndexPath indexPath);
  std::vector<std::shared_ptr<UITableViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleRows();
  std::optional<IndexPath> indexPathForCell(const UITableViewCell& cell) const;
  std::optional<IndexPath> indexPathForRow(CGPoint point) const;
  CGRect rectForRow(IndexPath indexPath) const;

  // Selection.
  std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
  void selectRow(std::optional<IndexPath> indexPath, bool animated, UITableViewScrollPosition position);
  void deselectRow(IndexPath indexPath, bool animated);
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool a) { allowsSelection_ = a; }
  /// A person's tap on the row (what a touch on it does).
  void tapRow(IndexPath indexPath);
  void scrollToRow(IndexPath indexPath, UITableViewScrollPosition position, bool animated);

  // Looks.
  CGFloat rowHeight() const { return rowHeight_; }
  void setRowHeight(CGFloat h);
  CGFloat estimatedRowHeight() const { return estimatedRowHeight_; }
  void setEstimatedRowHeight(CGFloat h) { estimatedRowHeight_ = h; }
  CGFloat sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(CGFloat h);
  CGFloat sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(CGFloat h);
  CGFloat sectionHeaderTopPadding() const { return headerTopPadding_; }
  void setSectionHeaderTopPadding(CGFloat p);
  UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(UITableViewCellSeparatorStyle s) { separatorStyle_ = s; }
  std::optional<UIColor> separatorColor() const { return separatorColor_; }
  void setSeparatorColor(std::optional<UIColor> c) { separatorColor_ = std::move(c); }
  std::shared_ptr<UIView> tableHeaderView() const { return headerView_; }
  void setTableHeaderView(std::shared_ptr<UIView> v);
  std::shared_ptr<UIView> tableFooterView() const { return footerView_; }
  void setTableFooterView(std::shared_ptr<UIView> v);
  std::shared_ptr<UIView> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<UIView> v);

  CGSize contentSize() const override;
  void layoutSubviews() override;
  void touchesEnded(const UITouches& touches) override;

 protected:
  void didScroll() override { layoutCells(); }

 private:
  struct Geometry {
    std::vector<CGFloat> headerTop, headerHeight, footerHeight;
    std::vector<std::vector<CGFloat>> rowTop, rowHeight;
    CGFloat total = 0;
  };
  void loadCountsIfNeeded();
  void computeGeometry() const;
  void layoutCells();
  void enqueue(const std::shared_ptr<UITableViewCell>& cell);
  bool inRange(IndexPath ip) const;

  UITableViewStyle style_ = UITableViewStyle::plain;
  std::weak_ptr<UITableViewDataSource> dataSource_;
  std::weak_ptr<UITableViewDelegate> delegate_;
  std::map<std::string, std::function<std::shared_ptr<UITableViewCell>(const std::string&)>> registry_;
  std::map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> pool_;
  std::map<IndexPath, std::shared_ptr<UITableViewCell>> visible_;
  std::vector<long> counts_;
  bool needsReload_ = true;
  mutable bool geometryValid_ = false;
  mutable Geometry geometry_;
  std::optional<IndexPath> selected_;
  bool allowsSelection_ = true;
  CGFloat rowHeight_ = 44;
  CGFloat estimatedRowHeight_ = 44;
  CGFloat sectionHeaderHeight_ = 0;
  CGFloat sectionFooterHeight_ = 0;
  CGFloat headerTopPadding_ = 0;
  UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyle::singleLine;
  std::optional<UIColor> separatorColor_;
  std::shared_ptr<UIView> headerView_, footerView_, backgroundView_;
};
