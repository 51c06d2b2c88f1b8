#pragma once

#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <memory>

class ContinueButton;
class CustomTextField;
class UIBarButtonItem;
class UIButton;
class UINavigationItem;

/// Which value of the typed zone is edited.
enum class VexaMRZEditableType { cardno, doe, dob };

/// Edits one value of the typed zone: the document number as text, a date on a wheel written
/// "dd-MM-yyyy" whatever the device's locale. Save writes it back into the entry screen's row
/// and re-evaluates its continue; back keeps the old value. Made with no arguments, from the
/// interface file of its name; `mrzInputType` is set before it shows.
class MRZEditableController : public UIViewController, public UITextFieldDelegate {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;

  VexaMRZEditableType mrzInputType = VexaMRZEditableType::cardno;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<ContinueButton> saveButton;
  std::weak_ptr<CustomTextField> txt_input;

  void setupView();
  void setupDateField();
  void attachDatePicker();
  /// The wheel's date into the field as "dd-MM-yyyy", then the wheel closes.
  void applyPickedDate();
  void saveValue();

  void saveHandle(UIButton& sender);
  void backAction(UIBarButtonItem& sender);
  void opneDatePicker();

  bool textFieldShouldReturn(UITextField& textField) override;
  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;

 private:
  std::string placeholderKey() const;
};
