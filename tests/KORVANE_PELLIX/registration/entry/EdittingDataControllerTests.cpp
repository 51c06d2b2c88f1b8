/*
 * Drives the editor of a single registration field by taps, typing and picker spins, and checks
 * what it shows, what it asks the service and what it hands back. Some tests open the editor from
 * a row of the registration form, so a save can be followed into the form's data; others present
 * it straight from the start screen with its fields set by hand. Toasts, animations and delayed
 * choices pass by advancing the harness, so a check placed before the advance sees the earlier
 * state. Steps within a test often build on the editor state left by the step before, so their
 * order matters.
 */
#include "KORVANE_PELLIX/registration/entry/EdittingDataController.h"

#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/registration/entry/StoredAddressMatch.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/styled/CheckButtons.h"
#include "KORVANE_PELLIX/ui/styled/DoneButton.h"
#include "KORVANE_PELLIX/ui/styled/OpenerButtons.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/StatusButtons.h"
#include "KORVANE_PELLIX/ui/styled/ToolBar.h"
#include "platform/foundation/Calendar.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIKeyboard.h"
#include "tests/KORVANE_PELLIX/registration/capture/PhotoEndTestSupport.h"
#include "tests/KORVANE_PELLIX/support/ToastText.h"

namespace {

using standin::FaultAction;

std::string text(const char* key) { return localizedText(key); }

template <class Button>
std::string labelOf(const std::weak_ptr<Button>& weak) {
  auto button = weak.lock();
  return button ? button->label->text().value_or("") : "<none>";
}

// Finds the first record whose name matches exactly, accents and case included. An absent name
// gives -1, which choose() rejects before it spins the picker.
template <class Record>
long rowNamed(const std::vector<Record>& records, const std::string& name) {
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i].name == name) return static_cast<long>(i);
  return -1;
}

// The parameters run gender first, then date of birth, while the constructor takes them the other
// way round. The name is in mixed case on purpose of SaveFollowsWhatTheFieldHolds, which expects
// the editor to show it in capitals.
FinalInputInfo record(const std::string& gender = "", const std::string& dateOfBirth = "") {
  return FinalInputInfo("nguyenvanan", "Nguyễn Văn An", dateOfBirth, gender, "079090001234", "", "Việt Nam", "", "", "",
                        "");
}

// Adds the steps the editor tests share to the photo-end fixture. Helpers that return an editor
// may return null, so tests assert on the result before using it.
class EditorTest : public PhotoEndTest {
 protected:
  /// The editor of one field, presented straight from the start screen (nothing is written back).
  std::shared_ptr<EdittingDataController> edit(std::optional<MandatoryType> mandatory,
                                               std::optional<OptionalType> optional, const std::string& textValue = "",
                                               std::optional<FinalInputInfo> info = record()) {
    // The fields are filled before the editor is presented, so they are in place by the time its
    // view comes up. The type arguments select the field being edited; the tests pass one of the
    // two and leave the other empty.
    auto editor = UIViewController::make<EdittingDataController>();
    editor->mandatoryType = mandatory;
    editor->optionalType = optional;
    editor->textValue = textValue;
    editor->inputObject = std::move(info);
    presentOverFullScreen(*start, editor);
    return waitFor<EdittingDataController>();
  }
  // Opens the residence editor on a stored address and taps its place button, which brings up the
  // address panel. The tap is skipped if the editor never appeared, and the caller gets the null.
  std::shared_ptr<EdittingDataController> editPlace(const std::string& textValue) {
    auto editor = edit(MandatoryType::placeOfResidence, std::nullopt, textValue);
    if (editor) driver().tap(editor->btn_place.lock());
    return editor;
  }
  bool saveEnabled(EdittingDataController& editor) {
    driver().layout();
    return editor.btn_continue.lock()->isEnabled();
  }
  // Replaces the field's text instead of adding to it. Backspaces are counted in characters,
  // because a Vietnamese letter can take several bytes and a byte count would press too often.
  // Typing "" just empties the field. The tap gives the field focus, which matters to tests that
  // look at the keyboard.
  void typeInto(const std::weak_ptr<UITextField>& weak, const std::string& typed) {
    auto field = weak.lock();
    driver().tap(field);
    driver().backspace(static_cast<int>(countCharacters(field->text())));
    driver().type(typed);
  }
  /// Save on an existence-checked field, up to the end of the service's answer.
  void saveAndWaitForTheCheck(EdittingDataController& editor) {
    // Counting the earlier requests first keeps an old one from ending the wait. The wait is over
    // once a new request has been made and the view tagged 1001 is gone.
    const size_t asked = harness.service().requests("/owners/checkExist").size();
    driver().tap(editor.btn_continue.lock());
    harness.runUntil([&] {
      return harness.service().requests("/owners/checkExist").size() > asked && !editor.view()->viewWithTag(1001);
    });
    driver().runUntilIdle();
    harness.advance(UIPresentationAnimationDuration);  // an alert's presentation
  }
  // No alert gives an empty optional, so a test can compare it directly with an expected alert or
  // the lack of one.
  std::optional<std::string> alertShown() {
    auto alert = driver().topAlert();
    return alert ? std::optional<std::string>(alert->message()) : std::nullopt;
  }
  /// Opens a picker with `opener`, spins it to `row` and confirms.
  void choose(const std::weak_ptr<ButtonShowDropdown>& opener, const std::weak_ptr<UIPickerView>& picker,
              const std::weak_ptr<ToolBarButton>& done, long row) {
    // A failed ASSERT leaves only this helper, not the test that called it. The row is worked out
    // by the caller before the opener is tapped, so the picker's data must already be loaded at
    // that moment.
    ASSERT_TRUE(driver().tap(opener.lock()));
    ASSERT_GE(row, 0);
    ASSERT_TRUE(driver().pick(picker.lock(), row));
    ASSERT_TRUE(driver().tap(done.lock()));
  }
};

