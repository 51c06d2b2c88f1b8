/*
 * Runs the code field and the choice between its two forms for the recovery-code screens. A
 * choice, by row or by sheet, writes rcMaxLeng and then calls the subclass's lengthChosen; the
 * field's limits, its placeholder and the button check all read that one number. Edits pass the
 * delegate check first, and the text-change action then enables or disables the subclass's
 * buttons. A subclass calls setupLengthChoice and applyFieldForm once its outlets are connected,
 * and applyFieldForm again after the form changes.
 */
#include "KORVANE_PELLIX/activation/RecoveryCodeEntry.h"

#include "KORVANE_PELLIX/activation/ActivationTexts.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/RandomString.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/RecoveryCodeTextField.h"
#include "KORVANE_PELLIX/ui/styled/CheckButtons.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabel.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UINavigationItem.h"

#include <algorithm>

// The result stays text, so leading zeros count: "004217" is a full six-digit code.
std::string randomDigitString(int length) { return randomString(length, "0123456789"); }

std::string groupedRecoveryCode(const std::string& digits) {
  // Twelve digits get dashes before indexes 4 and 8, 14 characters in all; six get one before
  // index 3, making 7. These totals are the two values of rcMaxLeng, and enableButtonWithTextField
  // depends on the match. Lengths other than twelve are grouped by threes.
  const size_t every = digits.size() == 12 ? 4 : 3;
  std::string out;
  for (size_t p = 0; p < digits.size(); ++p) {
    // A dash is added only ahead of a digit that follows another, so none stands at either end and
    // empty input gives "".
    if (p > 0 && p % every == 0) out.push_back('-');
    out.push_back(digits[p]);
  }
  return out;
}

void RecoveryCodeEntry::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void RecoveryCodeEntry::applyTitle(bool keepWhenMissing) {
  auto item = nav_item.lock();
  if (!item) return;
  // The account is looked up only to decide whether to leave the present title; activationTitle
  // builds the new one.
  if (keepWhenMissing && !UserDefaults::standard().typedString("activationAccount")) return;
  item->setTitle(activationTitle(std::nullopt));
}

// The marks are set to six digits without reading rcMaxLeng, which fits its starting value of 7.
// Run again after twelve was chosen, this would leave the marks and the number apart.
void RecoveryCodeEntry::setupLengthChoice() {
  if (auto prompt = lbl_selectDigits.lock()) {
    prompt->setText(localizedText("activate.recovery.alert.button.input.option"));
    prompt->setTextAlignment(NSTextAlignment::natural);
  }
  if (auto frame = stackRCChange.lock()) {
    frame->layer()->setBorderWidth(1);
    frame->layer()->setBorderColor(enableTextColor().cgColor());
    frame->layer()->setCornerRadius(5);
    frame->layer()->setMasksToBounds(true);
  }
  if (auto six = radio_6digits.lock()) {
    six->setChecked(true);
    six->label->setText(localizedText("activate.recovery.alert.button.6digit"));
  }
  if (auto twelve = radio_12digits.lock()) {
    twelve->setChecked(false);
    twelve->label->setText(localizedText("activate.recovery.alert.button.12digit"));
  }
  if (auto link = btn_selectRecoveryLength.lock()) {
    // Wraps rather than cut off where the text is longer than a line.
    auto title = link->titleLabel();
    title->setNumberOfLines(0);
    title->setLineBreakMode(NSLineBreakMode::byWordWrapping);
    title->setTextAlignment(NSTextAlignment::center);
    link->setAttributedTitle(NSAttributedString(localizedText("activate.recovery.alert.button.input.option"),
                                                {{NSAttributedStringKeys::font, appFont(AppFontKind::medium, 14)},
                                                 {NSAttributedStringKeys::foregroundColor, UIColor::systemBlue()}}),
                             UIControlStateNormal);
  }
}

// Takes the form from rcMaxLeng, so that must be set first. Text already in the field is not
// changed here.
void RecoveryCodeEntry::applyFieldForm() {
  if (auto field = txt_recoveryCode.lock()) {
    field->rcLeng = rcMaxLeng;
    setMaxLength(*field, rcMaxLeng);
    // The cast is needed because UITextFieldDelegate is a base of this class, not of the one
    // shared_from_this returns. The screen must already be owned by a shared_ptr.
    field->setDelegate(std::static_pointer_cast<RecoveryCodeEntry>(shared_from_this()));
  }
  characters = localizedText(rcMaxLeng == 14 ? "text.activate.recovery.12.digit" : "text.activate.recovery.6.digit");
  applyPlaceholder();
}

