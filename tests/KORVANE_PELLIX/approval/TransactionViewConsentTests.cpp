/*
 * Exercises two kinds of input on the approval screen: the table of attributes a person agrees to
 * release, and the field for a one-time code. The consent tests open an authentication request,
 * look up cells through the live table, tap rows and compare the screen's sendingAttributeArr with
 * what the rows show and what the confirmation sends. The code-entry test types, pastes and
 * deletes in one field and checks the text and the confirm button. Both depend on the test clock,
 * since switches animate and the code entry is set up with a delay.
 */
#include "KORVANE_PELLIX/approval/AuthAttributeCell.h"
#include "KORVANE_PELLIX/approval/TransactionView.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/styled/AnimatedLabels.h"
#include "KORVANE_PELLIX/ui/styled/CustomTableView.h"
#include "KORVANE_PELLIX/ui/widgets/CustomSwitch.h"
#include "platform/uikit/UITextField.h"
#include "tests/KORVANE_PELLIX/approval/TransactionViewTestSupport.h"

#include <set>

namespace {

JSON attribute(const std::string& type, const std::string& description, JSON require) {
  JSON entry{{"attributeType", type}, {"attributeDesc", description}};
  // A null require leaves the key out altogether, which is how the tests get an attribute that
  // does not say whether it is mandatory.
  if (!require.is_null()) entry["require"] = require;
  return entry;
}

class TransactionViewConsentTest : public TransactionViewTest {
 protected:
  std::shared_ptr<TransactionView> openAuthentication(const JSON& attributes, const std::string& policy = "TAP") {
    standin::RequestSpec spec;
    spec.type = "AUTHENTICATION";
    spec.details = {{"confirmationPolicy", policy}};
    // Null attributes leave the field out of the request, a different case from an empty or
    // malformed list.
    if (!attributes.is_null()) spec.details["attributesToReturn"] = attributes;
    id = createRequest(spec);
    shownScreen = open(id);
    harness.driver().runUntilIdle();
    return shownScreen;
  }

  /// The consent table of the screen opened last.
  std::shared_ptr<UITableView> consent() {
    if (!shownScreen) return nullptr;
    return shownScreen->authenTable.lock();
  }

  std::shared_ptr<AuthAttributeCell> row(long section, long index) {
    auto table = consent();
    if (!table) return nullptr;
    // Layout must run first, or a table that has just been reloaded may have no cells to return.
    // The index path takes the row before the section, the reverse of this method's parameters.
    table->layoutIfNeeded();
    return std::dynamic_pointer_cast<AuthAttributeCell>(table->cellForRow({index, section}));
  }

  /// What a person reads on a row: its title and whether its switch is on.
  std::pair<std::string, bool> shownRow(long section, long index) {
    auto cell = row(section, index);
    if (!cell) return {"<no row>", false};
    return {cell->lbl_title.lock()->text().value_or(""), cell->switch_button.lock()->isOn};
  }

  /// Taps the row and lets the switch's spring run to its end.
  void tapRow(long section, long index) {
    auto cell = row(section, index);
    // A failed assertion here leaves only tapRow; the calling test goes on.
    ASSERT_TRUE(cell);
    harness.driver().tap(cell);
    // The clock is advanced by the switch's own duration, because the chosen attributes change
    // when the animation ends, not on the tap.
    harness.advance(cell->switch_button.lock()->animationDuration);
  }