// Covers the order of the two checks: the service is asked first, even about a name whose form is
// then refused, and only a name that passes both closes the editor. The last save sets no fault of
// its own, so the test relies on each earlier fault being used up by one request.
TEST_F(EditorTest, TheUserNameIsCheckedAtTheServiceThenByItsFormAndHandedBackTrimmed) {
  captured(RsspDocumentType::citizen, cardReading());
  auto form = openForm();
  ASSERT_TRUE(form);
  auto editor = openRow(*form, 1, 0);
  ASSERT_TRUE(editor);
  struct Case {
    const char* name;
    std::optional<FaultAction> fault;
    std::string typed;
    std::optional<std::string> alert, toast;
    // What the field holds after the save. Only a taken name is cleared; the other failures leave
    // the typed text to be corrected.
    std::string left;
  };
  // "abc123" passes the service but fails on form, so it ends in a toast. A taken name and a
  // refusal from the service end in an alert, and an answer without "exist" shows neither yet
  // still keeps the editor open.
  const Case cases[] = {
      {"free but six characters", std::nullopt, "abc123", std::nullopt, text("text.username.invalid"), "abc123"},
      {"taken", FaultAction::setField("exist", true), "abc1234", text("text.method.biometric.prompt.username_existed"),
       std::nullopt, ""},
      {"no answer to the question", FaultAction::removeField("exist"), "abc1234", std::nullopt, std::nullopt,
       "abc1234"},
      {"refused", FaultAction::reply(3001, "Try later"), "abc1234", "Try later", std::nullopt, "abc1234"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fault) fault("/owners/checkExist", *c.fault);
    typeInto(editor->txtInput, c.typed);
    saveAndWaitForTheCheck(*editor);
    EXPECT_EQ(alertShown(), c.alert);
    EXPECT_EQ(shownToastText(*editor), c.toast);
    EXPECT_EQ(editor->txtInput.lock()->text(), c.left);
    EXPECT_EQ(harness.service().last("/owners/checkExist")->parsedBody["username"], c.typed);
    // The alert has to be closed before the next case can type into the field beneath it.
    if (c.alert) {
      ASSERT_TRUE(driver().tapAlertAction(text("text.register.prompt.sendcapture.ok")));
    }
    harness.advance(4);  // the toast goes
  }
  EXPECT_EQ(top<EdittingDataController>(), editor) << "no answer but a free, well-formed name closes it";

  typeInto(editor->txtInput, " nguyen-an_90 ");
  saveAndWaitForTheCheck(*editor);
  ASSERT_TRUE(harness.runUntil([&] { return top<FinalRegistrationController>() == form; }));
  // The form being on top again doesn't mean all queued work is done, so the rest runs before the
  // form's data is read.
  driver().runUntilIdle();
  EXPECT_EQ(harness.service().last("/owners/checkExist")->parsedBody["username"], " nguyen-an_90 ") << "as typed";
  EXPECT_EQ(form->data[1][0], "nguyen-an_90") << "handed back trimmed";
}

