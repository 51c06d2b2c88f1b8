/*
 * Edits one value of a registration form and writes it back into the FinalRegistrationController
 * that presented the screen. mandatoryType or optionalType names the value, editor() picks the way
 * of editing it, and currentValue fills the controls at load. A chosen date or address lives in
 * the text of btn_place, a gender in genderResult and typed text in txtInput; updateSaveButton
 * judges these to open the save button. save hands the value back at once, or first asks the
 * service whether a user name or ID number is taken. Province, district and ward form a chain in
 * which choosing one resets those below it.
 */
#include "KORVANE_PELLIX/registration/entry/EdittingDataController.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/DataHelpers.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/registration/capture/ChipRoadLook.h"
#include "KORVANE_PELLIX/registration/capture/FinalRegistrationController.h"
#include "KORVANE_PELLIX/registration/capture/RegistrationDates.h"
#include "KORVANE_PELLIX/registration/entry/StoredAddressMatch.h"
#include "KORVANE_PELLIX/registration/service/RegistrationHelper.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/StyledAlerts.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/CheckButtons.h"
#include "KORVANE_PELLIX/ui/styled/DetailCells.h"
#include "KORVANE_PELLIX/ui/styled/DoneButton.h"
#include "KORVANE_PELLIX/ui/styled/OpenerButtons.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/PendingCountButton.h"
#include "KORVANE_PELLIX/ui/styled/StatusButtons.h"
#include "KORVANE_PELLIX/ui/styled/ToolBar.h"
#include "KORVANE_PELLIX/ui/styled/VEXAUIConfig.h"
#include "KORVANE_PELLIX/ui/widgets/DropDown.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIStackView.h"
#include "platform/uikit/UITapGestureRecognizer.h"

#include <cmath>

namespace {

// These are keys, not shown texts. genderData and genderResult hold the localized text, so a
// comparison with them has to go through text() first.
constexpr char kMale[] = "text.method.biometric.gender.male";
constexpr char kFemale[] = "text.method.biometric.gender.female";
constexpr char kOther[] = "text.method.biometric.gender.other";
constexpr char kProvince[] = "text.register.button.province";
constexpr char kDistrict[] = "text.register.button.district";
constexpr char kWard[] = "text.register.button.ward";
constexpr char kNoResult[] = "text.register.prompt.info.address.result.no";
constexpr char kSearchHint[] = "text.register.prompt.info.hint.search";
constexpr char kStreetHint[] = "text.register.prompt.info.hint.street";

std::string text(std::string_view key) { return localizedText(key); }

// The title is more than a heading: btn_place shows it while nothing is chosen, and
// placeButtonValue then reads it as empty. A new value therefore needs a title that can't also be
// a real entry.
const char* titleKey(MandatoryType type) {
  switch (type) {
    case MandatoryType::username: return "text.method.biometric.prompt.title_register_information_username";
    case MandatoryType::fullname: return "text.register.prompt.sendcapture.fullname";
    case MandatoryType::dob: return "text.method.biometric.dob";
    case MandatoryType::gender: return "text.method.biometric.gender";
    case MandatoryType::idNumber: return "text.register.prompt.info.documentNumber";
    case MandatoryType::placeOfResidence: return "text.method.biometric.prompt.place_of_residence";
  }
  return "";
}

const char* titleKey(OptionalType type) {
  switch (type) {
    case OptionalType::national: return "text.method.biometric.prompt.nationality";
    case OptionalType::ethnic: return "text.method.biometric.prompt.ethnic";
    case OptionalType::religion: return "text.method.biometric.prompt.religion";
    case OptionalType::placeOfOrigin: return "text.method.biometric.prompt.place_of_origin";
    case OptionalType::address: return "label.register.info.optional.address";
  }
  return "";
}

// A layer transition animates the change made to the layer in the same pass, so callers flip the
// hidden flag right after this call. The fixed key makes a quick second show or hide replace the
// animation still running.
void pushPanel(UIView& panel, CATransitionSubtype subtype) {
  auto transition = CATransition::make();
  transition->setDuration(0.2);
  transition->setType(CATransitionType::push);
  transition->setSubtype(subtype);
  transition->setTimingFunction(CAMediaTimingFunction::named(CAMediaTimingFunctionName::easeIn));
  panel.layer()->addAnimation(transition, "transition");
}

template <class Panel>
void showPanel(const std::shared_ptr<Panel>& panel) {
  if (!panel) return;
  pushPanel(*panel, CATransitionSubtype::fromTop);
  panel->setHidden(false);
}

template <class Panel>
void hidePanel(const std::shared_ptr<Panel>& panel) {
  if (!panel) return;
  pushPanel(*panel, CATransitionSubtype::fromBottom);
  panel->setHidden(true);
}

template <class Panel>
bool isShown(const std::weak_ptr<Panel>& weak) {
  auto panel = weak.lock();
  return panel && !panel->isHidden();
}

std::string labelText(const UILabel& label) { return label.text().value_or(""); }

template <class Button>
std::string buttonText(const std::weak_ptr<Button>& weak) {
  auto button = weak.lock();
  return button ? labelText(*button->label) : std::string();
}

template <class Button>
void setButtonText(const std::weak_ptr<Button>& weak, const std::string& shown) {
  if (auto button = weak.lock()) button->label->setText(shown);
}

void setToolBarButton(const std::weak_ptr<ToolBarButton>& weak, const char* key, bool left) {
  auto button = weak.lock();
  if (!button) return;
  button->label->setText(text(key));
  button->label->setTextAlignment(left ? NSTextAlignment::left : NSTextAlignment::right);
  button->isLeftBarButton = left;
  button->setNeedsLayout();
}

void setEnabled(const std::weak_ptr<ButtonShowDropdown>& weak, bool enabled) {
  if (auto button = weak.lock()) {
    button->setEnabled(enabled);
    button->setNeedsLayout();
  }
}

/// The button's own layout pass leaves its text's alignment alone: it is set on the label.
void centreText(const std::weak_ptr<PlaceButton>& weak) {
  if (auto place = weak.lock()) {
    place->textAlignment = NSTextAlignment::center;
    place->label->setTextAlignment(NSTextAlignment::center);
  }
}

std::string trimmed(const std::string& typed) {
  return trimmingCharacters(typed, CharacterSet::whitespacesAndNewlines());
}

/// Letters, digits, "_" and "-", seven or more: the user names the service takes.
bool isUsernameForm(const std::string& name) {
  if (name.size() < 7) return false;
  // The unsigned type matters: std::isalnum is undefined for a negative char, which a byte of a
  // non-ASCII letter can be. "user_01" has seven characters and passes, "user_1" is too short, and
  // "user 01" fails on the space.
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '_' && c != '-') return false;
  return true;
}

