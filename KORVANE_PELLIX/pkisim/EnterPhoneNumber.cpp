/*
 * Takes a phone number for SIM activation and hands it to the `SimActivationCode` screen. Typing
 * passes two stages: `textFieldShouldChangeCharacters` accepts or refuses an edit before it
 * happens, and `didChangeText` then sets the Continue button from the resulting text. Continue
 * builds the number in the service's form, presents the code screen and has it request a code once
 * it is shown.
 */
#include "KORVANE_PELLIX/pkisim/EnterPhoneNumber.h"

#include "KORVANE_PELLIX/applock/LogAppWindow.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/pkisim/SimActivationCode.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"

#include <algorithm>

namespace {

constexpr size_t kMaxDigits = 15;
/// Continue needs more digits than this: the nine of the national number at least.
constexpr size_t kMinDigitsExclusive = 8;
// Counted from the end of the entered text, so different ways of writing a number meet:
// "0123456789" and "84123456789" both leave "123456789", which is sent as "84123456789".
constexpr size_t kNationalDigits = 9;

// True for an empty text as well, which lets deletions through, since they arrive as an empty
// replacement.
bool onlyDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void applyPlaceholder(UITextField& field) {
  field.setAttributedPlaceholder(NSAttributedString(
      localizedText("placeholder.phone"), {{NSAttributedStringKeys::foregroundColor, enableTextColor()},
                                           {NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)}}));
}

}  // namespace

void EnterPhoneNumber::loadView() { loadInterfaceFile(*this, "EnterPhoneNumber"); }

void EnterPhoneNumber::viewDidLoad() {
  UIViewController::viewDidLoad();
  logAppWindow();
  addEndEditingTapGesture(*this);
  if (auto item = navItem.lock()) item->setTitle(localizedText("prompt.manage.sim"));
  auto button = btn_continue.lock();
  if (button) button->label->setText(localizedText("button.title.continue"));
  auto title = lbl_title.lock();
  auto instruction = lbl_string.lock();
  auto code = lbl_phoneCode.lock();
  if (title) title->setText(localizedText("label.sim.activate"));
  if (instruction) instruction->setText(localizedText("label.sim.activate.enter.phone"));
  if (auto line = lineView.lock()) line->setBackgroundColor(enableTextColor());
  for (const auto& label : {title, instruction, code})
    if (label) label->setTextColor(enableTextColor());
  if (code) {
    code->setBackgroundColor(UIColor::clear());
    code->setFont(appFont(AppFontKind::medium, 14));
  }
  if (title) title->setFont(appFont(AppFontKind::regular, 15));
  if (instruction) instruction->setFont(appFont(AppFontKind::regular, 14));
  if (button) {
    // The field starts without input, so Continue starts disabled. `setupView` follows
    // `setEnabled`, as in `didChangeText`, so that it works from the new state.
    button->setEnabled(false);
    button->setupView();
  }
  if (auto phone = text_phone.lock()) {
    phone->setTextColor(enableTextColor());
    applyStandardHeight(*phone, *view());
    phone->setKeyboardType(UIKeyboardType::decimalPad);
    applyPlaceholder(*phone);
    auto self = std::static_pointer_cast<EnterPhoneNumber>(shared_from_this());
    phone->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));
    phone->addTarget(self, &EnterPhoneNumber::didChangeText, UIControlEventEditingChanged);
  }
}

bool EnterPhoneNumber::textFieldShouldChangeCharacters(UITextField& textField, NSRange range,
                                                       const std::string& replacement) {
  // The replacement is judged as a whole: pasting "+84 123" is refused entirely rather than
  // reduced to its digits.
  if (!onlyDigits(replacement)) return false;
  if (replacement.empty() || &textField != text_phone.lock().get()) return true;
  // Length after the edit: with 14 digits, 3 of them selected, pasting 4 gives 14 + 4 - 3 = 15 and
  // is allowed, while pasting 5 gives 16 and is refused. Capping the removed part at the text's
  // length keeps the unsigned subtraction from wrapping.
  const size_t length =
      textField.text().size() + replacement.size() - std::min<size_t>(range.length, textField.text().size());
  return length <= kMaxDigits;
}

void EnterPhoneNumber::didChangeText(UITextField& textField) {
  auto button = btn_continue.lock();
  if (!button) return;
  // Eight digits leave the button disabled and the ninth enables it; deleting back to eight
  // disables it again.
  button->setEnabled(countCharacters(textField.text()) > kMinDigitsExclusive);
  button->setupView();
}

void EnterPhoneNumber::textFieldDidBeginEditing(UITextField& textField) {
  textField.setAttributedPlaceholder(std::nullopt);
  textField.setPlaceholder(std::nullopt);
}

void EnterPhoneNumber::textFieldDidEndEditing(UITextField& textField) {
  // Puts back the placeholder that `textFieldDidBeginEditing` removed, but only when nothing
  // except white space was left in the field.
  if (trimmingCharacters(textField.text(), CharacterSet::whitespacesAndNewlines()).empty()) applyPlaceholder(textField);
}

bool EnterPhoneNumber::textFieldShouldReturn(UITextField&) {
  view()->endEditing(/*force=*/true);
  return false;
}

void EnterPhoneNumber::initialize_clicked(UIButton&) {
  auto codeScreen = UIViewController::make<SimActivationCode>();
  auto phone = text_phone.lock();
  if (!phone) return;
  // Whatever leads the number (the trunk 0, the country code or more digits) goes: the
  // service takes the country code 84 and the nine digits of the national number.
  codeScreen->msisdn = "84" + suffix(phone->text(), kNationalDigits);
  animateTransitionFromRight(*this);
  // The code is requested from the presentation's completion, not before, and the weak pointer
  // skips the request if the code screen has already gone.
  presentOverFullScreen(*this, codeScreen, [weak = std::weak_ptr<SimActivationCode>(codeScreen)] {
    if (auto shown = weak.lock()) shown->requestCodeUnlessCountingDown();
  });
}

void EnterPhoneNumber::back_clicked(UIBarButtonItem&) { dismissFromLeft(*this); }