void RecoveryCodeEntry::applyPlaceholder() {
  auto field = txt_recoveryCode.lock();
  if (!field) return;
  field->setAttributedPlaceholder(NSAttributedString(localizedText("placeholder.recovery.code") + " " + characters,
                                                     {{NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)},
                                                      {NSAttributedStringKeys::foregroundColor, enableTextColor()}}));
}

void RecoveryCodeEntry::radio_changed(UIButton& sender) {
  auto six = radio_6digits.lock();
  auto twelve = radio_12digits.lock();
  // An absent row gives a null pointer, which never equals the sender's address, so it cannot be
  // mistaken for the tapped one.
  const bool isSix = six.get() == &sender;
  if (!isSix && twelve.get() != &sender) return;
  if (six) six->setChecked(isSix);
  if (twelve) twelve->setChecked(!isSix);
  // The length is set before lengthChosen, since NewRecoveryCode generates a code of that form
  // straight away.
  rcMaxLeng = isSix ? 7 : 14;
  lengthChosen();
}

void RecoveryCodeEntry::tapSelectRecoveryLength(UIButton&) { showLengthSheet(); }

void RecoveryCodeEntry::showLengthSheet() {
  auto sheet = UIAlertController::make(title(), std::nullopt, UIAlertControllerStyle::actionSheet);
  // The handlers hold the screen weakly, so the sheet does not keep it alive. The choice is
  // applied in a later turn of the main queue, and dropped if the screen has gone by then.
  auto weak = weakSelf(this);
  auto choose = [weak](int length) {
    return [weak, length](UIAlertAction&) {
      DispatchQueue::main().async([weak, length] {
        auto self = weak.lock();
        if (!self) return;
        self->rcMaxLeng = length;
        self->lengthChosen();
      });
    };
  };
  sheet->addAction(UIAlertAction::make(localizedText("activate.recovery.alert.button.6digit"),
                                       UIAlertActionStyle::default_, choose(7)));
  sheet->addAction(UIAlertAction::make(localizedText("activate.recovery.alert.button.12digit"),
                                       UIAlertActionStyle::default_, choose(14)));
  // Cancel has no handler: rcMaxLeng stays as it was and lengthChosen is not called.
  sheet->addAction(
      UIAlertAction::make(localizedText("activate.recovery.alert.button.cancel"), UIAlertActionStyle::cancel));
  sheet->setSourceView(btn_selectRecoveryLength);
  present(sheet, /*animated=*/true);
}

bool RecoveryCodeEntry::textFieldShouldChangeCharacters(UITextField& textField, NSRange range,
                                                        const std::string& replacement) {
  // An empty replacement passes, which lets deletions through. A pasted "123-456" is refused
  // because of its dash.
  if (!std::all_of(replacement.begin(), replacement.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  const int64_t current = static_cast<int64_t>(countCharacters(textField.text()));
  // With "123-45" shown, typing 6 gives 6 - 0 + 1 = 7 and is allowed; one more digit would give 8
  // and is refused. Replacing one selected character at full length stays at 7. The casts keep the
  // subtraction signed, and bytes equal characters here because only ASCII digits get this far.
  return current - static_cast<int64_t>(range.length) + static_cast<int64_t>(replacement.size()) <= rcMaxLeng;
}

void RecoveryCodeEntry::enableButtonWithTextField(UITextField& textField) {
  // Dashes count too: "123-456" enables the buttons in the six-digit form, but its 7 characters
  // fall short of the 14 for twelve digits.
  setActionButtonsEnabled(static_cast<int>(countCharacters(textField.text())) == rcMaxLeng);
}

void RecoveryCodeEntry::textFieldDidBeginEditing(UITextField& textField) {
  textField.setAttributedPlaceholder(std::nullopt);
  textField.setPlaceholder(std::nullopt);
}

void RecoveryCodeEntry::textFieldDidEndEditing(UITextField& textField) {
  // Text of nothing but white space counts as empty. The placeholder is rebuilt from the current
  // form, which may have changed during editing.
  if (trimmingCharacters(textField.text(), CharacterSet::whitespacesAndNewlines()).empty()) applyPlaceholder();
}

bool RecoveryCodeEntry::textFieldShouldReturn(UITextField&) {
  if (auto shown = view()) shown->endEditing(/*force=*/true);
  return false;
}