// The first save sends the number already in the field from the card reading, with nothing typed.
// Unlike a taken user name, a registered number is reported by a toast, and the emptied field
// disables Save until something new is typed.
TEST_F(EditorTest, ADocumentNumberAlreadyRegisteredIsEmptiedWithAToast) {
  captured(RsspDocumentType::citizen, cardReading());
  auto form = openForm();
  auto editor = openRow(*form, 1, 4);
  ASSERT_TRUE(editor);
  fault("/owners/checkExist", FaultAction::setField("exist", true));
  saveAndWaitForTheCheck(*editor);
  const JSON asked = harness.service().last("/owners/checkExist")->parsedBody;
  EXPECT_EQ(asked["identification"], "079090001234");
  // The same endpoint serves both fields, so the request must carry just the key for the one being
  // checked.
  EXPECT_FALSE(asked.contains("username"));
  EXPECT_EQ(shownToastText(*editor), text("text.method.biometric.prompt.person_existed"));
  EXPECT_EQ(editor->txtInput.lock()->text(), "");
  EXPECT_FALSE(saveEnabled(*editor));

  typeInto(editor->txtInput, "001190000001");
  saveAndWaitForTheCheck(*editor);
  ASSERT_TRUE(harness.runUntil([&] { return top<FinalRegistrationController>() == form; }));
  driver().runUntilIdle();
  EXPECT_EQ(shown(*form, 1, 4), "001190000001") << "a free number goes back at once";
}

// The text value is left empty, so the first text comes from the record, put in capitals. "Ấn" is
// two characters but four bytes in precomposed UTF-8, so a length rule counting bytes could let it
// through where "Lý" fails.
TEST_F(EditorTest, SaveFollowsWhatTheFieldHolds) {
  auto editor = edit(MandatoryType::fullname, std::nullopt);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->txtInput.lock()->text(), "NGUYỄN VĂN AN");
  for (const auto& [typed, enabled] : std::vector<std::pair<std::string, bool>>{
           {"Lý", false}, {"Lý A", true}, {"Ấn", false}, {"Ấn Độ", true}, {"", false}}) {
    typeInto(editor->txtInput, typed);
    EXPECT_EQ(saveEnabled(*editor), enabled) << typed << ": characters, not bytes";
  }
  typeInto(editor->txtInput, editor->title());
  EXPECT_FALSE(saveEnabled(*editor)) << "the title itself is no name";
}

// These two rows accept an empty value, whereas an empty full name disables Save. The form must
// then show "" and not the earlier value.
TEST_F(EditorTest, EthnicAndReligionSaveEmpty) {
  captured(RsspDocumentType::citizen, cardReading());
  auto form = openForm();
  for (long row : {1L, 2L}) {
    auto editor = openRow(*form, 2, row);
    ASSERT_TRUE(editor);
    typeInto(editor->txtInput, "");
    ASSERT_TRUE(saveEnabled(*editor));
    driver().tap(editor->btn_continue.lock());
    ASSERT_TRUE(harness.runUntil([&] { return top<FinalRegistrationController>() == form; }));
    driver().runUntilIdle();
    EXPECT_EQ(shown(*form, 2, row), "") << row;
  }
}

