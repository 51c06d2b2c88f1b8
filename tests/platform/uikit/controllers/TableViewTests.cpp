/*
 * Drives a table view through reuse, scrolling, sections, selection, separators, self-sizing rows
 * and reloads, and compares its geometry with worked-out numbers. The data structs serve as data
 * source, delegate or both, and several count or record what the table asks, which is how a test
 * sees needless calls. Setup goes in a fixed order: register the cell, set the data source and
 * delegate, add the table to the root view, run layout. IndexPath is written row first, then
 * section.
 */
#include "ControllerTestSupport.h"

#include "platform/uikit/TextMeasurer.h"
#include "platform/uikit/UIClassRegistry.h"
#include "platform/uikit/UITableView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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
    // Counts a cell as new if it was not reused and has no text yet. The text is set on the next
    // line, so a cell counts once. The cast needs InputCell to be registered as CountingCell.
    if (static_cast<CountingCell&>(*cell).reused == 0 && !cell->textLabel()->text()) ++made;
    // at throws for a row past the data, so a table that asks for a row that has gone does not
    // pass unnoticed.
    cell->textLabel()->setText(items.at(size_t(ip.row)));
    return cell;
  }
  void didSelectRow(UITableView&, IndexPath ip) override { selected.push_back(ip); }
};

struct TableScreen : Screen {
  std::shared_ptr<UITableView> table = UIView::make<UITableView>(CGRect{0, 0, 390, 440});
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
  // The table and its data are members, so they exist when the body runs; rows are filled in
  // before the data source is set, and the closing layout pass makes the first cells.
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
  // The three moves end at 2000 + 500 - 1500 = 1000. 1000 / 44 is 22.7, so row 22 is the first on
  // screen, and 1440 / 44 is 32.7, so row 32 is the last: eleven cells.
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
  // The drag ends at 300 and the deceleration at 440, which is 880 of content less 440 on show and
  // so the furthest the table can go.
  EXPECT_EQ(journal->calls,
            (std::vector<std::string>{"willBeginDragging", "didScroll 300", "didEndDragging decelerating",
                                      "didScroll 440", "didEndDecelerating"}));
  EXPECT_FALSE(s.table->isDecelerating());
}

TEST(TableViewTest, DequeueWithoutRegistrationGivesNothing) {
  TableScreen s(1);
  // An unregistered identifier gives null instead of a cell, so data sources that use the result
  // unchecked depend on registering first.
  EXPECT_EQ(s.table->dequeueReusableCell("SignatureCell"), nullptr);
  EXPECT_NE(s.table->dequeueReusableCell("InputCell"), nullptr);
}

TEST(TableViewTest, VisibleCellsFollowAReloadAtOnce) {
  TableScreen s(3);
  s.rows->items = {"Only"};
  s.table->reloadData();
  // No layout pass was run since the reload, so asking for the cells has to bring them up to date.
  auto cells = s.table->visibleCells();
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells.front()->textLabel()->text(), "Only");
}