// The POSIX locale keeps the pattern's digits and calendar free of the device's region settings;
// without it, a device set to another calendar could write a different year. readFixedFormat uses
// the same settings, so text written here reads back as the same day.
std::string fixedFormat(Date date, const char* format) {
  DateFormatter formatter;
  formatter.setLocale(Locale("en_US_POSIX"));
  formatter.setDateFormat(format);
  return formatter.string(date);
}

std::optional<Date> readFixedFormat(const std::string& shown, const char* format) {
  DateFormatter formatter;
  formatter.setLocale(Locale("en_US_POSIX"));
  formatter.setDateFormat(format);
  return formatter.date(shown);
}

// One specialisation for each record type, because the records have different fields. The id "0"
// is also what the selected-row ids hold when nothing is chosen.
template <class Record>
Record noResultRow();
template <>
Province noResultRow<Province>() {
  return Province{"0", text(kNoResult), "0"};
}
template <>
District noResultRow<District>() {
  return District{"0", text(kNoResult), "0", "0"};
}
template <>
Ward noResultRow<Ward>() {
  return Ward{"0", text(kNoResult), "0", "0"};
}

// The row is recognised by its localized text in any letter case, not by its id. confirmPicker
// relies on this to refuse the row as a choice.
bool isNoResult(const std::string& name) { return lowercased(name) == lowercased(text(kNoResult)); }

/// The search's rows of `all`, the no-result row when none is left; `all` for an empty search.
template <class Record>
std::vector<Record> searched(std::vector<Record> all, const std::string& search) {
  if (search.empty()) return all;
  auto kept = placesNamed(all, search);
  // The extra row keeps the picker from going blank when nothing matches. It can be selected like
  // any other row, so whoever confirms a choice has to test for it.
  if (kept.empty()) kept.push_back(noResultRow<Record>());
  return kept;
}

}  // namespace

void EdittingDataController::loadView() { loadInterfaceFileNamedAfterClass(*this); }

// mandatoryType is looked at first here, as in the other methods that tell the two apart, so it
// wins if both are set. With neither set the title is empty and editor() gives none.
std::string EdittingDataController::title() const {
  if (mandatoryType) return text(titleKey(*mandatoryType));
  if (optionalType) return text(titleKey(*optionalType));
  return "";
}

// Types not listed fall to the text editor. A new value that is a date, a gender or an address has
// to be named here, or it gets the plain field.
EdittingDataController::Editor EdittingDataController::editor() const {
  if (mandatoryType) switch (*mandatoryType) {
      case MandatoryType::dob: return Editor::date;
      case MandatoryType::gender: return Editor::gender;
      case MandatoryType::placeOfResidence: return Editor::place;
      default: return Editor::text;
    }
  if (optionalType) switch (*optionalType) {
      case OptionalType::placeOfOrigin:
      case OptionalType::address: return Editor::place;
      default: return Editor::text;
    }
  return Editor::none;
}

std::string EdittingDataController::currentValue() const {
  if (!inputObject) return "";
  const FinalInputInfo& info = *inputObject;
  std::optional<std::string> value;
  if (mandatoryType) switch (*mandatoryType) {
      case MandatoryType::username: value = info.username; break;
      case MandatoryType::fullname: value = info.fullname; break;
      case MandatoryType::dob:
        // The stored birth date is turned round for display, 1990-05-31 becoming 31-05-1990, the
        // same order done_date puts on the button.
        if (info.dateOfBirth) value = dateConvertFromYearToDate("yyyy-MM-dd", "dd-MM-yyyy", *info.dateOfBirth);
        break;
      case MandatoryType::gender: value = info.gender; break;
      case MandatoryType::idNumber: value = info.idCardNumber; break;
      case MandatoryType::placeOfResidence: value = info.placeOfResidence; break;
    }
  else if (optionalType)
    switch (*optionalType) {
      case OptionalType::national: value = info.nationality; break;
      case OptionalType::ethnic: value = info.ethnic; break;
      case OptionalType::religion: value = info.religion; break;
      case OptionalType::placeOfOrigin: value = info.placeOfOrigin; break;
      case OptionalType::address: value = info.address; break;
    }
  return value.value_or("");
}

void EdittingDataController::viewDidLoad() {
  UIViewController::viewDidLoad();
  genderData = {text(kMale), text(kFemale), text(kOther)};
  auto self = std::static_pointer_cast<EdittingDataController>(selfController());
  const std::string fieldTitle = title();
  if (auto field = txtInput.lock()) {
    field->setAutocapitalizationType(UITextAutocapitalizationType::allCharacters);
    field->setPlaceholder(fieldTitle);
    field->setDelegate(std::weak_ptr<UITextFieldDelegate>(weakSelf(this)));
    field->addTarget(self, &EdittingDataController::inputChanged, UIControlEventEditingChanged);
  }
  // The title goes on the button first, as the mark of an empty choice; a stored value replaces it
  // further down.
  setButtonText(btn_place, fieldTitle);
  if (auto bar = navBar.lock()) {
    styleRegistrationBar(*bar, fieldTitle);
    templateBackArrow(*bar);
  } else if (auto item = navItem.lock()) {
    item->setTitle(fieldTitle);
  }
  // A stored value fills the text field and the place button alike, whatever the editor.
  // applyEditorVisibility then hides the one that isn't used, so it does no harm there.
  const std::string value = currentValue();
  if (!value.empty()) {
    if (auto field = txtInput.lock()) field->setText(value);
    setButtonText(btn_place, displayUppercased(value));
    preselectGender(value);
    // preselectGender ticks the matching button but doesn't store the text, so it is kept here.
    // Without this updateSaveButton would find no gender and keep save closed until another button
    // was tapped.
    if (mandatoryType == MandatoryType::gender) genderResult = value;
  } else {
    // An empty value matches none of the three texts, so the method falls back to male and stores
    // it. For a gender, saving without a tap then hands back male.
    preselectGender("");
  }
  setUpTexts();
  setUpGenderList();
  applyEditorVisibility();
  auto tap = UIGestureRecognizer::make<UITapGestureRecognizer>();
  tap->addTarget(self, &EdittingDataController::tapOnView);
  // Touches still reach the views beneath, so a tap that closes a panel or the keyboard doesn't
  // swallow the selection of a table row.
  tap->setCancelsTouchesInView(false);
  tap->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(self));
  view()->addGestureRecognizer(tap);
  if (auto picker = picker_date.lock()) {
    picker->setDatePickerMode(UIDatePickerMode::date);
    picker->setPreferredDatePickerStyle(UIDatePickerStyle::wheels);
    // Today is only the starting position; touchUpInside moves the picker to the stored birth
    // date, if there is one, when the panel is toggled.
    picker->setDate(Date());
    picker->setBackgroundColor(UIColor::black().withAlphaComponent(0.8));
    picker->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::dark);
  }
  // No shortcut bar over the keyboard.
  const std::weak_ptr<UITextField> fields[] = {txtInput, txt_street, txt_search_province, txt_search_district,
                                               txt_search_ward};
  for (const auto& weak : fields)
    if (auto field = weak.lock()) {
      field->inputAssistantItem().leadingBarButtonGroups.clear();
      field->inputAssistantItem().trailingBarButtonGroups.clear();
    }
  auto& center = NotificationCenter::defaultCenter();
  center.addObserver(self, &EdittingDataController::keyboardWillShow, UIKeyboardWillShowNotification);
  center.addObserver(self, &EdittingDataController::keyboardWillHide, UIKeyboardWillHideNotification);
  setUpPlacePanel();
}

