/*
 * Tests the drop-down list from its layout arithmetic to its behaviour on screen, on a window of
 * 375 by 800 points. A fixture ties a list to an anchor view, and showing goes through a call, a
 * settling pass and a short advance that ends the entrance. At most one list is visible at a time,
 * a state shared by the lists, so tests read it to see which one is open. Keyboard notices, taps,
 * selection callbacks and access by name act on the same list, and the later tests cover row
 * files, cell looks and default appearance.
 */
#include "KORVANE_PELLIX/ui/widgets/DropDown.h"

#include "KORVANE_PELLIX/ui/widgets/DropDownCell.h"
#include "KORVANE_PELLIX/ui/widgets/SelectedRowView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UINib.h"
#include "tests/KORVANE_PELLIX/ui/widgets/WidgetsTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

std::vector<std::string> options(int count) {
  std::vector<std::string> out;
  // The names count from one while rows count from zero, so row 1 reads "Option 2".
  for (int i = 0; i < count; ++i) out.push_back("Option " + std::to_string(i + 1));
  return out;
}

// A list against an anchor view on the host screen, with its deferred set-up run.
struct ListFixture : WidgetHarness {
  // The anchor's bottom edge is at 140, and the offset of 40 set below starts the list there
  // instead of over the anchor.
  std::shared_ptr<UIView> anchor = UIView::make(CGRect{10, 100, 200, 40});
  std::shared_ptr<DropDown> list = UIView::make<DropDown>();
  std::vector<std::string> log;

  ListFixture() {
    root()->addSubview(anchor);
    list->setAnchorView(anchor);
    list->setBottomOffset({0, 40});
    list->setDataSource(options(5));
    settle();
  }
  /// Shows `which` and lets its entrance finish.
  DropDown::ShowResult show(const std::shared_ptr<DropDown>& which) {
    // The answer is taken at the call, before layout and time move on, so it is what a caller
    // would get at once.
    auto result = which->show();
    settle();
    advance(0.2);
    return result;
  }
  void postKeyboard(const std::string& name, CGRect end) {
    // The notice carries only the keyboard's final frame, which is what the list has to work from.
    NotificationCenter::defaultCenter().post(name, nullptr, {{UIKeyboardFrameEndUserInfoKey, end}});
    settle();
  }
  CGRect containerFrame() const {
    // A null target converts to window coordinates, so the result can be compared directly with
    // anchor positions in the window.
    return list->tableViewContainer()->convertRectTo(list->tableViewContainer()->bounds(), nullptr);
  }
};