TEST(TableViewTest, RowsBeyondTheLastLoadAreNeverAsked) {
  TableScreen s(3);
  s.rows->items.clear();  // the data shrank without a reload
  OSLog::clearRecords();
  // Row 2 was loaded before the data was cleared and is answered from the cell on show; asking
  // Rows for it would throw. Row 5 was outside even the three loaded rows, so it gives null and
  // one log line.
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

namespace {
struct Sectioned : UITableViewDataSource, UITableViewDelegate {
  long sections = 3, rows = 4;
  int heightAsked = 0;
  // When false, section 1 has no view of its own and falls back to its title like the others; the
  // test that changes it reloads afterwards.
  bool viewForSecond = true;
  long numberOfSections(UITableView&) override { return sections; }
  long numberOfRows(UITableView&, long) override { return rows; }
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath ip) override {
    auto cell = table.dequeueReusableCell("InputCell", ip);
    cell->textLabel()->setText("Item " + std::to_string(ip.section) + "." + std::to_string(ip.row));
    cell->setAccessoryType(ip.row == 0 ? UITableViewCellAccessoryType::checkmark
                                       : UITableViewCellAccessoryType::disclosureIndicator);
    return cell;
  }
  std::optional<std::string> titleForHeader(UITableView&, long s) override { return "Section " + std::to_string(s); }
  std::optional<std::string> titleForFooter(UITableView&, long s) override {
    return s == 2 ? std::optional<std::string>("Last words") : std::nullopt;
  }
  std::shared_ptr<UIView> viewForHeader(UITableView&, long s) override {
    if (s != 1 || !viewForSecond) return nullptr;
    auto v = UIView::make({0, 0, 100, 50});
    auto l = UIView::make<UILabel>({10, 10, 200, 20});
    l->setText("Custom header");
    v->addSubview(l);
    return v;
  }
  std::optional<CGFloat> heightForRow(UITableView&, IndexPath) override {
    ++heightAsked;
    return 44;
  }
};

struct SectionScreen : Screen {
  std::shared_ptr<UITableView> table;
  std::shared_ptr<Sectioned> data = std::make_shared<Sectioned>();
  // Rows come before sections in the arguments: (plain, 1000, 1) means one section of 1000 rows.
  explicit SectionScreen(UITableViewStyle style = UITableViewStyle::plain, long rows = 4, long sections = 3) {
    table = UIView::make<UITableView>(CGRect{0, 0, 390, 600}, style);
    show(controller("root"));
    data->rows = rows;
    data->sections = sections;
    table->registerClass<UITableViewCell>("InputCell");
    table->setDataSource(data);
    table->setTableDelegate(data);
    rootViewController(*window)->view()->addSubview(table);
    driver.layout();
  }
};
}  // namespace

TEST(TableViewTest, SectionHeadersAndFootersArePlacedAndFound) {
  SectionScreen s(UITableViewStyle::grouped);
  // Titles get views of the table's making; the delegate's view wins where it gives one.
  auto first = s.driver.findText("Section 0");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->superview()->superview(), s.table->headerView(0));
  EXPECT_EQ(s.table->rectForHeader(0), CGRect(0, 0, 390, 38));
  EXPECT_EQ(s.table->headerView(0)->frame(), s.table->rectForHeader(0));
  EXPECT_FALSE(s.driver.findText("Section 1")) << "the delegate's view replaces the title";
  ASSERT_TRUE(s.driver.findText("Custom header"));
  EXPECT_EQ(s.table->rectForHeader(1).size.height, 50) << "a view keeps its own height";
  // Header 0 takes 38, its four rows 176 and the custom header 50, so the first row of section 1
  // starts at 264.
  EXPECT_EQ(s.table->rectForRow({0, 1}).origin.y, 38 + 4 * 44 + 50);
  // The label reads section then row, while IndexPath takes row then section: Item 1.2 is row 2 of
  // section 1.
  EXPECT_TRUE(s.driver.tap(s.driver.findText("Item 1.2")));
  EXPECT_EQ(s.table->indexPathForSelectedRow(), (IndexPath{2, 1}));
  EXPECT_EQ(s.table->contentSize().height, 38 + 50 + 38 + 12 * 44 + 38);
  EXPECT_FALSE(s.driver.findText("Last words")) << "below the screen";
  // The content is 38 + 50 + 38 + 528 + 38 = 692 in a table of 600, so the scroll stops at 92: far
  // enough to pass header 0 and to show the footer, which starts at 654.
  s.driver.scroll(s.table, {0, 200});
  EXPECT_TRUE(s.driver.findText("Last words"));
  EXPECT_EQ(s.table->rectForFooter(2).origin.y, s.table->rectForRow({3, 2}).maxY());
  EXPECT_FALSE(s.table->headerView(0)) << "scrolled away";
}