void EdittingDataController::setUpTexts() {
  if (auto button = btn_continue.lock()) {
    button->label->setText(text("button.title.register.save"));
    button->isContinue = false;
    if (auto image = editionImage("save-enable")) button->right_image_enable = image;
    if (auto image = editionImage("save-disable")) button->right_image_disable = image;
    // These two may be left blank, so save is open from the start. updateSaveButton applies the
    // same rule at each layout pass, and to the nationality as well.
    if (optionalType == OptionalType::ethnic || optionalType == OptionalType::religion) button->setEnabled(true);
    button->setupView();
  }
  if (auto done = btn_done_place.lock()) {
    done->label->setText(text("text.done"));
    done->setFont = appFont(AppFontKind::medium, 14);
    done->label->setFont(done->setFont);
    done->isBackButton = false;
    done->setNeedsLayout();
  }
  for (const auto& done : {btn_done_date, btn_done_provine, btn_done_district, btn_done_ward})
    setToolBarButton(done, "text.done", /*left=*/false);
  for (const auto& cancel : {btn_cancel_date, btn_cancel_ward, btn_cancel_provine, btn_cancel_district})
    setToolBarButton(cancel, "button.title.cancel", /*left=*/true);
  centreText(btn_place);
}

void EdittingDataController::setUpGenderList() {
  if (auto table = tb_gender.lock()) {
    auto self = std::static_pointer_cast<EdittingDataController>(selfController());
    table->registerNib("SingleLabelCell", "SingleLabelCell");
    table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    table->setTableDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    table->setBounces(false);
    table->setClipsToBounds(true);
  }
  const std::pair<std::weak_ptr<UIButton_Checked>, const char*> buttons[] = {
      {btn_male, kMale}, {btn_female, kFemale}, {btn_other, kOther}};
  for (const auto& [weak, key] : buttons)
    if (auto button = weak.lock()) button->label->setText(text(key));
  if (auto label = lbl_selectTitle.lock()) label->setText(text("text.method.biometric.gender"));
}

void EdittingDataController::applyEditorVisibility() {
  const Editor shown = editor();
  if (shown == Editor::gender) {
    // Only the three buttons edit a gender: the field and the place button would edit nothing.
    if (auto stack = stackSelect.lock()) stack->setHidden(false);
    if (auto field = txtInput.lock()) field->setHidden(true);
    if (auto place = btn_place.lock()) place->setHidden(true);
    return;
  }
  // The switch waits for a later turn of the main queue, and the weak pointer covers a screen
  // closed before then. With neither type set, both controls stay as the interface file made them.
  DispatchQueue::main().async([weak = weakSelf(this), shown] {
    auto self = weak.lock();
    if (!self || shown == Editor::none) return;
    const bool typed = shown == Editor::text;
    if (auto field = self->txtInput.lock()) field->setHidden(!typed);
    if (auto place = self->btn_place.lock()) place->setHidden(typed);
    centreText(self->btn_place);
  });
}

void EdittingDataController::viewWillLayoutSubviews() {
  UIViewController::viewWillLayoutSubviews();
  // Each layout pass judges the save button again. That is why methods that change the text of
  // btn_place end with setNeedsLayout: it brings the button's state in line with the new text.
  updateSaveButton();
  if (!listeningStarted_) {
    // Layout passes repeat, so the flag limits this to the first one. The listener is shared and
    // may already be running; closePlacePanel needs it to know whether the keyboard is up.
    listeningStarted_ = true;
    auto listener = KeyboardListener::shared();
    if (!listener->isListening()) listener->startListening();
  }
}

// Turns the button's text back into a value: the title means nothing chosen and gives an empty
// string, while 31-05-1990 comes back unchanged. Any code that clears the choice has to put the
// title back, not an empty text.
std::string EdittingDataController::placeButtonValue() const {
  const std::string shown = buttonText(btn_place);
  return shown == title() ? std::string() : shown;
}

void EdittingDataController::updateSaveButton() {
  auto button = btn_continue.lock();
  if (!button) return;
  // Stays empty when neither type is set, and then the button is left as it is.
  std::optional<bool> enabled;
  auto typedRule = [&] {
    auto field = txtInput.lock();
    const std::string typed = field ? field->text() : std::string();
    // Two letters are too few, three are enough. The title is refused because the field uses it as
    // its placeholder.
    return countCharacters(typed) >= 3 && typed != title();
  };
  auto placeRule = [&] { return !placeButtonValue().empty(); };
  if (mandatoryType) switch (*mandatoryType) {
      case MandatoryType::username:
      case MandatoryType::fullname:
      case MandatoryType::idNumber: enabled = typedRule(); break;
      case MandatoryType::dob:
      case MandatoryType::placeOfResidence: enabled = placeRule(); break;
      case MandatoryType::gender: enabled = !genderResult.empty(); break;
    }
  else if (optionalType)
    switch (*optionalType) {
      case OptionalType::national:
      case OptionalType::ethnic:
      case OptionalType::religion: enabled = true; break;
      case OptionalType::placeOfOrigin:
      case OptionalType::address: enabled = placeRule(); break;
    }
  // Leaving when the state already matches saves restyling the button at each layout pass, and
  // stops the work from going round in circles should setupView ask for layout again.
  if (!enabled || button->isEnabled() == *enabled) return;
  button->setEnabled(*enabled);
  button->setupView();
}