TEST(DropDownTest, LayoutKeepsClearOfTheWindowEdgesAndTheKeyboard) {
  struct Case {
    const char* what;
    CGRect anchor;
    int count;
    DropDown::Direction direction;
    CGPoint topOffset, bottomOffset;
    // An empty width means the list takes its width from the anchor, and an empty keyboard top
    // means no keyboard notice is posted.
    std::optional<CGFloat> width;
    std::optional<CGFloat> keyboardTop;
    DropDownLayout expected;
  };
  // This offset is the anchor's height, so a list opened downwards begins at the anchor's bottom
  // edge.
  const CGPoint below{0, 40};
  // Rows are 30 points high and 20 points stay free at the edges, so lists end at 780, or 20 above
  // a keyboard. Twenty-five rows from 140 would end at 890: 110 are cut and 750 - 110 = 640
  // remain. For "strictly less", going down from 400 cuts 1000 - 780 = 220, while going up from
  // 440 starts at -160 and cuts 180, so the list opens above. Raising that lower edge by 40 makes
  // it 220 on both sides, and the list stays below.
  const Case cases[] = {
      {"five rows under the anchor",
       {10, 100, 200, 40},
       5,
       DropDown::Direction::any,
       {},
       below,
       {},
       {},
       {10, 140, 200, 0, 150, true}},
      {"twenty rows fit above the margin",
       {10, 100, 200, 40},
       20,
       DropDown::Direction::any,
       {},
       below,
       {},
       {},
       {10, 140, 200, 0, 600, true}},
      {"twenty-five rows are cut at 780",
       {10, 100, 200, 40},
       25,
       DropDown::Direction::bottom,
       {},
       below,
       {},
       {},
       {10, 140, 200, 110, 640, true}},
      {"the keyboard's top less the margin",
       {10, 100, 200, 40},
       20,
       DropDown::Direction::bottom,
       {},
       below,
       {},
       500,
       {10, 140, 200, 260, 340, true}},
      {"a keyboard over the whole room below",
       {10, 700, 200, 40},
       5,
       DropDown::Direction::bottom,
       {},
       below,
       {},
       500,
       {10, 740, 200, 410, -260, false}},
      {"any: above only when strictly less is cut",
       {10, 400, 200, 40},
       20,
       DropDown::Direction::any,
       {},
       {},
       {},
       {},
       {10, 20, 200, 180, 420, true}},
      {"any: a tie stays below",
       {10, 400, 200, 40},
       20,
       DropDown::Direction::any,
       {0, -40},
       {},
       {},
       {},
       {10, 400, 200, 220, 380, true}},
      {"above the anchor, pinned at the top margin",
       {10, 100, 200, 40},
       5,
       DropDown::Direction::top,
       {},
       below,
       {},
       {},
       {10, 20, 200, 30, 120, true}},
      {"too wide for the room on the right moves left",
       {100, 100, 200, 40},
       5,
       DropDown::Direction::any,
       {},
       below,
       300,
       {},
       {75, 140, 300, 0, 150, true}},
      {"wider than the window takes its width",
       {100, 100, 200, 40},
       5,
       DropDown::Direction::any,
       {},
       below,
       400,
       {},
       {0, 140, 375, 0, 150, true}},
      {"an offset x narrows the list so the right edges meet",
       {10, 100, 200, 40},
       5,
       DropDown::Direction::any,
       {},
       {10, 40},
       {},
       {},
       {20, 140, 190, 0, 150, true}},
      {"no options cannot show",
       {10, 100, 200, 40},
       0,
       DropDown::Direction::any,
       {},
       below,
       {},
       {},
       {10, 140, 200, 0, 0, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case builds its own fixture, so offsets, width and options set for one do not carry
    // over to the next.
    ListFixture f;
    f.anchor->setFrame(c.anchor);
    f.list->setDirection(c.direction);
    f.list->setTopOffset(c.topOffset);
    f.list->setBottomOffset(c.bottomOffset);
    f.list->setWidth(c.width);
    f.list->setDataSource(options(c.count));
    // The keyboard reaches from its top down to the window's end at 800, hence the height of 800
    // less the top.
    if (c.keyboardTop) f.postKeyboard(UIKeyboardWillShowNotification, {0, *c.keyboardTop, 375, 800 - *c.keyboardTop});
    // The layout is computed without showing the list, so the numbers are checked apart from views
    // and animation.
    DropDownLayout got = f.list->computeLayout();
    EXPECT_EQ(got.x, c.expected.x);
    EXPECT_EQ(got.y, c.expected.y);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.offscreenHeight, c.expected.offscreenHeight);
    EXPECT_EQ(got.visibleHeight, c.expected.visibleHeight);
    EXPECT_EQ(got.canBeDisplayed, c.expected.canBeDisplayed);
  }
}

TEST(DropDownTest, AShownListStandsWhereItsLayoutSaysAndScrollsOnlyWhenCut) {
  ListFixture f;
  auto shown = f.show(f.list);
  EXPECT_TRUE(shown.canBeDisplayed);
  EXPECT_EQ(shown.offscreenHeight, 0);
  EXPECT_EQ(f.list->superview(), f.harness.window());
  EXPECT_EQ(f.list->frame(), CGRect(0, 0, 375, 800)) << "over the whole window";
  EXPECT_EQ(f.containerFrame(), CGRect(10, 140, 200, 150));
  // All five rows fit, so there is nothing to scroll. The same flag turns on below when 25 rows
  // are cut.
  EXPECT_FALSE(f.list->tableView()->isScrollEnabled());
  EXPECT_EQ(f.list->alpha(), 1);
  EXPECT_TRUE(f.list->tableViewContainer()->transform().isIdentity());
  EXPECT_EQ(f.list->accessibilityIdentifier(), "drop_down");
  EXPECT_TRUE(f.driver().findText("Option 5")) << f.driver().dumpViews();

  // The options change while the list is open, and the settling pass alone must resize it, without
  // another show.
  f.list->setDataSource(options(25));
  f.settle();
  EXPECT_EQ(f.containerFrame(), CGRect(10, 140, 200, 640));
  EXPECT_TRUE(f.list->tableView()->isScrollEnabled());

  // A keyboard that leaves no room for a row hides the shown list at its next constraint pass.
  f.list->setDirection(DropDown::Direction::bottom);
  // With the direction fixed to the bottom the list cannot move above its anchor. The limit
  // becomes 150 - 20 = 130, above the list's own start at 140, so the visible height is 750 - 760
  // = -10.
  f.postKeyboard(UIKeyboardWillShowNotification, {0, 150, 375, 650});
  f.advance(0.2);
  EXPECT_EQ(DropDown::visibleDropDown(), nullptr);
  EXPECT_EQ(f.list->superview(), nullptr);
  EXPECT_TRUE(f.goesIdle());
}

// A screen that makes its list as it loads and shows it as soon as it appears.
class SortScreen : public UIViewController {
 public:
  using UIViewController::UIViewController;
  std::shared_ptr<UIView> anchor = UIView::make(CGRect{20, 200, 160, 44});
  std::shared_ptr<DropDown> list;
  DropDown::ShowResult shown;
  void viewDidLoad() override {
    view()->addSubview(anchor);
    // The anchor joins the view before the list is made on it. The last argument moves the list
    // down by the anchor's height of 44.
    list = DropDown::make(anchor, {}, {"Newest first", "Oldest first"}, {}, {0, 44});
  }
  // The result is kept in a member because the call happens inside the screen's own life cycle,
  // where the test cannot catch it.
  void viewDidAppear(bool) override { shown = list->show(); }
};

TEST(DropDownTest, AScreenShowsItsListFromDidAppear) {
  WidgetHarness h;
  auto screen = UIViewController::make<SortScreen>();
  h.harness.show(screen);
  h.advance(0.2);
  EXPECT_TRUE(screen->shown.canBeDisplayed);
  EXPECT_EQ(DropDown::visibleDropDown(), screen->list);
  auto container = screen->list->tableViewContainer();
  // The y is 200 + 44 = 244, the width of 160 is the anchor's, and two rows of 30 make 60.
  EXPECT_EQ(container->convertRectTo(container->bounds(), nullptr), CGRect(20, 244, 160, 60));
  EXPECT_EQ(screen->list->tableView()->backgroundColor(), UIColor::white(0.94, 1));
  EXPECT_TRUE(h.driver().findText("Oldest first"));
  EXPECT_TRUE(h.goesIdle());
}

TEST(DropDownTest, ShowingHidesTheOtherListFirstAndAShownListIsLeftAlone) {
  ListFixture f;
  auto other = UIView::make<DropDown>();
  other->setAnchorView(f.anchor);
  other->setDataSource(options(3));
  // Both lists write to one log, so it records the order of callbacks between them as well as
  // which ones ran.
  f.list->setWillShowAction([&] { f.log.push_back("list.willShow"); });
  f.list->setCancelAction([&] { f.log.push_back("list.cancel"); });
  other->setWillShowAction([&] { f.log.push_back("other.willShow"); });
  other->setCancelAction([&] { f.log.push_back("other.cancel"); });
  f.settle();

  f.show(f.list);
  EXPECT_EQ(DropDown::visibleDropDown(), f.list);
  f.show(other);
  // The open list is cancelled before the new one announces itself. The order matters to a screen
  // that uses these callbacks to track which list is open.
  EXPECT_EQ(f.log, (std::vector<std::string>{"list.willShow", "list.cancel", "other.willShow"}));
  EXPECT_EQ(DropDown::visibleDropDown(), other);
  EXPECT_EQ(f.list->superview(), nullptr) << "the other list left the window after its exit";
  EXPECT_TRUE(f.list->isHidden());

  f.log.clear();
  // The call goes straight to the list and not through the fixture, so no settling or time could
  // hide a callback made at once.
  auto again = other->show();
  EXPECT_TRUE(again.canBeDisplayed);
  EXPECT_EQ(again.offscreenHeight, 0);
  EXPECT_TRUE(f.log.empty()) << "no callback for a list already shown";

  // Shown again within its exit: the late end of that exit leaves it shown.
  other->hide();
  f.settle();
  other->show();
  // Half a second is more than the 0.2 these tests allow for an exit, so a leftover ending would
  // have struck by now.
  f.advance(0.5);
  EXPECT_EQ(other->superview(), f.harness.window());
  EXPECT_FALSE(other->isHidden());
  EXPECT_EQ(other->alpha(), 1);

  // The dynamic form answers the same pair by name.
  auto byName = std::any_cast<std::map<std::string, std::any>>(other->perform("show"));
  EXPECT_EQ(byName.size(), 2u);
  EXPECT_TRUE(std::any_cast<bool>(byName.at("canBeDisplayed")));
  EXPECT_EQ(std::any_cast<CGFloat>(byName.at("offScreenHeight")), 0);
}

TEST(DropDownTest, WithoutAnActiveWindowOrOptionsNothingShows) {
  ListFixture f;
  // With its window hidden the harness has no active window to offer, though the list has an
  // anchor and five options.
  f.harness.window()->setHidden(true);
  auto result = f.list->show();
  f.settle();
  EXPECT_FALSE(result.canBeDisplayed);
  EXPECT_EQ(result.offscreenHeight, 0);
  EXPECT_EQ(f.list->superview(), nullptr);
  EXPECT_EQ(DropDown::visibleDropDown(), nullptr);

  // The window is back before the options are emptied, so the missing options are the only reason
  // left for the refusal.
  f.harness.window()->setHidden(false);
  f.list->setDataSource({});
  EXPECT_FALSE(f.list->show().canBeDisplayed);
  f.settle();
  EXPECT_EQ(f.list->superview(), nullptr) << "a list that cannot show does not linger in the window";
}

TEST(DropDownTest, SingleSelectionReportsAndClosesMultipleSelectionStaysOpen) {
  ListFixture f;
  std::vector<std::pair<long, std::string>> chosen;
  f.list->setSelectionAction([&](long index, const std::string& item) { chosen.emplace_back(index, item); });
  f.list->setCancelAction([&] { f.log.push_back("cancel"); });
  f.show(f.list);
  // The index path gives the row first and the section second, so this taps the second option.
  ASSERT_TRUE(f.driver().tap(f.list->tableView()->cellForRow({1, 0})));
  f.advance(0.2);
  EXPECT_EQ(chosen, (std::vector<std::pair<long, std::string>>{{1, "Option 2"}}));
  EXPECT_TRUE(f.log.empty()) << "a choice is no cancellation";
  // After a single choice the list keeps no selection, so it opens with none marked next time.
  EXPECT_TRUE(f.list->selectedRowIndices().empty());
  EXPECT_EQ(f.list->superview(), nullptr);

  std::vector<std::vector<long>> reported;
  // Setting this action is what switches the list to multiple selection; the taps below no longer
  // close it.
  f.list->setMultiSelectionAction([&](const std::vector<long>& indices, const std::vector<std::string>& items) {
    reported.push_back(indices);
    f.log.push_back("multi " + std::to_string(items.size()));
  });
  f.list->setSelectionAction(
      [&](long index, const std::string&) { f.log.push_back("single " + std::to_string(index)); });
  f.show(f.list);
  // An assertion inside a lambda leaves only the lambda, so a failed tap is recorded but the test
  // goes on.
  auto tapRow = [&](long row) { ASSERT_TRUE(f.driver().tap(f.list->tableView()->cellForRow({row, 0}))); };
  tapRow(0);
  tapRow(2);
  tapRow(0);
  f.advance(0.2);
  // The report holds the whole selection after each tap, not the row tapped: 0 gives {0}, 2 gives
  // {0, 2}, and 0 again leaves {2}. The single action runs before the multiple one when a row is
  // added.
  EXPECT_EQ(reported, (std::vector<std::vector<long>>{{0}, {0, 2}, {2}}));
  EXPECT_EQ(f.log, (std::vector<std::string>{"single 0", "multi 1", "single 2", "multi 2", "multi 1"}))
      << "a second tap removes the row without the single action";
  EXPECT_EQ(DropDown::visibleDropDown(), f.list) << "still open";
  EXPECT_EQ(f.list->selectedRowIndices(), (std::set<long>{2}));

  f.list->setDataSource(options(4));
  EXPECT_TRUE(f.list->selectedRowIndices().empty()) << "new options forget the selection";
}

TEST(DropDownTest, SelectionOperationsByIndex) {
  ListFixture f;
  f.show(f.list);
  f.list->selectRow(2);
  EXPECT_EQ(f.list->selectedRowIndices(), (std::set<long>{2}));
  // The index and the item are read while one row is selected. The two sources of selection, the
  // list's own set and the table's, agree here and part ways in the next step.
  EXPECT_EQ(f.list->indexForSelectedRow(), 2);
  EXPECT_EQ(f.list->selectedItem(), "Option 3");
  // The call by name clears the table's mark but not the list's set, so the set still holds 2
  // while the selected index is empty.
  f.list->perform("deselectRow:", 2L);
  EXPECT_EQ(f.list->selectedRowIndices(), (std::set<long>{2})) << "by name: the table only";
  EXPECT_EQ(f.list->indexForSelectedRow(), std::nullopt);
  // The list's own method removes the row from the set, the part that the call by name left
  // behind.
  f.list->deselectRowAt(2);
  EXPECT_TRUE(f.list->selectedRowIndices().empty());

  f.list->selectRowsAt(std::set<long>{1, 3});
  // Valid rows run from 0 to 4, so 99, -1 and -4 name none, and the set {1, 3} must survive all
  // three calls.
  f.list->selectRow(99);
  f.list->selectRow(-1);
  f.list->deselectRowAt(-4);
  EXPECT_EQ(f.list->selectedRowIndices(), (std::set<long>{1, 3})) << "indices naming no row are ignored";
  // An empty index is not ignored like a bad one: it clears the whole selection.
  f.list->selectRowAt(std::nullopt);
  EXPECT_TRUE(f.list->selectedRowIndices().empty());
}

TEST(DropDownTest, DismissModesOnTheBackground) {
  ListFixture f;
  int pressed = 0, cancelled = 0;
  auto button = UIButton::button(UIButtonType::system);
  button->setFrame({250, 600, 100, 44});
  button->setTitle("Behind", UIControlStateNormal);
  button->addAction([&](UIControl&) { ++pressed; }, UIControlEventTouchUpInside);
  f.root()->addSubview(button);
  f.list->setCancelAction([&] { ++cancelled; });
  // This is the button's middle: 250 + 50 and 600 + 22. It lies outside the list, which covers x
  // 10 to 210 and y 140 to 290, so a tap lands on the list's background.
  const CGPoint behind{300, 622};

  f.list->setDismissMode(DropDown::DismissMode::automatic);
  f.show(f.list);
  EXPECT_TRUE(f.driver().tap(behind));
  f.advance(0.2);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(pressed, 0) << "the touch stops at the list's background";
  EXPECT_EQ(f.list->superview(), nullptr);

  f.list->setDismissMode(DropDown::DismissMode::manual);
  f.show(f.list);
  f.driver().tap(behind);
  f.advance(0.2);
  // The count stays at the 1 left by the automatic mode, so this tap neither cancelled the list
  // nor reached the button.
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(DropDown::visibleDropDown(), f.list) << "only the program hides it";
  // Closing from code does not run the cancel action: the count is still 1 here and reaches 2 only
  // with the next tap. It also leaves the list closed for the third mode.
  f.list->hide();
  f.advance(0.2);

  f.list->setDismissMode(DropDown::DismissMode::onTap);
  // Setting the mode twice must not add a second tap recogniser, or one tap could be handled
  // twice.
  f.list->setDismissMode(DropDown::DismissMode::onTap);
  EXPECT_EQ(f.list->dismissableView()->gestureRecognizers().size(), 1u);
  f.show(f.list);
  f.driver().tap(behind);
  f.advance(0.2);
  EXPECT_EQ(cancelled, 2) << "hidden and cancelled once";
  EXPECT_EQ(f.list->superview(), nullptr);
  EXPECT_TRUE(f.driver().tap(button));
  EXPECT_EQ(pressed, 1) << "with the list gone the button answers again";
}

TEST(DropDownTest, ABarButtonAnchorRightOfTheMiddleLinesUpTheRightEdges) {
  ListFixture f;
  auto bar = UIView::make<UINavigationBar>(CGRect{0, 0, 375, 44});
  auto item = std::make_shared<UINavigationItem>();
  item->setTitle("Orders");
  auto add = UIBarButtonItem::make(std::string("Add"), UIBarButtonItemStyle::plain);
  item->setRightBarButtonItem(add);
  bar->setItems({item});
  f.root()->addSubview(bar);
  // The bar has to be laid out first, because the item's view and its place in the window are
  // needed for the alignment.
  f.settle();

  f.list->setAnchorView(add);
  f.list->setBottomOffset({0, 44});
  // The list is made 150 wide so that its width differs from the anchor's and lining up the right
  // edges calls for a real shift.
  f.list->setWidth(150);
  f.list->setDataSource({"Newest", "Oldest"});
  f.show(f.list);
  auto itemView = add->view();
  CGRect itemFrame = itemView->superview()->convertRectTo(itemView->frame(), nullptr);
  // The test means something only if the item starts beyond 187.5, the middle of the window, so
  // this is asserted before the edges are compared.
  ASSERT_GT(itemFrame.minX(), 375 / 2.0);
  EXPECT_DOUBLE_EQ(f.containerFrame().maxX(), itemFrame.maxX());
  EXPECT_DOUBLE_EQ(f.containerFrame().minY(), itemFrame.minY() + 44) << "the host's offset down is kept";
  // The sideways shift is worked out for the layout alone and is not written back into the offset
  // the host has set.
  EXPECT_EQ(f.list->bottomOffset(), CGPoint(0, 44));
  EXPECT_TRUE(f.goesIdle());
  // A pass that shifts the list could ask for another pass each time it runs; both checks show
  // that it comes to rest.
  EXPECT_FALSE(f.list->needsUpdateConstraints()) << "no constraint pass keeps asking for another";

  // An item that has left its bar anchors nothing: the list centres itself without failing.
  bar->setItems({});
  f.settle();
  EXPECT_TRUE(f.list->computeLayout().canBeDisplayed);
}

TEST(DropDownTest, FittingWidthFollowsTheLongestOptionAndRowsTakeTheLook) {
  ListFixture f;
  f.list->setDataSource({"A"});
  CGFloat narrow = f.list->fittingWidth();
  f.list->setDataSource({"A", "An option with a great deal more text in it"});
  CGFloat wide = f.list->fittingWidth();
  // The side margins alone make 2 × 16 = 32, so a larger result means that the text was measured
  // too.
  EXPECT_GT(narrow, 32) << "the text and 16 points each side";
  EXPECT_GT(wide, narrow + 100);
  f.list->setDataSource({});
  EXPECT_EQ(f.list->fittingWidth(), 0);

  f.list->setDataSource({"red", "green"});
  f.list->setLocalizationKeysDataSource({"no.such.key.one", "no.such.key.two"});
  // The keys replace the red and green options set just before. The lookup answers an unknown key
  // with the key in capitals, so the options themselves are the looked-up texts.
  EXPECT_EQ(f.list->dataSource(), (std::vector<std::string>{"NO.SUCH.KEY.ONE", "NO.SUCH.KEY.TWO"}))
      << "keys go through the application's text lookup";
  f.list->setTextColor(UIColor::red());
  // The configuration gets the row number and the looked-up option, and its result is what the
  // cell shows. The stored options stay unchanged.
  f.list->setCellConfiguration([](long index, const std::string& item) { return std::to_string(index) + ". " + item; });
  f.show(f.list);
  auto cell = std::dynamic_pointer_cast<DropDownCell>(f.list->tableView()->cellForRow({1, 0}));
  ASSERT_TRUE(cell);
  // The identifier is the raw key, so a row can be found by the same name whatever the language or
  // the text shown.
  EXPECT_EQ(cell->accessibilityIdentifier(), "no.such.key.two");
  EXPECT_EQ(cell->optionLabel.lock()->text(), "1. NO.SUCH.KEY.TWO");
  EXPECT_EQ(cell->optionLabel.lock()->textColor(), UIColor::red());
  EXPECT_EQ(cell->selectedBackgroundColor, f.list->selectionBackgroundColor());
  // A wider option widens the shown list (no fixed width).
  EXPECT_GE(f.containerFrame().size.width, f.list->fittingWidth());
}

TEST(DropDownTest, RowFilesWithoutALabelOrWithoutACellStillGiveRows) {
  ListFixture f;
  // This row file has a cell without a label, so measuring and showing must both cope with a
  // missing label.
  f.list->setCellNib(UINib::makeFromText("Bare", "<interface><object class=\"DropDownCell\" id=\"c\"/></interface>"));
  EXPECT_GE(f.list->fittingWidth(), 0);
  f.show(f.list);
  EXPECT_TRUE(std::dynamic_pointer_cast<DropDownCell>(f.list->tableView()->cellForRow({0, 0})));

  auto plain = UIView::make<DropDown>();
  plain->setCellNib(nullptr);
  plain->setAnchorView(f.anchor);
  plain->setDataSource(options(3));
  // Without a row file there is no cell to measure, so the fitting width is 0, yet the list still
  // opens with plain rows.
  EXPECT_EQ(plain->fittingWidth(), 0);
  f.show(plain);
  EXPECT_TRUE(f.driver().findText("Option 3")) << "a plain row shows the option";
}

TEST(DropDownTest, OptionCellAndSelectedRowLooks) {
  WidgetHarness h;
  auto nib = UINib::make("DropDownCell");
  ASSERT_TRUE(nib);
  auto objects = nib->instantiate(nullptr);
  ASSERT_FALSE(objects.empty());
  auto cell = std::dynamic_pointer_cast<DropDownCell>(objects.front());
  ASSERT_TRUE(cell);
  // The cell holds its label weakly, so the pointer is locked before use and may be empty, as with
  // a row file that has none.
  ASSERT_TRUE(cell->optionLabel.lock());
  EXPECT_EQ(cell->backgroundColor(), UIColor::clear());
  cell->setHighlighted(true);
  cell->setSelected(true);
  EXPECT_EQ(cell->backgroundColor(), UIColor::clear()) << "no selection colour, no change";

  cell->selectedBackgroundColor = UIColor::blue();
  cell->setHighlighted(true);
  EXPECT_EQ(cell->backgroundColor(), UIColor::blue());
  EXPECT_TRUE(cell->isHighlighted());
  // The cell was selected earlier and still is, yet ending the highlight clears the background.
  // Highlight and selection share one background, and the last call decides it.
  cell->setHighlighted(false);
  EXPECT_EQ(cell->backgroundColor(), UIColor::clear()) << "whatever the selection";
  cell->setSelected(true);
  EXPECT_TRUE(cell->isSelected());
  EXPECT_EQ(cell->backgroundColor(), UIColor::blue());
  EXPECT_EQ(cell->layer()->animation("backgroundColor"), nullptr) << "the plain setter does not animate";
  // The second argument asks for animation. This form fades the background but leaves the selected
  // flag alone, so a caller that needs the flag changed must use the plain setter.
  cell->setSelected(false, true);
  auto fade = cell->layer()->animation("backgroundColor");
  ASSERT_TRUE(fade);
  EXPECT_DOUBLE_EQ(fade->duration(), 0.3);
  EXPECT_TRUE(cell->isSelected()) << "the animated form only shows the look";

  auto band = UIView::make<SelectedRowView>(CGRect{0, 0, 100, 30});
  h.root()->addSubview(band);
  // The band is laid out at two widths to show that resizing neither adds stops nor moves them.
  for (CGFloat width : {100.0, 240.0}) {
    band->setFrame({0, 0, width, 30});
    h.settle();
    auto gradient = std::dynamic_pointer_cast<CAGradientLayer>(band->layer());
    ASSERT_TRUE(gradient);
    std::vector<CGFloat> alphas;
    for (const auto& c : gradient->colors()) alphas.push_back(c.alpha);
    EXPECT_EQ(alphas, (std::vector<CGFloat>{0.3, 0.4, 1, 0.4, 0.3}));
    EXPECT_EQ(gradient->locations(), (std::vector<float>{0, 0.3F, 0.5F, 0.7F, 1}));
    // Both points sit at half height, so the colours run from left to right, strongest in the
    // middle and fainter towards the ends.
    EXPECT_EQ(gradient->startPoint(), CGPoint(0, 0.5));
    EXPECT_EQ(gradient->endPoint(), CGPoint(1, 0.5));
  }
}

TEST(DropDownTest, LookSettingsTheArrowAndTheDefaultAppearance) {
  ListFixture f;
  EXPECT_EQ(DropDown::defaultAnimationEntranceOptions(), 0x20002u);
  EXPECT_EQ(DropDown::defaultAnimationExitOptions(), 0x10002u);
  EXPECT_EQ(f.list->animationEntranceOptions(), 0x20002u);
  EXPECT_EQ(f.list->tableView()->rowHeight(), 30);
  EXPECT_EQ(f.list->tableView()->backgroundColor(), UIColor::white(0.94, 1)) << "the look is applied after creation";
  EXPECT_EQ(f.list->tableViewContainer()->layer()->shadowOpacity(), 0.4F);

  f.list->setArrowIndicationX(30);
  auto arrow = f.list->arrowIndication();
  EXPECT_EQ(arrow->superview(), f.list->tableViewContainer());
  // The arrow's y is minus its height, so it stands on the container's top edge, and its x is the
  // value that was set.
  EXPECT_EQ(arrow->frame(), CGRect(30, -10, 15, 10));
  EXPECT_EQ(arrow->tintColor(), f.list->tableViewBackgroundColor());
  ASSERT_TRUE(arrow->image());
  EXPECT_EQ(arrow->image()->size(), CGSize(20, 10));
  // A template image is drawn in the view's tint, so the arrow takes the list's background colour
  // and the two look like one shape.
  EXPECT_EQ(arrow->image()->renderingMode(), UIImageRenderingMode::alwaysTemplate);
  // An empty value removes the arrow from the container, though the view object itself remains and
  // can be asked for its parent.
  f.list->setArrowIndicationX(std::nullopt);
  EXPECT_EQ(arrow->superview(), nullptr);

  // By name, and the background colour standing for the list's.
  EXPECT_TRUE(f.list->setValueForKey("backgroundColor", UIColor::yellow()));
  EXPECT_EQ(std::any_cast<UIColor>(f.list->valueForKey("tableViewBackgroundColor")), UIColor::yellow());
  // Text is no height, so the call answers false instead of throwing. The number that follows must
  // be accepted and reach the table.
  EXPECT_FALSE(f.list->setValueForKey("cellHeight", std::string("tall")));
  EXPECT_TRUE(f.list->setValueForKey("cellHeight", 44.0));
  EXPECT_EQ(f.list->tableView()->rowHeight(), 44);

  // The default appearance gives a new list the defaults; a list's own value stays.
  DropDown::applyDefaultAppearance();
  // This list is made after the defaults are applied and sets no look of its own, so its values
  // can be compared with the defaults.
  auto fresh = UIView::make<DropDown>();
  fresh->setAnchorView(f.anchor);
  fresh->setDataSource(options(2));
  f.show(fresh);
  EXPECT_EQ(fresh->cellHeight(), 30);
  EXPECT_EQ(fresh->shadowRadius(), 8);
  EXPECT_EQ(fresh->textFont(), DropDown::defaultLook().textFont);
  // The older list was changed by name before the defaults were applied. Showing it again must not
  // bring back 30 for the height of 44, nor replace the yellow.
  f.show(f.list);
  EXPECT_EQ(f.list->cellHeight(), 44);
  EXPECT_EQ(f.list->tableViewBackgroundColor(), UIColor::yellow());
}

}  // namespace