TEST(TableViewTest, PlainHeadersFloatAndLeaveWhenTheirSectionHasGone) {
  SectionScreen s(UITableViewStyle::plain, 20);  // sections of 28 + 880 points
  // Takes away the 50-point view, so each section is a 28-point title header plus 20 rows of 44.
  s.data->viewForSecond = false;
  s.table->reloadData();
  s.driver.layout();
  s.driver.scroll(s.table, {0, 300});
  ASSERT_TRUE(s.table->headerView(0));
  EXPECT_EQ(s.table->headerView(0)->frame().origin.y, 300) << "floats at the top of what is shown";
  // 300 + 700 = 1000 is past the end of section 0, so its header is gone, and the header of
  // section 1, whose own place is at 908, floats at 1000.
  s.driver.scroll(s.table, {0, 700});  // section 0 ends at 908
  EXPECT_FALSE(s.table->headerView(0));
  ASSERT_TRUE(s.table->headerView(1));
  EXPECT_EQ(s.table->headerView(1)->frame().origin.y, 1000);
}

TEST(TableViewTest, RowGeometryIsKeptUntilAReloadOrAHeightChange) {
  SectionScreen s(UITableViewStyle::plain, 1000, 1);
  EXPECT_EQ(s.data->heightAsked, 1000);
  // 200 steps of 97 end at 19400. Less the 28-point header that is 19372, and 19372 / 44 is 440.3,
  // so row 440 is at the top. A repeated question in any of these steps would raise the count.
  for (int i = 0; i < 200; ++i) s.driver.scroll(s.table, {0, 97});
  EXPECT_EQ(s.data->heightAsked, 1000) << "scrolling and layout passes ask nothing again";
  EXPECT_EQ(s.table->indexPathsForVisibleRows().front(), (IndexPath{(200 * 97 - 28) / 44, 0}));
  // The delegate still answers 44, but a new row height throws the stored geometry away, so all
  // 1000 rows are asked about again; the reload then does the same.
  s.table->setRowHeight(50);
  s.driver.layout();
  EXPECT_EQ(s.data->heightAsked, 2000);
  s.table->reloadData();
  s.driver.layout();
  EXPECT_EQ(s.data->heightAsked, 3000);
}

TEST(TableViewTest, AccessoriesAndSeparatorsAreDrawn) {
  SectionScreen s(UITableViewStyle::grouped);
  auto cell = s.table->cellForRow({0, 0});
  ASSERT_TRUE(cell);
  auto strokes = [](const UIView& v) {
    int n = 0;
    for (auto& op : v.lastDrawOperations())
      if (op.kind == CGContextOperation::Kind::strokePath) ++n;
    return n;
  };
  std::vector<std::shared_ptr<UIView>> glyphs;
  for (auto& row : {s.table->cellForRow({0, 0}), s.table->cellForRow({1, 0})}) {
    std::shared_ptr<UIView> glyph;
    for (auto& v : row->subviews())
      if (v->className() == "UITableViewCellAccessoryGlyph") glyph = v;
    ASSERT_TRUE(glyph);
    EXPECT_TRUE(UITestDriver::isVisible(*glyph));
    EXPECT_EQ(strokes(*glyph), 1) << "a stroked mark";
    EXPECT_EQ(glyph->frame().maxX(), 390 - 16);
    glyphs.push_back(glyph);
  }
  auto check = glyphs[0]->lastDrawOperations().front(), chevron = glyphs[1]->lastDrawOperations().front();
  EXPECT_EQ(check.color, UIColor::systemBlue().cgColor()) << "a checkmark in the tint colour";
  EXPECT_EQ(chevron.color, UIColor::systemGray().cgColor());
  EXPECT_EQ(s.table->cellForRow({3, 0})->accessoryType(), UITableViewCellAccessoryType::disclosureIndicator);

  // A hairline under each row, inset at the leading edge; none under a grouped section's last row.
  auto line = cell->separatorView();
  EXPECT_TRUE(UITestDriver::isVisible(*line));
  // A third of a point high at the bottom of a 44-point row; it starts at 16 and runs to the right
  // edge, so it is 374 wide.
  EXPECT_EQ(line->frame(), CGRect(16, 44 - 1.0 / 3, 390 - 16, 1.0 / 3));
  EXPECT_TRUE(line->backgroundColor());
  EXPECT_FALSE(UITestDriver::isVisible(*s.table->cellForRow({3, 0})->separatorView()));
  s.table->setSeparatorStyle(UITableViewCellSeparatorStyle::none);
  EXPECT_FALSE(UITestDriver::isVisible(*line));
}