TEST_F(EditorTest, AGenderNotReadPreChecksMaleAndTheChoiceWaitsForItsSpinner) {
  DocumentData reading = cardReading();
  // "X" matches neither gender, so the form's row stays empty while the editor still starts with
  // male checked and Save enabled.
  reading.gender = "X";
  captured(RsspDocumentType::citizen, reading);
  auto form = openForm();
  EXPECT_EQ(shown(*form, 1, 3), "");
  auto editor = openRow(*form, 1, 3);
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->btn_male.lock()->isChecked());
  EXPECT_FALSE(editor->btn_female.lock()->isChecked());
  EXPECT_TRUE(saveEnabled(*editor));
  EXPECT_TRUE(editor->txtInput.lock()->isHidden());

  ASSERT_TRUE(driver().tap(editor->btn_female.lock()));
  // The check marks change at once, but genderResult follows only after the delay. Advancing the
  // clock before the save is what makes female the value handed back.
  EXPECT_TRUE(editor->btn_female.lock()->isChecked());
  EXPECT_FALSE(editor->btn_male.lock()->isChecked());
  EXPECT_EQ(editor->genderResult, text("text.method.biometric.gender.male")) << "until the spinner's 0.2 s";
  harness.advance(0.2);
  EXPECT_EQ(editor->genderResult, text("text.method.biometric.gender.female"));
  driver().tap(editor->btn_continue.lock());
  ASSERT_TRUE(harness.runUntil([&] { return top<FinalRegistrationController>() == form; }));
  driver().runUntilIdle();
  EXPECT_EQ(shown(*form, 1, 3), text("text.method.biometric.gender.female"));
  // The row shows the localized word, while the record keeps the fixed code "FEMALE".
  EXPECT_EQ(form->inputObject->genderValue, "FEMALE");

  // Saving at once hands back the pre-checked male text.
  form->data[1][3] = "";
  // Female was saved just before, so blanking the row's text is what brings the male default back.
  auto again = openRow(*form, 1, 3);
  ASSERT_TRUE(again);
  driver().tap(again->btn_continue.lock());
  ASSERT_TRUE(harness.runUntil([&] { return top<FinalRegistrationController>() == form; }));
  driver().runUntilIdle();
  EXPECT_EQ(shown(*form, 1, 3), text("text.method.biometric.gender.male"));
}

// Builds a moment in the current calendar, with the minutes left unset. The result is dereferenced
// directly, so callers must pass a day and hour that the calendar can build.
Date localDate(int year, int month, int day, int hour) {
  DateComponents at;
  at.year = year;
  at.month = month;
  at.day = day;
  at.hour = hour;
  return *Calendar::current().date(at);
}

// The limit is the present moment moved back eighteen calendar years, and a date after it is
// refused. On 15 June 2026 the limit is 15 June 2008, so that day passes and 16 June fails. From
// 29 February 2024 the target day doesn't exist in 2006 and the limit falls on 28 February, so 1
// March 2006 is refused.
TEST_F(EditorTest, ABirthDateCountsEighteenCalendarYearsBackFromNow) {
  struct Case {
    Date now, picked;
    // Empty when the date is refused.
    std::optional<std::string> shownDate;
  };
  const Case cases[] = {
      {localDate(2026, 6, 15, 10), localDate(2008, 6, 15, 9), "15-06-2008"},
      {localDate(2026, 6, 15, 10), localDate(2008, 6, 16, 9), std::nullopt},
      {localDate(2026, 2, 28, 10), localDate(2008, 2, 29, 9), std::nullopt},
      {localDate(2026, 3, 1, 10), localDate(2008, 2, 29, 9), "29-02-2008"},
      {localDate(2024, 2, 29, 10), localDate(2006, 2, 28, 9), "28-02-2006"},
      {localDate(2024, 2, 29, 10), localDate(2006, 3, 1, 9), std::nullopt},
  };
  for (const auto& c : cases) {
    // The clock is set before the editor opens, so everything it works out from the present uses
    // this case's date.
    harness.env().clock().setWallTime(c.now);
    auto editor = edit(MandatoryType::dob, std::nullopt, "", record("", "1990-02-01"));
    ASSERT_TRUE(editor);
    SCOPED_TRACE(c.shownDate.value_or("refused"));
    // The record holds the date year first, and the button shows it day first.
    EXPECT_EQ(labelOf(editor->btn_place), "01-02-1990");
    ASSERT_TRUE(driver().tap(editor->btn_place.lock()));
    auto picker = editor->picker_date.lock();
    ASSERT_TRUE(UITestDriver::isVisible(*picker));
    ASSERT_TRUE(driver().pickDate(picker, c.picked));
    ASSERT_TRUE(driver().tap(editor->btn_done_date.lock()));
    // A refused date doesn't bring back the 1990 one: the button returns to the field's title and
    // Save is disabled.
    EXPECT_EQ(labelOf(editor->btn_place), c.shownDate.value_or(editor->title()));
    EXPECT_EQ(shownToastText(*editor),
              c.shownDate ? std::nullopt : std::optional<std::string>(text("text.register.error.valid.old")));
    EXPECT_EQ(saveEnabled(*editor), c.shownDate.has_value());
    // The start screen can present only one controller at a time, so the next case must wait until
    // this editor is gone.
    editor->dismiss(false);
    harness.runUntil([&] { return !start->presentedViewController(); });
  }
}