void EdittingDataController::inputChanged(UITextField&) { updateSaveButton(); }

// MARK: Saving

void EdittingDataController::back(UIBarButtonItem&) { dismissFromLeft(*this); }

// Only the user name and the ID number go to the service first, and their answer arrives later.
// The other values are handed back within this call.
void EdittingDataController::save(UIButton&) {
  if (mandatoryType == MandatoryType::username) return checkExistenceAndSave(/*username=*/true);
  if (mandatoryType == MandatoryType::idNumber) return checkExistenceAndSave(/*username=*/false);
  handBack(valueHandedBack());
}

std::string EdittingDataController::valueHandedBack() const {
  auto field = txtInput.lock();
  const std::string typed = field ? field->text() : std::string();
  switch (editor()) {
    case Editor::text:
      // The user name and ID number lose the white space around them, so " user_01 " isn't refused
      // by isUsernameForm for its blanks. Other typed texts go back exactly as entered.
      return mandatoryType == MandatoryType::username || mandatoryType == MandatoryType::idNumber ? trimmed(typed)
                                                                                                  : typed;
    case Editor::date:
    case Editor::place: return placeButtonValue();
    case Editor::gender: return genderResult;
    case Editor::none: return "";
  }
  return "";
}

void EdittingDataController::checkExistenceAndSave(bool username) {
  auto field = txtInput.lock();
  const std::string typed = field ? field->text() : std::string();
  showSpinner(*this);
  auto weak = weakSelf(this);
  // The reply is moved to the main queue before it touches a view, and the screen is held weakly
  // on both hops. A reply that comes after the screen has closed is dropped.
  Completion<JSON> answered("EdittingDataController.checkExist", [weak, username](JSON reply) {
    DispatchQueue::main().async([weak, username, reply = std::move(reply)] {
      auto self = weak.lock();
      if (!self) return;
      hideSpinner(*self);
      if (jsonErrorCode(reply) != 0)
        return showMessageAlert(*self, "", errorDescription(std::optional<JSON>(reply)).value_or(""), {});
      // Only an answer of false leads on to handBack. A reply without the field ends here, with
      // the spinner gone, the text kept and the screen still open, so the user can save again.
      const auto exist = boolField(reply, "exist");
      if (!exist) return;
      auto field = self->txtInput.lock();
      if (*exist) {
        if (field) field->setText("");
        self->updateSaveButton();
        if (username) return showMessageAlert(*self, "", text("text.method.biometric.prompt.username_existed"), {});
        return toastLocalized(*self, "text.method.biometric.prompt.person_existed");
      }
      const std::string value = self->valueHandedBack();
      // The form is judged only once the service has said the name is free. A badly formed name
      // stays in the field to be corrected, whereas a taken one was cleared above.
      if (username && !isUsernameForm(value)) return toastLocalized(*self, "text.username.invalid");
      self->handBack(value);
    });
  });
  auto client = RegistrationHelper::shared();
  if (username)
    client->checkExist(typed, std::nullopt, std::move(answered));
  else
    client->checkExist(std::nullopt, typed, std::move(answered));
}

void EdittingDataController::handBack(std::string value) {
  // The form is looked up before dismissing, while this screen still has a presenter. The cast
  // gives null for any other kind of presenter, and then the screen closes without writing
  // anything.
  std::weak_ptr<FinalRegistrationController> form =
      std::dynamic_pointer_cast<FinalRegistrationController>(presentingViewController());
  // The types and the value are copied into the completion because this screen may be destroyed
  // before it runs. The form is held weakly for the same reason.
  dismiss(/*animated=*/false, [form, mandatory = mandatoryType, optional = optionalType, value = std::move(value)] {
    DispatchQueue::main().async([form, mandatory, optional, value] {
      auto shown = form.lock();
      if (!shown) return;
      // Mandatory values belong to section 1 of the form's data and optional ones to section 2,
      // with the enum's raw value as the row: a mandatory type of raw value 2 lands in data[1][2].
      // Reordering either enum would write values into the wrong rows.
      const std::optional<size_t> section = mandatory  ? std::optional<size_t>(1)
                                            : optional ? std::optional<size_t>(2)
                                                       : std::nullopt;
      const size_t row = mandatory  ? static_cast<size_t>(rawValue(*mandatory))
                         : optional ? static_cast<size_t>(rawValue(*optional))
                                    : 0;
      if (section && *section < shown->data.size() && row < shown->data[*section].size())
        shown->data[*section][row] = value;
      // The new value has to be in data before the form rebuilds its input, redraws its rows and
      // judges its continue button, so this order must stay.
      shown->buildInputInfo();
      if (auto table = shown->tb_info.lock()) table->reloadData();
      shown->updateContinueButton();
    });
  });
}

// MARK: Gender

void EdittingDataController::preselectGender(const std::string& value) {
  const std::pair<std::weak_ptr<UIButton_Checked>, const char*> buttons[] = {
      {btn_male, kMale}, {btn_female, kFemale}, {btn_other, kOther}};
  for (const auto& [weak, key] : buttons)
    if (value == text(key)) {
      if (auto button = weak.lock()) button->setChecked(true);
      return;
    }
  // Reached when no button's text equals the value. Opening save here is provisional for the other
  // editors, since updateSaveButton applies their own rule at the next layout pass.
  if (auto male = btn_male.lock()) male->setChecked(true);
  genderResult = text(kMale);
  if (auto button = btn_continue.lock()) {
    button->setEnabled(true);
    button->setupView();
  }
}

void EdittingDataController::selectButton(UIButton& sender) {
  auto* chosen = dynamic_cast<UIButton_Checked*>(&sender);
  // A tap on the ticked button changes nothing, so a choice can be moved but not taken away.
  if (!chosen || chosen->isChecked()) return;
  for (const auto& weak : {btn_male, btn_female, btn_other})
    if (auto button = weak.lock()) button->setChecked(button.get() == chosen);
  // The button is held weakly because its text is read after the delay, when the screen and its
  // buttons may be gone.
  std::weak_ptr<UIButton_Checked> picked = std::dynamic_pointer_cast<UIButton_Checked>(chosen->shared_from_this());
  DispatchQueue::main().async([weak = weakSelf(this), picked] {
    auto self = weak.lock();
    if (!self) return;
    showSpinner(*self);
    // genderResult takes the new text only after these 0.2 seconds, with the spinner up for that
    // time. An empty label then leaves the earlier gender in place.
    DispatchQueue::main().asyncAfter(0.2, [weak, picked] {
      auto self = weak.lock();
      if (!self) return;
      hideSpinner(*self);
      const std::string chosenText = buttonText(picked);
      if (!chosenText.empty()) self->genderResult = chosenText;
      if (auto button = self->btn_continue.lock()) {
        button->setEnabled(true);
        button->setupView();
      }
    });
  });
}