TEST(TableViewTest, SelfSizingRowsTakeTheirCellsConstraints) {
  struct Notes : UITableViewDataSource {
    std::vector<std::string> texts;
    long numberOfRows(UITableView&, long) override { return long(texts.size()); }
    std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath ip) override {
      auto cell = table.dequeueReusableCell("Note", ip);
      auto label = std::static_pointer_cast<UILabel>(cell->contentView()->viewWithTag(7));
      // A reused cell already holds the label, which is found by its tag; without this check each
      // reuse would add another label with its own constraints. A fresh cell has no such view, so
      // the label is built once per cell.
      if (!label) {
        label = UIView::make<UILabel>();
        label->setTag(7);
        label->setNumberOfLines(0);
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        auto content = cell->contentView();
        content->addSubview(label);
        // Pinned on all four sides, the label sets the height of the cell: its text plus 10 above
        // and 10 below.
        NSLayoutConstraint::activate({label->leadingAnchor().constraintEqualTo(content->leadingAnchor(), 16),
                                      label->trailingAnchor().constraintEqualTo(content->trailingAnchor(), -16),
                                      label->topAnchor().constraintEqualTo(content->topAnchor(), 10),
                                      label->bottomAnchor().constraintEqualTo(content->bottomAnchor(), -10)});
      }
      label->setText(texts.at(size_t(ip.row)));
      return cell;
    }
  };
  // An estimate may change how the table gets there but not the result, so both values are held to
  // the same numbers.
  for (CGFloat estimate : {0.0, 44.0}) {
    Screen s;
    // Ten points a character, twenty a line, wrapped at whole characters.
    TextMeasurer::setCurrent(std::make_shared<FixedTextMeasurer>([](const TextMeasurer::Request& r) {
      double total = 10.0 * double(r.text->length());
      // A limit of 1e9 or more counts as unbounded and gives one line; a smaller one is rounded
      // down to whole characters, 357 to 350.
      double width = r.limit.width >= 1e9 ? total : std::floor(r.limit.width / 10) * 10;
      // A width of 0 would divide by zero, so it is answered as a single line.
      return CGSize{std::min(total, width), width > 0 ? 20 * std::ceil(total / width) : 20};
    }));
    s.show(s.controller("root"));
    auto notes = std::make_shared<Notes>();
    // The label gets 382 - 32 = 350. 71 letters are 710 points, and 710 / 350 rounds up to 3
    // lines, so 60 + 20 makes 80; the one-line rows are 20 + 20 = 40.
    notes->texts = {"short", std::string(71, 'w'), "x"};  // one line, three lines of 350, one line
    auto table = UIView::make<UITableView>(CGRect{0, 0, 382, 600});
    table->registerClass<UITableViewCell>("Note");
    table->setRowHeight(UITableViewAutomaticDimension);
    table->setEstimatedRowHeight(estimate);
    table->setDataSource(notes);
    rootViewController(*s.window)->view()->addSubview(table);
    s.driver.layout();
    EXPECT_EQ(table->rectForRow({0, 0}), CGRect(0, 0, 382, 40)) << estimate;
    EXPECT_EQ(table->rectForRow({1, 0}), CGRect(0, 40, 382, 80)) << estimate;
    EXPECT_EQ(table->rectForRow({2, 0}).origin.y, 120) << estimate;
    EXPECT_EQ(table->contentSize().height, 160) << estimate;
    EXPECT_EQ(table->cellForRow({1, 0})->frame().size.height, 80) << estimate;
  }
}