TEST_F(EditorTest, CancellingTheDatePanelKeepsTheEarlierChoice) {
  harness.env().clock().setWallTime(localDate(2026, 6, 15, 10));
  auto editor = edit(MandatoryType::dob, std::nullopt, "", record("", ""));
  ASSERT_TRUE(editor);
  EXPECT_EQ(labelOf(editor->btn_place), editor->title());
  EXPECT_FALSE(saveEnabled(*editor));
  driver().tap(editor->btn_place.lock());
  driver().pickDate(editor->picker_date.lock(), localDate(1990, 2, 1, 9));
  driver().tap(editor->btn_done_date.lock());
  EXPECT_EQ(labelOf(editor->btn_place), "01-02-1990");
  driver().tap(editor->btn_place.lock());
  // This 2020 date is under eighteen years back, so Done would refuse it. Cancel must neither
  // judge nor apply it, which is why the earlier date and the enabled Save survive.
  driver().pickDate(editor->picker_date.lock(), localDate(2020, 1, 1, 9));
  driver().tap(editor->btn_cancel_date.lock());
  harness.advance(0.3);
  EXPECT_EQ(labelOf(editor->btn_place), "01-02-1990");
  EXPECT_FALSE(UITestDriver::isVisible(*editor->view_date.lock()));
  EXPECT_TRUE(saveEnabled(*editor));
}

