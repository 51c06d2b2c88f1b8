#pragma once

#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>

class PaddedLabel;
class RecoveryCodeTextField;
class UIBarButtonItem;
class UIButton;
class UIButton_Checked;
class UINavigationItem;
class UIView;

/// The recovery-code screens and the device-security alert, for the interface files.
void registerRecoveryClasses();

/// `length` random decimal digits, each drawn uniformly from the platform's secure random source
/// (`randomString`); "" (logged) when that source fails.
std::string randomDigitString(int length);
/// `digits` as a recovery code shows them: "-" before every third digit of six ("123-456"), every
/// fourth of twelve ("1234-5678-9012").
std::string groupedRecoveryCode(const std::string& digits);

/// What the two recovery-code screens share: the code field in its six-digit (DDD-DDD,
/// `rcMaxLeng` 7) or twelve-digit form (DDDD-DDDD-DDDD, 14), the two length rows and the length
/// sheet, and the editing rules: digits only, never beyond `rcMaxLeng`, the separators put in by
/// the field, the screen's buttons enabled exactly at full length. The code is the text as
/// shown, separators included: that is what the key derivation takes. Main thread.
class RecoveryCodeEntry : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;

  /// The shown length, separators included: 7 or 14, the only record of the chosen form.
  int rcMaxLeng = 7;
  /// The localised name of the form, after the placeholder.
  std::string characters;

  std::weak_ptr<RecoveryCodeTextField> txt_recoveryCode;
  std::weak_ptr<UIButton> btn_selectRecoveryLength;
  std::weak_ptr<PaddedLabel> lbl_selectDigits;
  std::weak_ptr<UIButton_Checked> radio_6digits;
  std::weak_ptr<UIButton_Checked> radio_12digits;
  std::weak_ptr<UIView> stackRCChange;
  std::weak_ptr<UINavigationItem> nav_item;
  std::weak_ptr<UIBarButtonItem> leftBarItem;

  void loadView() override;

  /// The row tapped decides the form (and the marks); any other sender changes nothing.
  void radio_changed(UIButton& sender);
  void tapSelectRecoveryLength(UIButton& sender);
  /// The sheet of the two forms; it leaves the row marks alone. On a tablet it points at the link.
  void showLengthSheet();
  void enableButtonWithTextField(UITextField& textField);

  bool textFieldShouldChangeCharacters(UITextField& textField, NSRange range, const std::string& replacement) override;
  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;
  bool textFieldShouldReturn(UITextField& textField) override;

 protected:
  /// The screen's answer to a chosen form, also the current one chosen again.
  virtual void lengthChosen() = 0;
  virtual void setActionButtonsEnabled(bool enabled) = 0;

  /// The prompt, the rows with the six-digit one checked, the link, and the framed choice.
  void setupLengthChoice();
  /// The field's grouping and maximum length, `characters` and the placeholder for `rcMaxLeng`;
  /// the screen becomes the field's delegate.
  void applyFieldForm();
  void applyPlaceholder();
  /// The navigation title of the activation screens; without a stored "activationAccount" the
  /// title is kept (`keepWhenMissing`) or emptied.
  void applyTitle(bool keepWhenMissing);
};