TEST(TableViewTest, ScrollToRowPlacesTheRowAsAsked) {
  TableScreen s(100);  // 44-point rows in 440
  // Worked figures: middle puts the row's centre, 1320 + 22, at half the table height, giving
  // 1122; bottom lines up the row's end at 1364 with the table's, giving 924; top for row 98 would
  // be 4312 but stops at 3960. With none the table moves as little as it can: down to 924 for a
  // row below, up to 132 for one above.
  struct Case {
    UITableViewScrollPosition position;
    long row;
    CGFloat startY, expectedY;
  } cases[] = {
      {UITableViewScrollPosition::top, 30, 0, 30 * 44},
      {UITableViewScrollPosition::middle, 30, 0, 30 * 44 + 22 - 220},
      {UITableViewScrollPosition::bottom, 30, 0, 31 * 44 - 440},
      {UITableViewScrollPosition::top, 98, 0, 4400 - 440},  // never past the end
      {UITableViewScrollPosition::bottom, 2, 0, 0},         // nor before the start
      {UITableViewScrollPosition::none, 5, 0, 0},           // already shown: stays
      {UITableViewScrollPosition::none, 30, 0, 31 * 44 - 440},
      {UITableViewScrollPosition::none, 3, 1000, 3 * 44},
  };
  for (auto& c : cases) {
    // Each case sets its own start, because with none the result depends on where the table was
    // before.
    s.table->setContentOffset({0, c.startY});
    s.table->scrollToRow({c.row, 0}, c.position, false);
    s.driver.layout();
    EXPECT_EQ(s.table->contentOffset().y, c.expectedY) << int(c.position) << " row " << c.row;
    auto visible = s.table->indexPathsForVisibleRows();
    EXPECT_NE(std::find(visible.begin(), visible.end(), IndexPath{c.row, 0}), visible.end());
  }
}

TEST(TableViewTest, AHeaderSizedByItsConstraintsTakesTheirHeight) {
  struct Headed : UITableViewDataSource, UITableViewDelegate {
    long numberOfRows(UITableView&, long) override { return 2; }
    std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath ip) override {
      return table.dequeueReusableCell("InputCell", ip);
    }
    std::shared_ptr<UIView> viewForHeader(UITableView&, long) override {
      auto header = UIView::make<UITableViewHeaderFooterView>();
      auto label = UIView::make<UILabel>();
      label->setText("Signed documents");
      label->setTranslatesAutoresizingMaskIntoConstraints(false);
      header->contentView()->addSubview(label);
      auto c = header->contentView();
      // Nothing pins the trailing edge, so the label keeps its text's width, 16 characters at 10
      // points = 160, while top and bottom fix the height at 20 + 20 + 8 = 48.
      NSLayoutConstraint::activate({label->leadingAnchor().constraintEqualTo(c->leadingAnchor(), 16),
                                    label->topAnchor().constraintEqualTo(c->topAnchor(), 20),
                                    label->bottomAnchor().constraintEqualTo(c->bottomAnchor(), -8)});
      return header;
    }
    std::optional<CGFloat> heightForHeader(UITableView&, long) override { return UITableViewAutomaticDimension; }
  };
  Screen s;
  TextMeasurer::setCurrent(std::make_shared<FixedTextMeasurer>([](const TextMeasurer::Request& r) {
    return CGSize{10.0 * double(r.text->length()), 20};
  }));
  s.show(s.controller("root"));
  auto data = std::make_shared<Headed>();
  auto table = UIView::make<UITableView>(CGRect{0, 0, 390, 600});
  table->registerClass<UITableViewCell>("InputCell");
  table->setDataSource(data);
  table->setTableDelegate(data);
  rootViewController(*s.window)->view()->addSubview(table);
  s.driver.layout();
  EXPECT_EQ(table->rectForHeader(0), CGRect(0, 0, 390, 20 + 20 + 8));
  EXPECT_EQ(table->rectForRow({0, 0}).origin.y, 48);
  ASSERT_TRUE(s.driver.findText("Signed documents"));
  EXPECT_EQ(s.driver.findText("Signed documents")->frame(), CGRect(16, 20, 160, 20));
}