long EdittingDataController::numberOfRows(UITableView&, long) { return static_cast<long>(genderData.size()); }

std::shared_ptr<UITableViewCell> EdittingDataController::cellForRow(UITableView& table, IndexPath indexPath) {
  auto cell = table.dequeueReusableCell("SingleLabelCell", indexPath);
  auto row = std::dynamic_pointer_cast<SingleLabelCell>(cell);
  if (!row) return cell;
  const auto at = static_cast<size_t>(indexPath.row);
  if (auto label = row->label.lock()) label->setText(at < genderData.size() ? genderData[at] : "");
  auto selected = UIView::make();
  selected->setBackgroundColor(highlightColor());
  row->setSelectedBackgroundView(selected);
  return cell;
}

std::optional<CGFloat> EdittingDataController::heightForRow(UITableView&, IndexPath) { return 30; }

void EdittingDataController::didSelectRow(UITableView& table, IndexPath indexPath) {
  const auto at = static_cast<size_t>(indexPath.row);
  if (at < genderData.size()) setButtonText(btn_place, genderData[at]);
  if (auto panel = view_gender.lock()) panel->setHidden(true);
  table.reloadData();
}

// MARK: Birth date

std::optional<PickerValue> EdittingDataController::checkBirthDate(Date picked, Date now) {
  // The limit is the present moment moved back eighteen years: noon on 10 June 2024 gives noon on
  // 10 June 2006. A pick at or before it passes, one on 11 June 2006 is refused. A limit that
  // can't be computed refuses too.
  auto limit = Calendar::current().date(Calendar::Component::year, -18, now);
  if (!limit || picked > *limit) return std::nullopt;
  PickerValue accepted;
  // One date in two orders: 31 May 1990 gives the value 1990-05-31 and the description 31-05-1990.
  // done_date shows the description.
  accepted.value = fixedFormat(picked, "yyyy-MM-dd");
  accepted.description = replacingOccurrences(fixedFormat(picked, "dd-MM-yyyy"), "/", "-");
  return accepted;
}

void EdittingDataController::touchUpInside(UIButton&) {
  switch (editor()) {
    case Editor::date: {
      auto panel = view_date.lock();
      auto picker = picker_date.lock();
      if (!panel || !picker) return;
      // The picker opens on the stored birth date. Text that can't be read as yyyy-MM-dd leaves
      // the picker where it was.
      if (inputObject && inputObject->dateOfBirth && !inputObject->dateOfBirth->empty())
        if (auto stored = readFixedFormat(*inputObject->dateOfBirth, "yyyy-MM-dd")) picker->setDate(*stored);
      panel->setHidden(!panel->isHidden());
      return;
    }
    case Editor::gender:
      if (auto stack = stackSelect.lock()) stack->setHidden(false);
      return;
    case Editor::place: return togglePlacePanel();
    case Editor::text:
    case Editor::none: return;
  }
}

void EdittingDataController::done_date(UIButton&) {
  auto picker = picker_date.lock();
  // A wheel still turning has no settled date, so done does nothing until it rests; otherwise a
  // date the user never stopped at could be taken.
  if (!picker || picker->isSpinning() || isScrolling(*picker)) return;
  if (auto accepted = checkBirthDate(picker->date(), Date())) {
    setButtonText(btn_place, accepted->description);
  } else {
    // A refused date puts the title back, which wipes an earlier choice as well: placeButtonValue
    // is empty from here on.
    setButtonText(btn_place, title());
    toastLocalized(*this, "text.register.error.valid.old");
  }
  hidePanel(view_date.lock());
  if (auto button = btn_continue.lock()) {
    button->setEnabled(true);
    button->setupView();
  }
  // The layout pass runs updateSaveButton, which has the last word over the enabling above: after
  // a refused date the button shows the title, so save closes again.
  view()->setNeedsLayout();
}

// Cancel leaves the button's text alone, so a date accepted earlier still stands.
void EdittingDataController::cancel_date(UIButton&) { hidePanel(view_date.lock()); }

// MARK: Taps outside and the keyboard

void EdittingDataController::tapOnView(UITapGestureRecognizer& gesture) {
  auto root = view();
  const CGPoint at = gesture.location(root.get());
  // A frame is given in the coordinates of the panel's superview and the tap in those of the root
  // view, so this test needs panels that sit directly in the root view.
  auto outside = [&](const std::shared_ptr<UIView>& panel) {
    return panel && !panel->isHidden() && !panel->frame().contains(at);
  };
  if (auto date = view_date.lock(); outside(date)) date->setHidden(true);
  if (auto gender = view_gender.lock(); outside(gender)) gender->setHidden(true);
  const bool pickerShown = isShown(view_province) || isShown(view_district) || isShown(view_ward);
  // closePlacePanel goes before endEditing because it asks whether the keyboard is up, and closing
  // the keyboard first could change the answer. While a province, district or ward picker is
  // shown, the address panel stays open.
  if (auto place = view_place.lock(); outside(place) && !pickerShown) closePlacePanel(Closing::tapOutside);
  root->endEditing(/*force=*/true);
}

bool EdittingDataController::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, const UITouch& touch) {
  auto touched = touch.view.lock();
  // Returning false leaves the touch to the control that was hit. A touch whose view is gone
  // becomes a null pointer, which fails each cast and so counts as a tap outside.
  UIView* hit = touched.get();
  // Any text field, not only the application's own: a tap into the street field is no tap outside.
  return !(dynamic_cast<UIButton*>(hit) || dynamic_cast<UITextField*>(hit) || dynamic_cast<Shadow_UIView*>(hit) ||
           dynamic_cast<CustomToolBar*>(hit) || dynamic_cast<PlaceView*>(hit));
}

// Setting the constant doesn't move anything yet. The forced layout inside the animation block
// does, which is what makes the panel slide instead of jump.
void EdittingDataController::animateBottomPlace(CGFloat constant) {
  auto anchor = bottomPlaceAnchor.lock();
  if (!anchor) return;
  anchor->setConstant(constant);
  std::weak_ptr<UIView> root = view();
  UIView::animate(0.3, [root] {
    if (auto shown = root.lock()) shown->layoutIfNeeded();
  });
}