  std::string id;
  std::shared_ptr<TransactionView> shownScreen;
};

TEST_F(TransactionViewConsentTest, MandatoryRowsAreReleasedOnceAndOptionalOnesFollowTheirSwitch) {
  auto approval = openAuthentication(
      JSON::array({attribute("FULL_NAME", "Full name", true), attribute("EMAIL", "E-mail address", false),
                   attribute("PHONE", "Phone number", nullptr), attribute("BIRTH_DATE", "Date of birth", true)}));
  auto table = consent();
  ASSERT_TRUE(table);
  ASSERT_TRUE(UITestDriver::isVisible(*table));
  ASSERT_EQ(table->numberOfSections(), 2);
  const std::pair<long, const char*> headers[] = {{0, "label.register.info.mandatory"},
                                                  {1, "label.register.info.optional"}};
  for (auto& [section, key] : headers) {
    auto band = std::dynamic_pointer_cast<UILabelPadding_Main>(table->headerView(section));
    ASSERT_TRUE(band) << section;
    EXPECT_EQ(band->text(), localizedText(key));
    EXPECT_EQ(table->rectForHeader(section).size.height, 35);
  }
  // Rows keep the list's order within their section: of the four attributes, the first and fourth
  // are mandatory and become rows 0 and 1 of section 0, while the second and third become rows 0
  // and 1 of section 1.
  EXPECT_EQ(shownRow(0, 0), std::make_pair(std::string("Full name"), true));
  EXPECT_EQ(shownRow(0, 1), std::make_pair(std::string("Date of birth"), true));
  EXPECT_EQ(shownRow(1, 0), std::make_pair(std::string("E-mail address"), false));
  EXPECT_EQ(shownRow(1, 1), std::make_pair(std::string("Phone number"), false)) << "no \"require\": optional";
  auto off = row(1, 0)->switch_button.lock();
  EXPECT_FALSE(off->isEnabled()) << "the row takes the touch, not the switch";
  EXPECT_EQ(off->onTintColor(), enableTextColor());
  EXPECT_EQ(off->offTintColor(), highlightColor());
  EXPECT_EQ(off->thumbView->backgroundColor(), UIColor::white());
  EXPECT_EQ(row(0, 0)->switch_button.lock()->thumbView->backgroundColor(), enableTextColor());
  const std::vector<std::string> released{"FULL_NAME", "BIRTH_DATE"};
  EXPECT_EQ(approval->sendingAttributeArr, released);

  // A mandatory row does not react.
  EXPECT_FALSE(row(0, 0)->isUserInteractionEnabled());
  tapRow(0, 0);
  EXPECT_TRUE(shownRow(0, 0).second);
  EXPECT_EQ(approval->sendingAttributeArr, released);

  // The switch moves with its spring; its value is reported when the spring ends.
  auto email = row(1, 0);
  harness.driver().tap(email);
  EXPECT_TRUE(email->switch_button.lock()->isAnimating);
  EXPECT_FALSE(email->switchState);
  harness.advance(email->switch_button.lock()->animationDuration);
  EXPECT_FALSE(email->switch_button.lock()->isAnimating);
  EXPECT_TRUE(email->switchState);
  EXPECT_TRUE(shownRow(1, 0).second);
  EXPECT_EQ(approval->sendingAttributeArr, (std::vector<std::string>{"FULL_NAME", "BIRTH_DATE", "EMAIL"}));
  // Switching off removes the attribute and leaves the mandatory ones as they were. Switching on
  // again appends it once at the end.
  tapRow(1, 0);
  EXPECT_FALSE(shownRow(1, 0).second);
  EXPECT_EQ(approval->sendingAttributeArr, released);
  tapRow(1, 0);
  EXPECT_TRUE(shownRow(1, 0).second);
  std::vector<std::string> chosen{"FULL_NAME", "BIRTH_DATE", "EMAIL"};
  EXPECT_EQ(approval->sendingAttributeArr, chosen) << "on, off, on: once";

  // Cells made again, by a reload or a scroll, add nothing and show the owner's choice.
  const std::set<AuthAttributeCell*> mandatoryCells{row(0, 0).get(), row(0, 1).get()};
  // The pointers collected above serve only as identities for the reuse check further down. Two
  // kinds of reload and a scroll there and back give cells cause to be configured again, which
  // would duplicate entries if configuring a cell added its attribute.
  table->reloadData();
  approval->reloadAttributeTable();
  harness.driver().scroll(table, {0, 40});
  harness.driver().scroll(table, {0, -40});
  harness.driver().runUntilIdle();
  EXPECT_EQ(approval->sendingAttributeArr, chosen);
  EXPECT_TRUE(shownRow(1, 0).second);
  EXPECT_FALSE(shownRow(1, 1).second);
  // The reload handed this optional row a cell last used for a mandatory row: it reacts.
  ASSERT_TRUE(mandatoryCells.count(row(1, 1).get()));
  EXPECT_TRUE(row(1, 1)->isUserInteractionEnabled());
  tapRow(1, 1);
  EXPECT_TRUE(shownRow(1, 1).second);
  // The array ends as FULL_NAME, BIRTH_DATE, EMAIL, PHONE: mandatory attributes first, then the
  // optional ones as they were switched on.
  chosen.push_back("PHONE");
  EXPECT_EQ(approval->sendingAttributeArr, chosen);

  ASSERT_TRUE(tap("btn_confirm"));
  ASSERT_TRUE(waitForCall("/requests/confirm", 0, [&] { return !resultText(*approval).empty(); }));
  EXPECT_EQ(state(id), "CONFIRMED") << "the stand-in's attribute check passes";
  EXPECT_EQ(harness.service().requests("/requests/confirm").back().parsedBody["attributeTypesAllow"], JSON(chosen));
}

TEST_F(TransactionViewConsentTest, AnEmptySectionKeepsItsGapAndNoListGivesNoSections) {
  auto approval = openAuthentication(JSON::array({attribute("FULL_NAME", "Full name", true)}));
  auto table = consent();
  ASSERT_TRUE(table);
  table->layoutIfNeeded();
  ASSERT_EQ(table->numberOfSections(), 2);
  EXPECT_EQ(table->numberOfRows(1), 0);
  EXPECT_FALSE(table->headerView(1)) << "no label over the empty optional section";
  EXPECT_EQ(table->rectForHeader(1).size.height, 35) << "but its gap";
  // Laid out again (as after a renewal), the lists are replaced, not doubled.
  approval->showAttributesToReturn(JSON::array({attribute("FULL_NAME", "Full name", true)}));
  harness.driver().runUntilIdle();
  EXPECT_EQ(table->numberOfSections(), 2);
  EXPECT_EQ(approval->sendingAttributeArr, std::vector<std::string>{"FULL_NAME"});
  ASSERT_TRUE(tap("btn_confirm"));
  ASSERT_TRUE(waitForCall("/requests/confirm", 0, [&] { return !resultText(*approval).empty(); }));
  EXPECT_EQ(state(id), "CONFIRMED");

  // The inputs are no list at all, a string in place of an array, and an array whose second entry
  // is a number. In the last case the well-formed EMAIL entry is dropped too: one bad entry voids
  // the whole list.
  for (const JSON& attributes : {JSON(), JSON("FULL_NAME"), JSON::array({attribute("EMAIL", "Mail", true), 7})}) {
    SCOPED_TRACE(attributes.dump());
    approval = openAuthentication(attributes);
    EXPECT_EQ(consent()->numberOfSections(), 0);
    EXPECT_TRUE(approval->sendingAttributeArr.empty());
    approval->goBack();
    harness.driver().runUntilIdle();
  }
}

/// The code entry of a "SYNC" request, grouped "XXX-XXX".
class OtpFieldTest : public TransactionViewTest {
 protected:
  std::shared_ptr<CustomTextField> openCodeEntry() {
    standin::RequestSpec spec;
    spec.type = "SYNC";
    spec.details = {
        {"otpFormat", "XXX-XXX"}, {"hasSeparator", true}, {"separatorChar", "-"}, {"confirmationPolicy", "TAP"}};
    approval = open(createRequest(spec));
    harness.advance(1.0);  // the code entry is set up after the layout's refresh
    auto field = approval->otpTextField.lock();
    // ASSERT_TRUE cannot be used in a function that returns a value, so a missing field is
    // reported here and the null is returned for the caller to assert on.
    EXPECT_TRUE(field && UITestDriver::isVisible(*field));
    return field;
  }
  void endEditing() {
    harness.driver().pressReturn();
    harness.driver().runUntilIdle();
  }
  bool placeholderShown(const UITextField& field) {
    auto shown = field.attributedPlaceholder();
    return shown && shown->string() == localizedText("prompt.otp");
  }
  std::shared_ptr<TransactionView> approval;
};

TEST_F(OtpFieldTest, OnlyDigitsGoInAndTheFullCodeEnablesTheControlsAtTheEndOfEditing) {
  auto field = openCodeEntry();
  ASSERT_TRUE(field);
  // The length counts the separator: six digits and one dash make 7.
  EXPECT_EQ(field->leng, 7);
  EXPECT_TRUE(placeholderShown(*field));
  ASSERT_TRUE(tap("otpTextField"));
  EXPECT_FALSE(field->attributedPlaceholder()) << "editing removes the placeholder";

  struct Edit {
    const char* what;
    bool paste;
    std::string text;
    std::string shows;
  };
  // The edits build on each other, so their order matters. Typing works character by character: 1
  // goes in and a is refused. A paste is refused as a whole, so 23x leaves 1. Adding 2345 gives
  // the digits 12345, shown as 123-45; of 678 only the 6 still fits.
  const Edit edits[] = {
      {"a letter", false, "1a", "1"},
      {"a paste with a letter", true, "23x", "1"},
      {"a paste with a blank", true, "2 3", "1"},
      {"digits, grouped", false, "2345", "123-45"},
      {"more than the code holds", false, "678", "123-456"},
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.what);
    ASSERT_TRUE(edit.paste ? harness.driver().paste(edit.text) : harness.driver().type(edit.text));
    EXPECT_EQ(field->text(), edit.shows);
  }

  endEditing();
  EXPECT_TRUE(enabled(approval->btn_confirm)) << "exactly leng characters";
  ASSERT_TRUE(tap("otpTextField"));
  ASSERT_TRUE(harness.driver().backspace());
  endEditing();
  // Deleting the last digit turns 123-456 into 123-45, six characters with the dash.
  EXPECT_EQ(countCharacters(field->text()), 6u);
  EXPECT_FALSE(enabled(approval->btn_confirm)) << "one fewer";

  ASSERT_TRUE(tap("otpTextField"));
  // Six deletions cover the five remaining digits and the dash.
  ASSERT_TRUE(harness.driver().backspace(6));
  endEditing();
  EXPECT_TRUE(field->text().empty());
  EXPECT_TRUE(placeholderShown(*field)) << "an empty field shows its placeholder again";
  EXPECT_FALSE(enabled(approval->btn_confirm));
}

}  // namespace