namespace {
// A content-size observer, as a table that sizes itself to its rows is.
class SizeWatchingTable : public UITableView {
 public:
  using UITableView::UITableView;
  std::vector<CGFloat> heights;
  void setContentSize(CGSize size) override {
    // The size goes to the base class first, so the table already has it when the height is
    // recorded; leaving this call out would leave the content size unset.
    UITableView::setContentSize(size);
    heights.push_back(size.height);
  }
};
}  // namespace

TEST(TableViewTest, AReloadAnswersTheNewCountsAtOnceThroughTheContentSizeSetter) {
  Screen s;
  s.show(s.controller("root"));
  auto table = UIView::make<SizeWatchingTable>(CGRect{0, 0, 390, 440});
  auto rows = std::make_shared<Rows>();
  rows->items = {"a", "b", "c"};
  table->registerClass<CountingCell>("InputCell");
  table->setDataSource(rows);
  table->setTableDelegate(rows);
  rootViewController(*s.window)->view()->addSubview(table);
  s.driver.layout();
  ASSERT_FALSE(table->heights.empty()) << "the table's size goes through the scroll view's setter";
  EXPECT_EQ(table->heights.back(), 3 * 44);
  // From three rows to seven, so the figures below differ from the old ones: 132 points become
  // 308, and row 6 exists at 264.
  rows->items = {"a", "b", "c", "d", "e", "f", "g"};
  table->reloadData();
  // No layout pass in between: the counts and geometry are the reloaded data's.
  EXPECT_EQ(table->numberOfSections(), 1);
  EXPECT_EQ(table->numberOfRows(0), 7);
  EXPECT_EQ(table->contentSize().height, 7 * 44);
  EXPECT_EQ(table->heights.back(), 7 * 44) << "observers see it";
  EXPECT_EQ(table->rectForRow({6, 0}), CGRect(0, 6 * 44, 390, 44));
}

TEST(TableViewDeathTest, AStaleIndexPathStopsATest) {
  // This GoogleTest style starts the test program afresh for the child process instead of carrying
  // on from a plain fork, which matters when threads are running. The screens are built inside the
  // statements, so they live in that child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TableScreen s(3);
        s.table->scrollToRow({7, 0}, UITableViewScrollPosition::top, false);
      },
      "row 7 of section 0");
  EXPECT_DEATH(
      {
        TableScreen s(3);
        s.table->selectRow(IndexPath{0, 2}, false, UITableViewScrollPosition::none);
      },
      "row 0 of section 2");
}

TEST(TableViewTest, OutsideATestAStaleIndexPathIsLoggedAndChangesNothing) {
  TableScreen s(30);
  // Turns the fatal stop into a log line, the mode in which a stale path must be reported and
  // otherwise ignored.
  s.env->setOffMainFatal(false);
  s.table->selectRow(IndexPath{1, 0}, false, UITableViewScrollPosition::none);
  s.table->setContentOffset({0, 88});
  OSLog::clearRecords();
  s.table->scrollToRow({30, 0}, UITableViewScrollPosition::top, false);
  s.table->selectRow(IndexPath{0, 1}, false, UITableViewScrollPosition::top);
  EXPECT_EQ(Screen::logLinesContaining("row 30 of section 0"), 1);
  EXPECT_EQ(Screen::logLinesContaining("row 0 of section 1"), 1);
  for (auto& r : OSLog::records()) EXPECT_EQ(r.type, OSLogType::error) << r.message;
  EXPECT_EQ(s.table->contentOffset().y, 88);
  EXPECT_EQ(s.table->indexPathForSelectedRow(), (IndexPath{1, 0}));
}