void EdittingDataController::keyboardWillShow(const Notification& notification) {
  auto anchor = bottomPlaceAnchor.lock();
  // A constant other than 0 means the panel is already raised. The system can post this
  // notification again while the keyboard is up, for instance on a change of field, and the repeat
  // is ignored.
  if (!anchor || anchor->constant() != 0) return;
  const auto* frame = notification.value<CGRect>(UIKeyboardFrameEndUserInfoKey);
  // The height becomes a layout constant, which has to be finite. A keyboard 300 points high
  // raises the constant to 300, and keyboardWillHide takes it back to 0.
  if (!frame || !std::isfinite(frame->size.height)) return;
  animateBottomPlace(frame->size.height);
}

void EdittingDataController::keyboardWillHide(const Notification&) { animateBottomPlace(0); }

// MARK: Text fields

void EdittingDataController::textFieldDidBeginEditing(UITextField& textField) { textField.setPlaceholder(""); }

void EdittingDataController::textFieldDidEndEditing(UITextField& textField) {
  // Beginning to edit empties the placeholder of whichever field it is, so each kind needs its own
  // text back: the search hint, the styled street hint, or the title for the main field.
  if (pickerOf(textField))
    textField.setPlaceholder(text(kSearchHint));
  else if (txt_street.lock().get() == &textField)
    textField.setAttributedPlaceholder(
        VEXAUIConfig::shared().attributedText(text(kStreetHint), false, enableTextColor(), 14));
  else
    textField.setPlaceholder(title());
}

bool EdittingDataController::textFieldShouldReturn(UITextField& textField) {
  view()->endEditing(/*force=*/true);
  // Return in a search field works like the done button of its picker and takes the selected row.
  // In the other fields it only closes the keyboard.
  if (auto which = pickerOf(textField)) confirmPicker(*which);
  return true;
}

// MARK: The place panel

void EdittingDataController::setUpPlacePanel() {
  auto self = std::static_pointer_cast<EdittingDataController>(selfController());
  for (const auto& weak : {picker_province, picker_district, picker_ward})
    if (auto picker = weak.lock()) {
      picker->setBackgroundColor(UIColor::black().withAlphaComponent(0.8));
      picker->setTintColor(UIColor::white());
      picker->setDelegate(std::static_pointer_cast<UIPickerViewDelegate>(self));
      picker->setDataSource(std::static_pointer_cast<UIPickerViewDataSource>(self));
    }
  for (const auto& weak : {txt_search_province, txt_search_district, txt_search_ward})
    if (auto field = weak.lock()) {
      field->setPlaceholder(text(kSearchHint));
      field->setAutocorrectionType(UITextAutocorrectionType::no);
      field->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));
      field->addTarget(self, &EdittingDataController::searchTextChanged, UIControlEventEditingChanged);
    }
  if (auto street = txt_street.lock()) {
    const UIColor& colour = enableTextColor();
    street->setHidden(false);
    street->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));
    street->setAutocapitalizationType(UITextAutocapitalizationType::allCharacters);
    street->setAttributedPlaceholder(VEXAUIConfig::shared().attributedText(text(kStreetHint), false, colour, 14));
    street->setTextColor(colour);
    street->setFont(appFont(AppFontKind::regular, 14));
    street->setTextAlignment(NSTextAlignment::left);
    // The empty view, 10 points wide, only keeps the text clear of the border.
    street->setLeftView(UIView::make(CGRect{0, 0, 10, 10}));
    street->setLeftViewMode(UITextFieldViewMode::always);
    street->layer()->setBorderWidth(1);
    street->layer()->setBorderColor(colour.cgColor());
    street->layer()->setCornerRadius(5);
  }
  setButtonText(btn_province, text(kProvince));
  setButtonText(btn_district, text(kDistrict));
  setButtonText(btn_ward, text(kWard));
  provinceData = ProvinceDatabaseHelper::shared()->getProvinces();
  if (auto picker = picker_province.lock()) picker->reloadAllComponents();
  // The stored address is split against the catalogue. A matched list replaces the present one
  // only when it has rows, so an address that matches nothing leaves all provinces on offer; the
  // ids are taken in each case, so that later district and ward lookups start from the match.
  StoredAddressMatch match = matchStoredAddress(textValue);
  if (!match.provinces.empty()) provinceData = std::move(match.provinces);
  if (!match.districts.empty()) districtData = std::move(match.districts);
  if (!match.wards.empty()) wardData = std::move(match.wards);
  provinceSelectedRowID = match.provinceID;
  districtSelectedRowID = match.districtID;
  wardSelectedRowID = match.wardID;
  // Kept in parts for togglePlacePanel, which fills the three buttons and the street field from it
  // when the panel opens.
  if (match.address) fullAddress = match.address;
  for (const auto& weak : {picker_province, picker_district, picker_ward})
    if (auto picker = weak.lock()) picker->reloadAllComponents();
}

// A button that still shows its placeholder counts as not chosen. Both sides are upper-cased, so a
// difference in letter case alone isn't taken for a choice.
bool EdittingDataController::placeChosen(const std::weak_ptr<ButtonShowDropdown>& button,
                                         const char* placeholderKey) const {
  return uppercased(buttonText(button)) != uppercased(text(placeholderKey));
}

void EdittingDataController::togglePlacePanel() {
  auto panel = view_place.lock();
  if (!panel) return;
  if (!panel->isHidden()) return hidePanel(panel);
  // The placeholders go in before the stored parts, so a part that is empty in fullAddress doesn't
  // leave a name from an earlier opening on its button.
  setButtonText(btn_province, text(kProvince));
  setButtonText(btn_district, text(kDistrict));
  setButtonText(btn_ward, text(kWard));
  if (fullAddress) {
    if (!fullAddress->province.empty()) setButtonText(btn_province, fullAddress->province);
    if (!fullAddress->district.empty()) setButtonText(btn_district, fullAddress->district);
    if (!fullAddress->ward.empty()) setButtonText(btn_ward, fullAddress->ward);
    if (auto street = txt_street.lock()) street->setText(fullAddress->street);
  }
  showPanel(panel);
  // These read the button texts, so they come after the texts are set. With a province but no
  // district, the district button opens and the ward button stays closed.
  setEnabled(btn_district, placeChosen(btn_province, kProvince));
  setEnabled(btn_ward, placeChosen(btn_district, kDistrict));
}

