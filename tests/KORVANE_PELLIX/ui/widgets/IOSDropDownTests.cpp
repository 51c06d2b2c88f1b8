/*
 * Drives a drop-down field with simulated touches, typing and elapsed time, then checks which rows
 * it shows, where the list sits, and what a choice reports. The fixture puts the field on a host
 * screen and records its callbacks, so a test can compare the order and number of events with the
 * field's own state. Opening and closing are animated, so a test must advance the clock before it
 * reads a finished state. Other tests build the field from interface text, leave it off screen, or
 * expect the program to stop.
 */
#include "KORVANE_PELLIX/ui/widgets/IOSDropDown.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/widgets/SelectedRowView.h"
#include "platform/quartzcore/CAShapeLayer.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINib.h"
#include "tests/KORVANE_PELLIX/ui/widgets/WidgetsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// The shared letters give each search a known result: "ha" finds the first two, "na" only the
// last, "ng" the last two, and "a" all three. Changing a name or the order changes the expected
// rows, indexes and ids.
const std::vector<std::string> cities = {"Ha Noi", "Hai Phong", "Da Nang"};

// A drop-down field on the host screen.
struct FieldFixture : WidgetHarness {
  std::shared_ptr<IOSDropDown> field;
  // Each entry holds the text, the position in the full option array, and the id.
  std::vector<std::tuple<std::string, long, long>> chosen;
  std::vector<std::string> textWhenChosen;
  int willAppear = 0, didAppear = 0, willDisappear = 0, didDisappear = 0;

  // The callbacks capture this, so the fixture must stay at one address while the field can still
  // call them.
  explicit FieldFixture(CGRect frame = {20, 100, 300, 40}, std::shared_ptr<IOSDropDown> made = nullptr)
      : field(made ? made : UIView::make<IOSDropDown>(frame)) {
    field->setFrame(frame);
    root()->addSubview(field);
    field->setOptionArray(cities);
    field->whenSelected([this](const std::string& text, long index, long id) {
      chosen.emplace_back(text, index, id);
      textWhenChosen.push_back(field->text());
    });
    field->whenTableWillAppear([this] { ++willAppear; });
    field->whenTableDidAppear([this] { ++didAppear; });
    field->whenTableWillDisappear([this] { ++willDisappear; });
    field->whenTableDidDisappear([this] { ++didDisappear; });
    settle();
  }
  // Returns -1 when no table exists yet, which keeps that case apart from a table with 0 rows.
  long shownRows() { return field->table() ? field->table()->numberOfRows(0) : -1; }
  void type(const std::string& text) {
    driver().type(text);
    advance(0.4);
  }
};

TEST(IOSDropDownTest, EditingOpensTheListAndTypingFiltersIt) {
  FieldFixture f;
  ASSERT_TRUE(f.driver().tap(f.field));
  f.advance(0.2);
  EXPECT_TRUE(f.field->isFirstResponder());
  EXPECT_TRUE(f.field->isSelected()) << "open";
  EXPECT_EQ(f.willAppear, 1);
  EXPECT_EQ(f.didAppear, 1) << "once the opening animation ends";
  EXPECT_EQ(f.shownRows(), 3);
  EXPECT_EQ(f.field->table()->superview(), f.root()) << "on the controller's view";
  // The list starts 5 points below the field, 100 + 40 + 5 = 145, and its three rows of 30 points
  // make 90.
  EXPECT_EQ(f.field->table()->frame(), CGRect(20, 145, 300, 90));
  EXPECT_EQ(f.field->keyboardHeight(), 336) << "the keyboard came up for the field";

  f.type("ha");
  // Case is ignored, so "ha" matches "Ha". Two rows then shrink the list to 60 points.
  EXPECT_EQ(f.field->dataArray(), (std::vector<std::string>{"Ha Noi", "Hai Phong"}));
  EXPECT_EQ(f.shownRows(), 2);
  EXPECT_TRUE(f.driver().findText("Hai Phong"));
  EXPECT_FALSE(f.driver().findText("Da Nang"));
  EXPECT_EQ(f.field->table()->frame().size.height, 60);
  // Deleting both letters leaves an empty search, which brings back the whole list instead of
  // matching nothing.
  f.driver().backspace(2);
  f.advance(0.4);
  EXPECT_EQ(f.field->searchText(), "");
  EXPECT_EQ(f.shownRows(), 3);

  auto cell = f.field->table()->cellForRow({0, 0});
  ASSERT_TRUE(cell);
  auto band = std::dynamic_pointer_cast<SelectedRowView>(cell->selectedBackgroundView());
  ASSERT_TRUE(band);
  EXPECT_EQ(band->backgroundColor(), highlightColor());
  EXPECT_EQ(cell->textLabel()->textColor(), enableTextColor());

  // Ten options are capped at the list's height.
  f.field->setOptionArray(std::vector<std::string>(10, "Hue"));
  // The new options all contain "h", so ten rows would need 300 points and the cap of 150 decides
  // the height.
  f.type("h");
  EXPECT_EQ(f.field->tableheightX(), 150);
  EXPECT_EQ(f.field->table()->frame().size.height, 150);
}