TEST(TableViewTest, PlainTablesDrawFillerSeparatorsUnderTheLastRow) {
  // Picks out the filler lines by what they are: visible subviews thinner than a point that are
  // neither cells nor the footer view. The footer is named because the one used below has no
  // height and would pass the size test.
  auto fillers = [](UITableView& table) {
    std::vector<CGFloat> bottoms;
    for (auto& v : table.subviews())
      if (!std::dynamic_pointer_cast<UITableViewCell>(v) && v != table.tableFooterView() &&
          UITestDriver::isVisible(*v) && v->frame().size.height < 1)
        bottoms.push_back(v->frame().maxY());
    return bottoms;
  };
  TableScreen plain(3);  // 132 points of rows in 440
  // The rows end at 132 and the lines go on at 44-point steps, the first at 132 + 44 = 176, down
  // to the table's edge at 440.
  EXPECT_EQ(fillers(*plain.table), (std::vector<CGFloat>{176, 220, 264, 308, 352, 396, 440}));
  for (CGFloat y : fillers(*plain.table)) EXPECT_GT(y, plain.table->contentSize().height);
  auto footer = UIView::make(CGRect{0, 0, 390, 0});
  plain.table->setTableFooterView(footer);
  plain.driver.layout();
  EXPECT_TRUE(fillers(*plain.table).empty()) << "a footer view ends the table";
  SectionScreen grouped(UITableViewStyle::grouped, 1, 1);
  EXPECT_TRUE(fillers(*grouped.table).empty());
  TableScreen none(3);
  none.table->setSeparatorStyle(UITableViewCellSeparatorStyle::none);
  none.driver.layout();
  EXPECT_TRUE(fillers(*none.table).empty());
}

TEST(TableViewTest, ScrollViewsAndTablesClipToTheirBounds) {
  TableScreen s(30);
  auto scroll = UIView::make<UIScrollView>(CGRect{0, 500, 390, 100});
  EXPECT_TRUE(scroll->clipsToBounds());
  EXPECT_TRUE(s.table->clipsToBounds());
  EXPECT_FALSE(UIView::make()->clipsToBounds());
  // Sits at 150 to 170 in content of which 0 to 100 is on show at first; after scrolling by 100
  // the view covers 100 to 200.
  auto inside = UIView::make<UILabel>(CGRect{0, 150, 100, 20});
  inside->setText("Below the fold");
  scroll->addSubview(inside);
  rootViewController(*s.window)->view()->addSubview(scroll);
  s.driver.layout();
  EXPECT_FALSE(s.driver.findText("Below the fold")) << "outside the scroll view's bounds";
  scroll->setContentSize({390, 300});
  s.driver.scroll(scroll, {0, 100});
  EXPECT_TRUE(s.driver.findText("Below the fold"));
}

namespace {
struct NibRows : UITableViewDataSource {
  long count = 40;
  long numberOfRows(UITableView&, long) override { return count; }
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath ip) override {
    return table.dequeueReusableCell("NibCell", ip);
  }
};
}  // namespace

TEST(TableViewTest, ARegisteredNibIsReadOncePerRegistration) {
  Screen s;
  s.show(s.controller("root"));
  auto write = [](const std::string& text) {
    UIClassRegistry::shared().registerNib("OnceCell",
                                          R"(<interface><object class="UITableViewCell" id="cell" frame="0 0 390 44">)"
                                          R"(<object class="UILabel" id="l" text=")" +
                                              text + R"(" frame="16 0 200 44"/></object></interface>)");
  };
  write("First file");
  auto table = UIView::make<UITableView>(CGRect{0, 0, 390, 440});
  auto rows = std::make_shared<NibRows>();
  table->registerNib("OnceCell", "NibCell");
  // Registers new contents under the same name after the table has taken the first. Scrolling on
  // then asks for further rows, and their cells must still come from the first.
  write("Changed file");
  table->setDataSource(rows);
  rootViewController(*s.window)->view()->addSubview(table);
  s.driver.layout();
  s.driver.scroll(table, {0, 1200});
  EXPECT_TRUE(s.driver.findText("First file"));
  EXPECT_FALSE(s.driver.findText("Changed file")) << "every cell comes from the file as registered";
  table->registerNib("OnceCell", "NibCell");
  // The extra row is added before the scroll to row 40, which would not exist with a count of 40
  // and would make the path a stale one.
  rows->count = 41;
  table->reloadData();
  table->scrollToRow({40, 0}, UITableViewScrollPosition::bottom, false);
  s.driver.layout();
  EXPECT_TRUE(s.driver.findText("First file")) << "reused cells";
}