void EdittingDataController::hidePlacePanel() {
  auto panel = view_place.lock();
  if (!panel) return;
  pushPanel(*panel, CATransitionSubtype::fromBottom);
  // keyboardWillShow raises the panel only from 0, so the constant must be back at 0 before the
  // panel is opened again.
  if (auto anchor = bottomPlaceAnchor.lock()) anchor->setConstant(0);
  panel->setHidden(true);
}

void EdittingDataController::closePlacePanel(Closing from) {
  auto street = txt_street.lock();
  const bool typed = street && !street->text().empty();
  const bool keyboardShown = KeyboardListener::shared()->isVisible();
  auto endEditing = [&] { view()->endEditing(/*force=*/true); };
  // A street without a province isn't accepted as an address. The done button says so and keeps
  // the panel open; a tap outside closes the keyboard, or the panel if the keyboard is down,
  // without composing, so btn_place and fullAddress keep their earlier values.
  if (typed && !placeChosen(btn_province, kProvince)) {
    if (from == Closing::doneButton) return toastLocalized(*this, "text.register.prompt.info.invalidadd");
    if (keyboardShown) return endEditing();
    return hidePlacePanel();
  }
  // With the keyboard up, the first tap or press of done only puts it away. The panel closes and
  // the address is composed on the next one.
  if (keyboardShown) return endEditing();
  hidePlacePanel();
  composeAddress();
}

void EdittingDataController::composeAddress() {
  auto street = txt_street.lock();
  const std::string streetText = street ? street->text() : std::string();
  std::string built = streetText;
  auto part = [&](const std::weak_ptr<ButtonShowDropdown>& button, const char* placeholderKey) {
    return placeChosen(button, placeholderKey) ? buttonText(button) : std::string();
  };
  const std::string ward = part(btn_ward, kWard), district = part(btn_district, kDistrict),
                    province = part(btn_province, kProvince);
  // Empty parts are skipped along with their comma: street "12 LAKE ST", ward "A", no district and
  // province "B" give "12 LAKE ST, A, B". Without a street the text starts at "A", with no comma
  // before it.
  for (const std::string& piece : {ward, district, province}) {
    if (piece.empty()) continue;
    if (!built.empty()) built += ", ";
    built += piece;
  }
  // The parts are kept as well as the joined text, so the panel can open with them again. Mind the
  // order of arguments: street, province, district, ward, unlike the order in the text.
  fullAddress = Address(streetText, province, district, ward);
  // With nothing typed or chosen the title goes back on the button, which updateSaveButton reads
  // as no value.
  setButtonText(btn_place, trimmed(built).empty() ? title() : displayUppercased(built));
  view()->setNeedsLayout();
}

void EdittingDataController::done_place(UIButton&) { closePlacePanel(Closing::doneButton); }

// This and the two lookups below let opening, confirming and searching share one body for the
// three levels. They give null when the view is gone, so callers have to test the result.
std::shared_ptr<UIPickerView> EdittingDataController::pickerFor(Picker which) const {
  switch (which) {
    case Picker::province: return picker_province.lock();
    case Picker::district: return picker_district.lock();
    case Picker::ward: return picker_ward.lock();
  }
  return nullptr;
}

std::shared_ptr<PlaceView> EdittingDataController::panelFor(Picker which) const {
  switch (which) {
    case Picker::province: return view_province.lock();
    case Picker::district: return view_district.lock();
    case Picker::ward: return view_ward.lock();
  }
  return nullptr;
}

std::shared_ptr<CustomTextField> EdittingDataController::searchFieldFor(Picker which) const {
  switch (which) {
    case Picker::province: return txt_search_province.lock();
    case Picker::district: return txt_search_district.lock();
    case Picker::ward: return txt_search_ward.lock();
  }
  return nullptr;
}

// Identity is by address, for the picker itself or its search field. This lets one object serve as
// delegate and data source for all three pickers; the street field and txtInput give an empty
// result.
std::optional<EdittingDataController::Picker> EdittingDataController::pickerOf(const UIView& view) const {
  for (Picker which : {Picker::province, Picker::district, Picker::ward}) {
    auto picker = pickerFor(which);
    auto field = searchFieldFor(which);
    if (picker.get() == &view || field.get() == &view) return which;
  }
  return std::nullopt;
}

void EdittingDataController::tapProvince(UIButton&) { openPicker(Picker::province); }
void EdittingDataController::tapDistrict(UIButton&) { openPicker(Picker::district); }
void EdittingDataController::tapWard(UIButton&) { openPicker(Picker::ward); }
void EdittingDataController::done_province(UIButton&) { confirmPicker(Picker::province); }
void EdittingDataController::done_district(UIButton&) { confirmPicker(Picker::district); }
void EdittingDataController::done_ward(UIButton&) { confirmPicker(Picker::ward); }
// Cancel hides the panel and nothing more: button texts and ids stay as they were, since a
// scrolled row becomes a choice only in confirmPicker.
void EdittingDataController::cancel_province(UIButton&) { hidePanel(view_province.lock()); }
void EdittingDataController::cancel_district(UIButton&) { hidePanel(view_district.lock()); }
void EdittingDataController::cancel_ward(UIButton&) { hidePanel(view_ward.lock()); }

void EdittingDataController::openPicker(Picker which) {
  auto catalogue = ProvinceDatabaseHelper::shared();
  switch (which) {
    case Picker::province: provinceData = catalogue->getProvinces(); break;
    case Picker::district:
      // An empty answer leaves the districts already held in place, so the picker keeps its rows.
      if (auto districts = catalogue->getDistricts(provinceSelectedRowID); !districts.empty())
        districtData = std::move(districts);
      break;
    case Picker::ward:
      // While the ward id is "0" no ward is chosen, and the list that confirmPicker loaded along
      // with the district is used. With a ward chosen, the wards of its district are read again.
      if (wardSelectedRowID != "0") wardData = catalogue->getWards(districtSelectedRowID);
      break;
  }
  if (auto picker = pickerFor(which)) {
    // The picker has to learn the new row count before a row is selected, and an empty list has no
    // row 0 to select.
    picker->reloadAllComponents();
    if (picker->numberOfRows(0) > 0) picker->selectRow(0, 0, /*animated=*/false);
  }
  if (auto field = searchFieldFor(which)) field->setText("");
  if (view()->endEditing(/*force=*/false) && isShown(view_place)) {
    view()->endEditing(/*force=*/true);
    // The address panel was raised by the keyboard's height, so it has to come down together with
    // the keyboard.
    animateBottomPlace(0);
  }
  auto panel = panelFor(which);
  if (!panel) return;
  // A second tap on the same button closes its picker again.
  if (!panel->isHidden()) return hidePanel(panel);
  showPanel(panel);
  // The other two are hidden without animation, so only the picker just opened remains on show.
  for (Picker other : {Picker::province, Picker::district, Picker::ward})
    if (other != which)
      if (auto otherPanel = panelFor(other)) otherPanel->setHidden(true);
}