// Checks how a stored address is split into province, district, ward and street. Prefixes such as
// "PHƯỜNG" and "QUẬN" are dropped from the names, and commas between the parts aren't required. In
// these cases the street is filled only when all three levels are found; "12 LÊ LỢI, ATLANTIS"
// leaves it empty.
TEST_F(EditorTest, TheStoredAddressOpensThePanelOnWhatItNames) {
  struct Case {
    const char* address;
    // Null means nothing was matched at this level, so the button keeps its prompt.
    const char* province;
    const char* district;
    const char* ward;
    const char* street;
    // Row ids of province, district and ward, in that order; "0" stands for nothing chosen.
    std::array<const char*, 3> ids;
  };
  const char* noProvince = "text.register.button.province";
  const Case cases[] = {
      {"12 PHAN ĐÌNH PHÙNG, PHƯỜNG PHÚC XÁ, QUẬN BA ĐÌNH, THÀNH PHỐ HÀ NỘI",
       "HÀ NỘI",
       "BA ĐÌNH",
       "PHÚC XÁ",
       "12 PHAN ĐÌNH PHÙNG",
       {"01", "001", "00001"}},
      {"SỐ 5 PHÚC XÁ BA ĐÌNH, HÀ NỘI", "HÀ NỘI", "BA ĐÌNH", "PHÚC XÁ", "SỐ 5", {"01", "001", "00001"}},
      // "Q. " goes with the blank and comma before it; a dot too near the start stays.
      {"P.5 PHÚC XÁ, Q. BA ĐÌNH, HÀ NỘI", "HÀ NỘI", "BA ĐÌNH", "PHÚC XÁ", "P.5", {"01", "001", "00001"}},
      {"NGÕ 7, KIM MÃ, VŨNG TÀU, HÀ NỘI", "HÀ NỘI", nullptr, nullptr, "", {"01", "0", "0"}},
      {"12 LÊ LỢI, ATLANTIS", nullptr, nullptr, nullptr, "", {"0", "0", "0"}},
      {"BA ĐÌNH, HÀ GIANG HÀ NỘI", "HÀ NỘI", "BA ĐÌNH", nullptr, "", {"01", "001", "0"}},
      {"BA ĐÌNH, HÀ NỘI HÀ GIANG", "HÀ NỘI", "BA ĐÌNH", nullptr, "", {"01", "001", "0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto editor = editPlace(c.address);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(UITestDriver::isVisible(*editor->view_place.lock()));
    EXPECT_EQ(labelOf(editor->btn_province), c.province ? c.province : text(noProvince));
    EXPECT_EQ(labelOf(editor->btn_district), c.district ? c.district : text("text.register.button.district"));
    EXPECT_EQ(labelOf(editor->btn_ward), c.ward ? c.ward : text("text.register.button.ward"));
    EXPECT_EQ(editor->txt_street.lock()->text(), c.street);
    EXPECT_EQ(editor->provinceSelectedRowID, c.ids[0]);
    EXPECT_EQ(editor->districtSelectedRowID, c.ids[1]);
    EXPECT_EQ(editor->wardSelectedRowID, c.ids[2]);
    // Each level opens only once the one above it is known. "KIM MÃ, VŨNG TÀU, HÀ NỘI" yields a
    // province alone, so the district button works and the ward button doesn't.
    EXPECT_EQ(editor->btn_district.lock()->isEnabled(), c.province != nullptr);
    EXPECT_EQ(editor->btn_ward.lock()->isEnabled(), c.district != nullptr);
    editor->dismiss(false);
    harness.runUntil([&] { return !start->presentedViewController(); });
  }
}

// Walks one editor through searching, choosing the same province, switching to another, and
// filling in the levels below down to the composed address. Each stage starts from the state the
// last one left.
TEST_F(EditorTest, PickersSearchFoldedAndAnotherProvinceStartsTheRestAgain) {
  auto editor = editPlace("12 PHAN ĐÌNH PHÙNG, PHƯỜNG PHÚC XÁ, QUẬN BA ĐÌNH, THÀNH PHỐ HÀ NỘI");
  ASSERT_TRUE(editor);
  ASSERT_TRUE(driver().tap(editor->btn_province.lock()));
  ASSERT_TRUE(UITestDriver::isVisible(*editor->view_province.lock()));
  const size_t all = editor->provinceData.size();
  // Both spellings fold to "ha" and match anywhere in a name: THÁI BÌNH stays because "thai"
  // contains it, not only names that begin with it.
  for (const char* search : {"ha", "HÀ"}) {
    typeInto(editor->txt_search_province, search);
    EXPECT_LT(editor->provinceData.size(), all);
    EXPECT_GE(rowNamed(editor->provinceData, "HÀ NỘI"), 0) << search;
    EXPECT_GE(rowNamed(editor->provinceData, "THÁI BÌNH"), 0) << search;
    for (const auto& province : editor->provinceData) EXPECT_TRUE(contains(foldedPlaceName(province.name), "ha"));
  }
  typeInto(editor->txt_search_province, "zzz");
  // With no match the list holds one row carrying a message. It isn't a province, so Done must
  // refuse it and leave the choice as it was.
  ASSERT_EQ(editor->provinceData.size(), 1u);
  EXPECT_EQ(editor->provinceData[0].name, text("text.register.prompt.info.address.result.no"));
  driver().tap(editor->btn_done_provine.lock());
  EXPECT_EQ(shownToastText(*editor), text("text.register.prompt.info.invalid.province"));
  EXPECT_TRUE(UITestDriver::isVisible(*editor->view_province.lock())) << "the picker stays";
  typeInto(editor->txt_search_province, "");
  // An emptied search brings back the full list, which the later rowNamed() lookups depend on.
  EXPECT_EQ(editor->provinceData.size(), all);
  driver().tap(editor->btn_cancel_provine.lock());
  harness.advance(0.3);

  // The same province again changes nothing.
  choose(editor->btn_province, editor->picker_province, editor->btn_done_provine,
         rowNamed(editor->provinceData, "HÀ NỘI"));
  EXPECT_EQ(labelOf(editor->btn_district), "BA ĐÌNH");
  EXPECT_EQ(labelOf(editor->btn_ward), "PHÚC XÁ");
  EXPECT_EQ(editor->wardSelectedRowID, "00001");

  // Another one leaves nothing chosen below it, so no ward of Hà Nội can be picked for it.
  choose(editor->btn_province, editor->picker_province, editor->btn_done_provine,
         rowNamed(editor->provinceData, "HỒ CHÍ MINH"));
  EXPECT_EQ(labelOf(editor->btn_district), text("text.register.button.district"));
  EXPECT_EQ(labelOf(editor->btn_ward), text("text.register.button.ward"));
  EXPECT_EQ(editor->districtSelectedRowID, "0");
  EXPECT_EQ(editor->wardSelectedRowID, "0");
  // The old wards must go along with the old choice, and the ward button stays disabled until a
  // district of the new province is chosen.
  EXPECT_TRUE(editor->wardData.empty());
  EXPECT_FALSE(editor->btn_ward.lock()->isEnabled());

  // The row is looked up before the district picker opens, so choosing the province must already
  // have loaded its districts.
  choose(editor->btn_district, editor->picker_district, editor->btn_done_district,
         rowNamed(editor->districtData, "QUẬN 1"));
  EXPECT_TRUE(editor->btn_ward.lock()->isEnabled());
  choose(editor->btn_ward, editor->picker_ward, editor->btn_done_ward, rowNamed(editor->wardData, "BẾN NGHÉ"));
  EXPECT_EQ(labelOf(editor->btn_ward), "BẾN NGHÉ");
  // Typing leaves the street field focused and the keyboard up, which is what lifts the panel in
  // the checks that follow.
  typeInto(editor->txt_street, "12 Lê Lợi");
  harness.advance(0.3);
  EXPECT_EQ(editor->bottomPlaceAnchor.lock()->constant(), UIKeyboard::shared().height()) << "above the keyboard";
  {
    // Raised so, the panel still leaves Save whole, and its street field and Done clear of the keyboard.
    auto root = editor->view().get();
    // The views may have different parents, so their frames can be compared only after conversion
    // to the root view's coordinates, where y grows downwards.
    const auto inRoot = [root](const std::weak_ptr<UIView>& weak) {
      auto shown = weak.lock();
      return shown->convertRectTo(shown->bounds(), root);
    };
    const CGRect save = inRoot(editor->btn_continue), panel = inRoot(editor->view_place);
    EXPECT_GE(panel.origin.y, save.origin.y + save.size.height) << "the panel lies over Save";
    const CGFloat keyboardTop = root->bounds().size.height - UIKeyboard::shared().height();
    for (const auto& part : {std::weak_ptr<UIView>(editor->txt_street), std::weak_ptr<UIView>(editor->btn_done_place)})
      EXPECT_LE(inRoot(part).origin.y + inRoot(part).size.height, keyboardTop);
  }
  driver().tap(editor->btn_done_place.lock());
  harness.advance(0.3);
  EXPECT_EQ(editor->bottomPlaceAnchor.lock()->constant(), 0);
  EXPECT_TRUE(UITestDriver::isVisible(*editor->view_place.lock())) << "the first tap only puts the keyboard away";
  driver().tap(editor->btn_done_place.lock());
  harness.advance(0.3);
  EXPECT_FALSE(UITestDriver::isVisible(*editor->view_place.lock()));
  // The parts are joined from the smallest to the largest, with the typed street put in capitals.
  EXPECT_EQ(labelOf(editor->btn_place), "12 LÊ LỢI, BẾN NGHÉ, QUẬN 1, HỒ CHÍ MINH");
  EXPECT_TRUE(saveEnabled(*editor));
}

// Covers what Done on the panel does with a complete, an empty and a street-only entry. An empty
// one closes quietly and leaves the title; a street without a chosen place shows a toast and keeps
// the panel open.
TEST_F(EditorTest, ClosingThePanelComposesWhatIsChosen) {
  struct Case {
    std::optional<Address> chosen;
    std::string street;
    std::string shownPlace;  // "" for the field's title
    std::optional<std::string> toast;
  };
  const Case cases[] = {
      {Address("12 LÊ LỢI", "HÀ NỘI", "", "PHÚC XÁ"), "12 Lê Lợi", "12 LÊ LỢI, PHÚC XÁ, HÀ NỘI", std::nullopt},
      {std::nullopt, "", "", std::nullopt},
      {std::nullopt, "12 Lê Lợi", "", text("text.register.prompt.info.invalidadd")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shownPlace);
    auto editor = edit(std::nullopt, OptionalType::address);
    ASSERT_TRUE(editor);
    // Sets the chosen place directly, without going through the pickers, so a combination such as
    // a ward with no district can be tried.
    editor->fullAddress = c.chosen;
    driver().tap(editor->btn_place.lock());
    typeInto(editor->txt_street, c.street);
    // With the keyboard up, the first tap on Done would only put it away and the panel would stay
    // open in every case.
    driver().hideKeyboard();
    driver().tap(editor->btn_done_place.lock());
    harness.advance(0.3);
    EXPECT_EQ(labelOf(editor->btn_place), c.shownPlace.empty() ? editor->title() : c.shownPlace);
    EXPECT_EQ(shownToastText(*editor), c.toast);
    EXPECT_EQ(UITestDriver::isVisible(*editor->view_place.lock()), c.toast.has_value());
    editor->dismiss(false);
    harness.runUntil([&] { return !start->presentedViewController(); });
  }
}

}  // namespace