TEST(IOSDropDownTest, TheListOpensAboveWhenTheRoomBelowIsTooSmall) {
  {
    FieldFixture nearBottom({20, 700, 300, 40});
    // Called directly, this opens the list without editing, so no keyboard takes part. Below the
    // field the list would span 745 to 835; above it, it ends at the field's top, 700 - 90 = 610.
    nearBottom.field->touchAction();
    nearBottom.advance(0.2);
    EXPECT_EQ(nearBottom.field->table()->frame(), CGRect(20, 610, 300, 90));
  }
  FieldFixture f({20, 380, 300, 40});
  ASSERT_TRUE(f.driver().tap(f.field));
  f.advance(0.2);
  EXPECT_EQ(f.field->table()->frame().origin.y, 425) << "opened before the keyboard came";
  // All three cities contain "a", so the height stays 90 and only the side changes: 380 - 90 =
  // 290.
  f.type("a");
  EXPECT_EQ(f.field->table()->frame(), CGRect(20, 290, 300, 90)) << "the keyboard and the list need more room";
}

TEST(IOSDropDownTest, AChoiceReportsItsOwnOptionBeforeTheTextIsWritten) {
  FieldFixture f;
  f.field->setOptionIds({10, 20, 30});
  ASSERT_TRUE(f.driver().tap(f.field));
  f.type("na");
  EXPECT_EQ(f.field->dataArray(), (std::vector<std::string>{"Da Nang"}));
  ASSERT_TRUE(f.driver().tap(f.field->table()->cellForRow({0, 0})));
  ASSERT_EQ(f.chosen.size(), 1u);
  EXPECT_EQ(f.chosen[0], std::make_tuple(std::string("Da Nang"), 2L, 30L));
  EXPECT_EQ(f.textWhenChosen[0], "na") << "reported before the text changes";
  // This is the row in the filtered list, unlike the index 2 reported above, which counts in the
  // full option array.
  EXPECT_EQ(f.field->selectedIndex(), 0);
  f.advance(0.1);
  EXPECT_EQ(f.field->text(), "Da Nang");
  EXPECT_FALSE(f.field->isFirstResponder());
  EXPECT_TRUE(f.field->isSelected()) << "closing takes half a second";
  // With the 0.1 already passed this makes 0.6 seconds, just beyond the closing animation.
  f.advance(0.5);
  EXPECT_FALSE(f.field->isSelected());
  EXPECT_EQ(f.field->table()->superview(), nullptr);
  EXPECT_EQ(f.field->backgroundView()->superview(), nullptr);
  EXPECT_EQ(f.willDisappear, 1);
  EXPECT_EQ(f.didDisappear, 1);

  // Equal texts each report their own position and id; no ids give 0.
  f.field->setOptionArray({"Hue", "Hue"});
  f.field->setOptionIds({});
  f.field->setHideOptionsWhenSelect(false);
  f.field->touchAction();
  f.advance(0.2);
  // The row comes first in the pair, so this taps the second "Hue". Finding the option by its text
  // would report index 0 instead of 1.
  ASSERT_TRUE(f.driver().tap(f.field->table()->cellForRow({1, 0})));
  f.advance(0.2);
  EXPECT_EQ(f.chosen.back(), std::make_tuple(std::string("Hue"), 1L, 0L));
  EXPECT_TRUE(f.field->isSelected()) << "kept open";
  EXPECT_EQ(f.field->table()->cellForRow({1, 0})->accessoryType(), UITableViewCellAccessoryType::checkmark);
  EXPECT_EQ(f.field->table()->cellForRow({0, 0})->accessoryType(), UITableViewCellAccessoryType::none);
}

TEST(IOSDropDownTest, TheFilterReadsTheTextTheEditLeaves) {
  FieldFixture f;
  ASSERT_TRUE(f.driver().tap(f.field));
  f.type("nang");
  EXPECT_EQ(f.shownRows(), 1);
  // The first two characters selected and deleted: "ng" is left, which two options contain.
  f.field->setSelectedTextRange(UITextRange{{0}, {2}});
  // Merely dropping the last letter of the old text would search for "nan" and find Da Nang alone.
  f.driver().backspace();
  f.advance(0.4);
  EXPECT_EQ(f.field->text(), "ng");
  EXPECT_EQ(f.field->searchText(), "ng");
  EXPECT_EQ(f.field->dataArray(), (std::vector<std::string>{"Hai Phong", "Da Nang"}));
  // Typing in the middle filters by the whole text too.
  f.field->setSelectedTextRange(UITextRange{{1}, {1}});
  // Appending the letter to the search would give "ngo", not "nog". The checks follow without
  // advancing the clock, so the filter must have run during the edit.
  f.driver().type("o");
  EXPECT_EQ(f.field->searchText(), "nog");
  EXPECT_TRUE(f.field->dataArray().empty());
}

