#include "ControllerTestSupport.h"

#include "platform/uikit/UITableView.h"

#include <gtest/gtest.h>

namespace {
class CountingCell : public UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;
  int reused = 0;
  void prepareForReuse() override { ++reused; }
};

struct Rows : UITableViewDataSource, UITableViewDelegate {
  std::vector<std::string> items;
  int made = 0;
  std::vector<IndexPath> selected;
  long numberOfRows(UITableView&, long) override { return long(items.size()); }
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath ip) override {
    auto cell = table.dequeueReusableCell("InputCell", ip);
    if (static_cast<CountingCell&>(*cell).reused == 0 && !cell->textLabel()->text()) ++made;
    cell->textLabel()->setText(items.at(size_t(ip.row)));
    return cell;
  }
  void didSelectRow(UITableView&, IndexPath ip) override { selected.push_back(ip); }
};

struct TableScreen : Screen {
  std::shared_ptr<UITableView> table = UIView::make<UITableView>(CGRect{0, 0, 390, 440});
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
  TableScreen(size_t count) {
    show(controller("root"));
    for (size_t i = 0; i < count; ++i) rows->items.push_back("Row " + std::to_string(i));
    table->registerClass<CountingCell>("InputCell");
    table->setDataSource(rows);
    table->setTableDelegate(rows);
    rootViewController(*window)->view()->addSubview(table);
    driver.layout();
  }
};
}  // namespace

TEST(TableViewTest, CellsAreReusedAsRowsScrollAwayAndBack) {
  TableScreen s(100);
  EXPECT_EQ(s.table->visibleCells().size(), 10u);  // 440 / 44
  EXPECT_EQ(s.table->contentSize().height, 4400);
  s.driver.scroll(s.table, {0, 2000});
  s.driver.scroll(s.table, {0, 500});
  s.driver.scroll(s.table, {0, -1500});
  EXPECT_EQ(s.rows->made, 11) << "never more cells than rows partly on screen at once";
  auto ips = s.table->indexPathsForVisibleRows();
  ASSERT_FALSE(ips.empty());
  EXPECT_EQ(ips.front(), (IndexPath{22, 0}));
  auto cell = std::static_pointer_cast<CountingCell>(s.table->cellForRow({22, 0}));
  EXPECT_EQ(cell->textLabel()->text(), "Row 22");
  EXPECT_GT(cell->reused, 0);
  EXPECT_EQ(s.table->cellForRow({0, 0}), nullptr) << "not visible";
}

namespace {
struct ScrollJournal : UITableViewDelegate {
  std::vector<std::string> calls;
  void scrollViewWillBeginDragging(UIScrollView&) override { calls.push_back("willBeginDragging"); }
  void scrollViewDidScroll(UIScrollView& v) override {
    calls.push_back("didScroll " + std::to_string(int(v.contentOffset().y)));
  }
  void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
    calls.push_back(decelerate ? "didEndDragging decelerating" : "didEndDragging");
  }
  void scrollViewDidEndDecelerating(UIScrollView&) override { calls.push_back("didEndDecelerating"); }
};
}  // namespace

TEST(TableViewTest, AFlingScrollsDeceleratesAndStopsWithinTheContent) {
  TableScreen s(20);  // 880 points of rows in 440
  auto journal = std::make_shared<ScrollJournal>();
  s.table->setTableDelegate(journal);
  s.table->fling({0, 300}, {0, 300});
  EXPECT_EQ(journal->calls,
            (std::vector<std::string>{"willBeginDragging", "didScroll 300", "didEndDragging decelerating",
                                      "didScroll 440", "didEndDecelerating"}));
  EXPECT_FALSE(s.table->isDecelerating());
}

TEST(TableViewTest, DequeueWithoutRegistrationGivesNothing) {
  TableScreen s(1);
  EXPECT_EQ(s.table->dequeueReusableCell("SignatureCell"), nullptr);
  EXPECT_NE(s.table->dequeueReusableCell("InputCell"), nullptr);
}

TEST(TableViewTest, VisibleCellsFollowAReloadAtOnce) {
  TableScreen s(3);
  s.rows->items = {"Only"};
  s.table->reloadData();
  auto cells = s.table->visibleCells();
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells.front()->textLabel()->text(), "Only");
}

TEST(TableViewTest, RowsBeyondTheLastLoadAreNeverAsked) {
  TableScreen s(3);
  s.rows->items.clear();  // the data shrank without a reload
  OSLog::clearRecords();
  EXPECT_EQ(s.table->cellForRow({2, 0}), s.table->visibleCells().back()) << "still the last loaded rows";
  EXPECT_EQ(s.table->cellForRow({5, 0}), nullptr);
  EXPECT_EQ(Screen::logLinesContaining("beyond the table's data"), 1);
  s.table->reloadData();
  EXPECT_TRUE(s.table->visibleCells().empty());
}

TEST(TableViewTest, TapsSelectAndAReloadClearsTheSelection) {
  TableScreen s(5);
  s.driver.tap(s.driver.findText("Row 3"));
  EXPECT_EQ(s.rows->selected, (std::vector<IndexPath>{{3, 0}}));
  EXPECT_EQ(s.table->indexPathForSelectedRow(), (IndexPath{3, 0}));
  EXPECT_TRUE(s.table->cellForRow({3, 0})->isSelected());

  s.table->cellForRow({1, 0})->setUserInteractionEnabled(false);
  s.driver.tap(s.driver.findText("Row 1"));
  EXPECT_EQ(s.rows->selected.size(), 1u) << "an interaction-off row is not selectable";

  s.table->reloadData();
  EXPECT_FALSE(s.table->indexPathForSelectedRow());
}
