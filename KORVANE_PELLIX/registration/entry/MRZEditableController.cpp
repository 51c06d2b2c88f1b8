/*
 * Edits one value in a single text field, with mrzInputType deciding between typed text and a date
 * wheel. The type is read while the view loads, for the placeholder and the wheel, and again on
 * save to pick the row, so it must be set beforehand and left unchanged. Picking a date only fills
 * the field. The presenting VEXAInputMRZInfoController sees the value once saveValue has dismissed
 * this screen and its completion runs.
 */
#include "KORVANE_PELLIX/registration/entry/MRZEditableController.h"

#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/registration/entry/VEXAInputMRZInfoController.h"
#include "KORVANE_PELLIX/registration/service/Navexv2.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/StatusButtons.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/ProcessInfo.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIToolbar.h"

void MRZEditableController::loadView() { loadInterfaceFile(*this, "MRZEditableController"); }

void MRZEditableController::viewDidLoad() {
  UIViewController::viewDidLoad();
  hideKeyBoard(*this);
  setupView();
  // cardno keeps the ordinary keyboard; the two date types get the wheel and the centred, rounded
  // field.
  if (mrzInputType != VexaMRZEditableType::cardno) setupDateField();
}

std::string MRZEditableController::placeholderKey() const {
  switch (mrzInputType) {
    case VexaMRZEditableType::cardno: return "text.method.biometric.personalnumber";
    case VexaMRZEditableType::doe: return "text.method.biometric.doe";
    case VexaMRZEditableType::dob: return "text.method.biometric.dob";
  }
  return "";
}

void MRZEditableController::setupView() {
  if (auto field = txt_input.lock()) {
    // The field sits in this screen's own view, so it is handed a weak pointer; a strong one could
    // keep the two alive through each other.
    field->setDelegate(std::weak_ptr<UITextFieldDelegate>(weakSelf(this)));
    field->setPlaceholder(localizedText(placeholderKey()));
  }
  if (auto button = saveButton.lock()) button->label->setText(localizedText("text.phone.save"));
  if (auto item = navItem.lock()) item->setTitle(Navexv2::shared()->navigationTitle());
}

void MRZEditableController::setupDateField() {
  auto field = txt_input.lock();
  if (!field) return;
  field->layer()->setCornerRadius(25);
  field->layer()->setBorderWidth(2);
  field->setTextAlignment(NSTextAlignment::center);
  attachDatePicker();
  field->setTranslatesAutoresizingMaskIntoConstraints(false);
}

void MRZEditableController::attachDatePicker() {
  auto field = txt_input.lock();
  if (!field) return;
  const CGFloat width = UIScreen::main().bounds().size.width;
  auto picker = UIView::make<UIDatePicker>(CGRect{0, 0, width, 300});
  // From 14 on, the automatic style may be a compact or inline calendar, so wheels are asked for
  // explicitly. The style comes before sizeToFit so that the size fits the wheels.
  if (ProcessInfo::processInfo().isOperatingSystemAtLeast({14, 0, 0})) {
    picker->setPreferredDatePickerStyle(UIDatePickerStyle::wheels);
    picker->sizeToFit();
  }
  picker->setDatePickerMode(UIDatePickerMode::date);
  // The wheel starts at today, whatever the row holds, so pressing the bar's button without
  // turning it writes today's date.
  picker->setDate(Date());
  field->setInputView(picker);
  auto bar = UIView::make<UIToolbar>(CGRect{0, 0, width, 44});
  bar->setItems({UIBarButtonItem::make(localizedText("text.register.prompt.info.button.done"),
                                       UIBarButtonItemStyle::plain, [weak = weakSelf(this)](UIBarButtonItem&) {
                                         if (auto screen = weak.lock()) screen->opneDatePicker();
                                       })});
  field->setInputAccessoryView(bar);
}

void MRZEditableController::opneDatePicker() { applyPickedDate(); }

// Finds the wheel through the field's input view instead of keeping a pointer to it. With any
// other input view the text stays as it was and only the editing ends.
void MRZEditableController::applyPickedDate() {
  auto field = txt_input.lock();
  if (!field) return;
  if (auto picker = std::dynamic_pointer_cast<UIDatePicker>(field->inputView())) {
    // The zone's date form, never the device's digits: "٠١-٠٢-١٩٩٠" under "ar_EG" would leave
    // the framework's date empty and the chip would refuse its key.
    DateFormatter formatter;
    // The explicit format is set last so that it replaces the short style's pattern: 1 February
    // 1990 becomes "01-02-1990".
    formatter.setDateStyle(DateFormatter::Style::shortStyle);
    formatter.setLocale(Locale("en_US_POSIX"));
    formatter.setDateFormat("dd-MM-yyyy");
    field->setText(formatter.string(picker->date()));
  }
  // Ending the edit also brings textFieldDidEndEditing, which restores the placeholder.
  field->resignFirstResponder();
}

void MRZEditableController::saveHandle(UIButton&) { saveValue(); }

// The presenter is looked up before dismissing, because the link to it is gone afterwards. Text
// and type are copied, so the completion needs nothing from this controller. If the presenter is
// of another class the cast yields null: the screen still closes and nothing is written. An empty
// field writes an empty value.
void MRZEditableController::saveValue() {
  auto entry = std::weak_ptr<VEXAInputMRZInfoController>(
      std::dynamic_pointer_cast<VEXAInputMRZInfoController>(presentingViewController()));
  auto field = txt_input.lock();
  const std::string value = field ? field->text() : std::string();
  dismiss(/*animated=*/false, [entry, value, type = mrzInputType] {
    auto screen = entry.lock();
    if (!screen) return;
    auto row = type == VexaMRZEditableType::cardno ? screen->btn_cardno
               : type == VexaMRZEditableType::doe  ? screen->btn_doe
                                                   : screen->btn_dob;
    if (auto button = row.lock()) button->rightLabel->setText(value);
    screen->updateContinueButton();
  });
}

void MRZEditableController::backAction(UIBarButtonItem&) { dismiss(/*animated=*/false); }

bool MRZEditableController::textFieldShouldReturn(UITextField&) { return view()->endEditing(/*force=*/true); }

// The hint is cleared while editing and put back by textFieldDidEndEditing, where it shows again
// only if the field is empty.
void MRZEditableController::textFieldDidBeginEditing(UITextField& textField) { textField.setPlaceholder(""); }

void MRZEditableController::textFieldDidEndEditing(UITextField& textField) {
  textField.setPlaceholder(localizedText(placeholderKey()));
}