void EdittingDataController::confirmPicker(Picker which) {
  auto picker = pickerFor(which);
  if (!picker || picker->isSpinning() || isScrolling(*picker)) return;
  // The row is an index into the list as filtered at this moment, so the list and the picker have
  // to be in step: each change of a list needs a reload of its picker.
  const long row = picker->selectedRow(0);
  view()->endEditing(/*force=*/true);
  auto catalogue = ProvinceDatabaseHelper::shared();
  switch (which) {
    case Picker::province: {
      // A picker without rows reports -1, which ends here like a row past the end, and the panel
      // stays open.
      if (row < 0 || row >= static_cast<long>(provinceData.size())) return;
      const Province chosen = provinceData[static_cast<size_t>(row)];
      // Confirming the province already shown only closes the panel. Going on would throw away the
      // district and ward chosen under it.
      if (buttonText(btn_province) == chosen.name) return hidePanel(view_province.lock());
      // The panel stays open after the notice, so the search can be corrected there and then.
      if (isNoResult(chosen.name)) return toastLocalized(*this, "text.register.prompt.info.invalid.province");
      setEnabled(btn_district, true);
      setButtonText(btn_province, chosen.name);
      setButtonText(btn_district, text(kDistrict));
      setButtonText(btn_ward, text(kWard));
      provinceSelectedRowID = chosen.id;
      // Another province: nothing chosen below it stays, so no ward of another province's
      // district can be picked.
      districtSelectedRowID = "0";
      wardSelectedRowID = "0";
      wardData.clear();
      setEnabled(btn_ward, false);
      // The districts are read at once, so their picker has the rows of the new province before it
      // is first opened.
      districtData = catalogue->getDistricts(chosen.id);
      if (auto districts = picker_district.lock()) districts->reloadAllComponents();
      if (auto wards = picker_ward.lock()) wards->reloadAllComponents();
      return hidePanel(view_province.lock());
    }
    case Picker::district: {
      if (row < 0 || row >= static_cast<long>(districtData.size())) return;
      const District chosen = districtData[static_cast<size_t>(row)];
      if (isNoResult(chosen.name)) return toastLocalized(*this, "text.register.prompt.info.invalid.district");
      hidePanel(view_district.lock());
      // The same district again keeps the ward chosen under it; a different one goes on to reset
      // the ward.
      if (buttonText(btn_district) == chosen.name) return;
      setEnabled(btn_ward, true);
      setButtonText(btn_district, chosen.name);
      setButtonText(btn_ward, text(kWard));
      districtSelectedRowID = chosen.id;
      wardSelectedRowID = "0";
      // The wards have to be loaded here: with the ward id just set to "0", openPicker won't fetch
      // them.
      wardData = catalogue->getWards(chosen.id);
      if (auto wards = picker_ward.lock()) wards->reloadAllComponents();
      return;
    }
    case Picker::ward: {
      if (row < 0 || row >= static_cast<long>(wardData.size())) return;
      const Ward chosen = wardData[static_cast<size_t>(row)];
      if (isNoResult(chosen.name)) return toastLocalized(*this, "text.register.prompt.info.invalid.ward");
      // Nothing depends on the ward, so nothing is reset below it. The address itself is put
      // together only when the place panel closes.
      wardSelectedRowID = chosen.id;
      hidePanel(view_ward.lock());
      setButtonText(btn_ward, chosen.name);
      return;
    }
  }
}

void EdittingDataController::searchTextChanged(UITextField& textField) {
  auto which = pickerOf(textField);
  if (!which) return;
  const std::string search = textField.text();
  auto catalogue = ProvinceDatabaseHelper::shared();
  switch (*which) {
    // Each keystroke filters the full list read anew, not the rows left by the previous search, so
    // deleting a letter brings rows back.
    case Picker::province: provinceData = searched(catalogue->getProvinces(), search); break;
    case Picker::district: districtData = searched(catalogue->getDistricts(provinceSelectedRowID), search); break;
    case Picker::ward: wardData = searched(catalogue->getWards(districtSelectedRowID), search); break;
  }
  if (auto picker = pickerFor(*which)) {
    picker->reloadAllComponents();
    // The first match is selected, so return or done takes it without any scrolling.
    if (picker->numberOfRows(0) > 0) picker->selectRow(0, 0, /*animated=*/false);
  }
}

// MARK: The place pickers

long EdittingDataController::numberOfComponents(UIPickerView&) { return 1; }

// The counts come from the lists as they are now, the same ones viewForRow and confirmPicker index
// into. A picker that isn't one of the three gets no rows.
long EdittingDataController::numberOfRows(UIPickerView& picker, long) {
  auto which = pickerOf(picker);
  if (!which) return 0;
  switch (*which) {
    case Picker::province: return static_cast<long>(provinceData.size());
    case Picker::district: return static_cast<long>(districtData.size());
    case Picker::ward: return static_cast<long>(wardData.size());
  }
  return 0;
}

std::optional<CGFloat> EdittingDataController::rowHeight(UIPickerView&, long) { return 40; }

std::shared_ptr<UIView> EdittingDataController::viewForRow(UIPickerView& picker, long row, long,
                                                           const std::shared_ptr<UIView>&) {
  std::string name;
  const auto at = static_cast<size_t>(row);
  // A negative row would turn into a huge index, hence the test of row itself. A row past the end
  // of its list gives a blank label, which covers a request made after the list shrank but before
  // the picker was reloaded.
  if (auto which = pickerOf(picker); which && row >= 0) switch (*which) {
      case Picker::province:
        if (at < provinceData.size()) name = provinceData[at].name;
        break;
      case Picker::district:
        if (at < districtData.size()) name = districtData[at].name;
        break;
      case Picker::ward:
        if (at < wardData.size()) name = wardData[at].name;
        break;
    }
  auto label = UIView::make<UILabel>();
  label->setTextColor(UIColor::white());
  label->setFont(appFont(AppFontKind::medium, 16));
  label->setBackgroundColor(UIColor::clear());
  label->setTextAlignment(NSTextAlignment::center);
  label->setText(name);
  return label;
}