namespace {
// A registration form: every row sizes itself, the signature pad last and tall.
struct Form : UITableViewDataSource, UITableViewDelegate {
  // The signature pad is one more row after these, so its index equals kRows and the table has 21
  // rows.
  static constexpr long kRows = 20;
  CGFloat rowHeight = 72, padHeight = 300;
  int heightsAsked = 0;
  long numberOfRows(UITableView&, long) override { return kRows + 1; }
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath ip) override {
    auto cell = table.dequeueReusableCell("Row", ip);
    auto content = cell->contentView();
    // A reused cell still carries its old filler; kept beside the new one, its fixed height, say
    // 72 against 300, would contradict it.
    for (auto& old : content->subviews()) old->removeFromSuperview();
    auto filler = UIView::make();
    filler->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(filler);
    NSLayoutConstraint::activate(
        {filler->leadingAnchor().constraintEqualTo(content->leadingAnchor()),
         filler->trailingAnchor().constraintEqualTo(content->trailingAnchor()),
         filler->topAnchor().constraintEqualTo(content->topAnchor()),
         filler->bottomAnchor().constraintEqualTo(content->bottomAnchor()),
         filler->heightAnchor().constraintEqualToConstant(ip.row < kRows ? rowHeight : padHeight)});
    return cell;
  }
  std::optional<CGFloat> heightForRow(UITableView&, IndexPath) override {
    ++heightsAsked;
    return UITableViewAutomaticDimension;
  }
};
}  // namespace

TEST(TableViewTest, AReloadScrolledDownShowsRowsMeasuredAgainNeverAnEmptyTable) {
  Screen s;
  s.show(s.controller("root"));
  auto form = std::make_shared<Form>();
  auto table = UIView::make<UITableView>(CGRect{0, 0, 390, 440});
  table->registerClass<UITableViewCell>("Row");
  table->setDataSource(form);
  table->setTableDelegate(form);
  rootViewController(*s.window)->view()->addSubview(table);
  s.driver.layout();
  // Scrolled down to the pad, as a person signing is: each row is measured as it comes in.
  for (int drag = 0; drag < 12; ++drag) s.driver.scroll(table, {0, 400});
  // 20 * 72 + 300 = 1740, so the furthest offset is 1740 - 440 = 1300; the twelve drags of 400 add
  // up to 4800 and stop there.
  const CGFloat total = Form::kRows * 72 + 300;
  ASSERT_EQ(table->contentSize().height, total);
  ASSERT_EQ(table->contentOffset().y, total - 440);
  const int asked = form->heightsAsked;

  // The rows off screen go back to their estimate, so the content shrinks under the offset: the
  // offset comes back within it and the rows it shows are measured again.
  table->reloadData();
  s.driver.layout();
  EXPECT_GT(form->heightsAsked, asked) << "the delegate is asked again";
  const CGFloat offset = table->contentOffset().y;
  EXPECT_LE(offset, table->contentSize().height - 440);
  auto shown = table->indexPathsForVisibleRows();
  ASSERT_FALSE(shown.empty()) << "rows where the finger is, not an empty table";
  for (auto& ip : shown) EXPECT_EQ(table->rectForRow(ip).size.height, ip.row < Form::kRows ? 72 : 300) << ip.row;
  EXPECT_GE(table->rectForRow(shown.back()).maxY(), offset + 440) << "what is shown is filled";

  // A row that changed is measured at its new size.
  form->padHeight = 200;
  table->reloadData();
  // The pad may be off screen and on its estimate after the reload; dragging to the end brings it
  // in and gets it measured.
  for (int drag = 0; drag < 12; ++drag) s.driver.scroll(table, {0, 400});
  EXPECT_EQ(table->rectForRow({Form::kRows, 0}).size.height, 200);
}