TEST(IOSDropDownTest, ATapOnTheArrowOrTheBackgroundTogglesOnce) {
  FieldFixture f;
  auto arrow = f.field->arrow();
  ASSERT_TRUE(arrow);
  EXPECT_EQ(arrow->frame(), CGRect(12.5, 12.5, 15, 15)) << "centred in the 40-point accessory";
  ASSERT_TRUE(f.driver().tap(arrow));
  f.advance(0.2);
  EXPECT_TRUE(f.field->isSelected());
  EXPECT_FALSE(f.field->isFirstResponder()) << "the arrow opens without editing";
  EXPECT_EQ(f.willAppear, 1);
  // The point lies below both the field, which ends at 140, and the list, which ends at 235.
  ASSERT_TRUE(f.driver().tap(CGPoint{200, 700}));  // the clear view behind the list
  f.advance(0.6);
  EXPECT_FALSE(f.field->isSelected());
  EXPECT_EQ(f.willDisappear, 1);
}

TEST(IOSDropDownTest, SettingsFromAnInterfaceFileActOnTheFinishedField) {
  // The lambda returns a value, so it can't use ASSERT macros. It records a failure with EXPECT
  // and returns null, which callers must check.
  auto load = [](const std::string& children) {
    auto nib = UINib::makeFromText("Field",
                                   "<interface><object class=\"IOSDropDown\" id=\"field\" "
                                   "frame=\"20 100 300 40\" arrowSize=\"20\" arrowColor=\"#FF0000\">" +
                                       children + "</object></interface>");
    auto objects = nib ? nib->instantiate(nullptr) : std::vector<std::shared_ptr<UIResponder>>{};
    EXPECT_EQ(objects.size(), 1u);
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<IOSDropDown>(objects.front());
  };
  {
    WidgetHarness h;
    auto made = load("<attribute key=\"isSearchEnable\" value=\"true\"/><attribute key=\"borderWidth\" value=\"2\"/>");
    ASSERT_TRUE(made);
    h.root()->addSubview(made);
    made->setOptionArray(cities);
    int opened = 0;
    made->whenTableWillAppear([&] { ++opened; });
    h.settle();
    // The larger arrow is centred in the same accessory: (40 - 20) / 2 = 10.
    EXPECT_EQ(made->arrow()->frame(), CGRect(10, 10, 20, 20));
    EXPECT_EQ(made->arrow()->arrowColor(), UIColor::red());
    EXPECT_EQ(made->arrow()->shapeLayer()->fillColor(), UIColor::red().cgColor());
    EXPECT_EQ(made->layer()->borderWidth(), 2);
    EXPECT_EQ(made->rightView()->gestureRecognizers().size(), 1u) << "setting the flag again replaced the pair";
    EXPECT_EQ(made->backgroundView()->gestureRecognizers().size(), 1u);
    ASSERT_TRUE(h.driver().tap(made->arrow()));
    h.advance(0.2);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(made->isSelected()) << "one toggle per tap: opened and still open";
  }
  WidgetHarness h;
  auto fixed = load("<attribute key=\"isSearchEnable\" value=\"NO\"/>");
  ASSERT_TRUE(fixed);
  h.root()->addSubview(fixed);
  fixed->setOptionArray(cities);
  h.settle();
  ASSERT_TRUE(h.driver().tap(fixed));
  h.advance(0.2);
  EXPECT_TRUE(fixed->isSelected()) << "a tap anywhere toggles the list";
  EXPECT_FALSE(fixed->isFirstResponder()) << "a field that is no search is not edited";
  // Now the clear view over the screen takes the same touch, and closes the list.
  EXPECT_FALSE(h.driver().tap(fixed));
  // This is the centre of the field's frame, the spot where the first tap opened the list.
  ASSERT_TRUE(h.driver().tap(CGPoint{170, 120}));
  h.advance(0.6);
  EXPECT_FALSE(fixed->isSelected());
}

TEST(IOSDropDownTest, AFieldOutsideAnyScreenOpensNothingVisible) {
  WidgetHarness h;
  auto loose = UIView::make<IOSDropDown>(CGRect{0, 0, 200, 30});
  loose->setOptionArray(cities);
  loose->touchAction();
  h.advance(0.2);
  // The field's state still changes and a table is made, but with no screen to hold it the table
  // gets no superview.
  EXPECT_TRUE(loose->isSelected());
  ASSERT_TRUE(loose->table());
  EXPECT_EQ(loose->table()->superview(), nullptr);
}

TEST(IOSDropDownDeathTest, AnArrowFromAnInterfaceFileStopsTheProgram) {
  // In this style googletest runs the test binary again for the child process, which avoids
  // forking while other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // If the text failed to load, the block would end normally and the test would fail, since a
  // death is expected. The message is a regular expression, hence the escaped parentheses.
  EXPECT_DEATH(
      {
        WidgetHarness h;
        auto nib = UINib::makeFromText("Arrow", "<interface><object class=\"Arrow\" id=\"a\"/></interface>");
        if (nib) nib->instantiate(nullptr);
      },
      "init\\(coder:\\) has not been implemented");
}

}  // namespace
