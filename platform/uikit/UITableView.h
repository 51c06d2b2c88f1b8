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

/// A section's header or footer: the view a table makes for a title, and the base screens may
/// subclass for their own. The title label is inset like the rows' text.
class UITableViewHeaderFooterView : public UIView {
 public:
  explicit UITableViewHeaderFooterView(UIFactoryKey key) : UIView(key) {}
  UITableViewHeaderFooterView(UIFactoryKey key, std::optional<std::string> reuseIdentifier)
      : UIView(key), reuseIdentifier_(std::move(reuseIdentifier)) {}
  void initWithFrame(CGRect frame) override;
  const std::optional<std::string>& reuseIdentifier() const { return reuseIdentifier_; }
  std::shared_ptr<UIView> contentView() const { return contentView_; }
  std::shared_ptr<UILabel> textLabel();
  void layoutSubviews() override;

 private:
  std::optional<std::string> reuseIdentifier_;
  std::shared_ptr<UIView> contentView_;
  std::shared_ptr<UILabel> textLabel_;
};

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
  /// A title the table shows in a header (or footer) view of its own when the delegate gives no view.
  virtual std::optional<std::string> titleForHeader(UITableView&, long /*section*/) { return std::nullopt; }
  virtual std::optional<std::string> titleForFooter(UITableView&, long /*section*/) { return std::nullopt; }
};

class UITableViewDelegate : public UIScrollViewDelegate {
 public:
  /// Nothing: the table's own height. `UITableViewAutomaticDimension`: the cell's constraints
  /// at the table's width.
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
///
/// Row heights are asked once a load: the geometry is kept until `reloadData` or a change of a
/// height setting. Self-sizing rows (`UITableViewAutomaticDimension`) take the estimate until
/// their cell is shown, then the height its constraints give (all at once with no estimate).
/// Section headers and footers are the delegate's views, else views made for the data source's
/// titles; they are subviews while on screen, and float at the top in the plain style.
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
  /// Asks the data source for its counts (and the delegate for heights) at once: the counts,
  /// rects and `contentSize` are the new data's on return; the cells follow at the next layout.
  virtual void reloadData();
  long numberOfSections() const;
  long numberOfRows(long section) const;
  std::shared_ptr<UITableViewCell> cellForRow(IndexPath indexPath);
  std::vector<std::shared_ptr<UITableViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleRows();
  std::optional<IndexPath> indexPathForCell(const UITableViewCell& cell) const;
  std::optional<IndexPath> indexPathForRow(CGPoint point) const;
  CGRect rectForRow(IndexPath indexPath) const;
  CGRect rectForHeader(long section) const;
  CGRect rectForFooter(long section) const;
  /// The header (footer) view of a section while it is on screen.
  std::shared_ptr<UIView> headerView(long section) const;
  std::shared_ptr<UIView> footerView(long section) const;

  // Selection.
  std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
  /// An index path beyond the counts (where the phone raises) is logged as an error and changes
  /// nothing; in a test environment it stops the process, as `scrollToRow`'s does.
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
  void setSeparatorStyle(UITableViewCellSeparatorStyle s);
  std::optional<UIColor> separatorColor() const { return separatorColor_; }
  void setSeparatorColor(std::optional<UIColor> c);
  UIEdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(UIEdgeInsets i);
  std::shared_ptr<UIView> tableHeaderView() const { return headerView_; }
  void setTableHeaderView(std::shared_ptr<UIView> v);
  std::shared_ptr<UIView> tableFooterView() const { return footerView_; }
  void setTableFooterView(std::shared_ptr<UIView> v);
  std::shared_ptr<UIView> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<UIView> v);

  void layoutSubviews() override;
  void touchesEnded(const UITouches& touches) override;

 protected:
  void didScroll() override { layoutCells(); }

 private:
  struct Geometry {
    std::vector<CGFloat> headerTop, headerHeight, footerTop, footerHeight;
    std::vector<std::vector<CGFloat>> rowTop, rowHeight;
    CGFloat total = 0;
  };
  void loadCountsIfNeeded();
  void loadCellsIfNeeded();
  void syncContentSize();
  /// True, after the error report, for an index path beyond the counts.
  bool refuseStale(IndexPath ip, const char* operation) const;
  void placeFillers();
  void computeGeometry() const;
  void invalidateHeights();
  void layoutCells();
  bool placeCells();
  void placeSectionViews();
  void styleSeparator(UITableViewCell& cell, IndexPath ip) const;
  std::shared_ptr<UIView> sectionView(long section, bool header) const;
  CGFloat sectionViewHeight(long section, bool header) const;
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
  // Reloaded counts whose cells are not placed yet.
  bool cellsStale_ = true;
  std::vector<std::shared_ptr<UIView>> fillers_;
  mutable bool geometryValid_ = false;
  mutable Geometry geometry_;
  // What the delegate answered for each row this load (a negative value: self-sizing).
  mutable bool answersValid_ = false;
  mutable std::vector<std::vector<CGFloat>> answers_;
  mutable std::map<IndexPath, CGFloat> measured_;
  mutable std::map<long, std::shared_ptr<UIView>> headers_, footers_;
  mutable CGFloat geometryWidth_ = -1;
  UIEdgeInsets separatorInset_{0, 16, 0, 0};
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
