#pragma once

#include "KORVANE_PELLIX/registration/entry/PickerValue.h"
#include "KORVANE_PELLIX/registration/entry/ProvinceDatabaseHelper.h"
#include "KORVANE_PELLIX/ui/styled/FinalInputInfo.h"
#include "KORVANE_PELLIX/ui/styled/MandatoryType.h"
#include "KORVANE_PELLIX/ui/styled/OptionalType.h"
#include "KORVANE_PELLIX/ui/styled/ViewUtilities.h"
#include "platform/foundation/Date.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ButtonShowDropdown;
class ContinueButton;
class CustomTextField;
class DoneButton;
class NSLayoutConstraint;
class Notification;
class PlaceButton;
class PlaceView;
class Shadow_UIView;
class ToolBarButton;
class UIBarButtonItem;
class UIButton;
class UIButton_Checked;
class UIDatePicker;
class UILabelPadding_Main;
class UINavigationBar;
class UINavigationItem;
class UIStackView;
class UITapGestureRecognizer;

/// The editor of one row of the final registration form: a text field, the birth-date panel, the
/// three gender buttons or the place panel with its province, district and ward pickers over the
/// address catalogue and a street field, by the row's kind. Save checks what the kind asks (the
/// user name and the document number at the service), closes, and writes the value into the form
/// that presented it; back closes without writing. Made with no arguments from the interface file
/// of its name; the form sets `mandatoryType` or `optionalType`, `textValue` and `inputObject`
/// before presenting it. Main thread; nothing is kept once it closes.
class EdittingDataController : public UIViewController,
                               public UITextFieldDelegate,
                               public UIPickerViewDataSource,
                               public UIPickerViewDelegate,
                               public UITableViewDataSource,
                               public UITableViewDelegate,
                               public UIGestureRecognizerDelegate {
 public:
  using UIViewController::UIViewController;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;

  std::optional<MandatoryType> mandatoryType;
  std::optional<OptionalType> optionalType;
  /// The row's text as the form shows it; the place panel starts from it.
  std::string textValue;
  std::optional<FinalInputInfo> inputObject;
  std::string genderResult;
  std::vector<std::string> genderData;

  // The place panel.
  std::optional<Address> fullAddress;
  std::string provinceSelectedRowID = "0";
  std::string districtSelectedRowID = "0";
  std::string wardSelectedRowID = "0";
  std::vector<Province> provinceData;
  std::vector<District> districtData;
  std::vector<Ward> wardData;

  std::weak_ptr<UINavigationBar> navBar;
  std::weak_ptr<UINavigationItem> navItem;
  std::weak_ptr<CustomTextField> txtInput;
  std::weak_ptr<PlaceButton> btn_place;
  std::weak_ptr<ContinueButton> btn_continue;
  std::weak_ptr<PlaceView> view_date;
  std::weak_ptr<UIDatePicker> picker_date;
  std::weak_ptr<ToolBarButton> btn_done_date;
  std::weak_ptr<ToolBarButton> btn_cancel_date;
  std::weak_ptr<UIStackView> stackSelect;
  std::weak_ptr<UILabelPadding_Main> lbl_selectTitle;
  std::weak_ptr<UIButton_Checked> btn_male;
  std::weak_ptr<UIButton_Checked> btn_female;
  std::weak_ptr<UIButton_Checked> btn_other;
  std::weak_ptr<Shadow_UIView> view_gender;
  std::weak_ptr<UITableView> tb_gender;
  std::weak_ptr<PlaceView> view_place;
  std::weak_ptr<NSLayoutConstraint> bottomPlaceAnchor;
  std::weak_ptr<ButtonShowDropdown> btn_province;
  std::weak_ptr<ButtonShowDropdown> btn_district;
  std::weak_ptr<ButtonShowDropdown> btn_ward;
  std::weak_ptr<UITextField> txt_street;
  std::weak_ptr<DoneButton> btn_done_place;
  std::weak_ptr<PlaceView> view_province;
  std::weak_ptr<PlaceView> view_district;
  std::weak_ptr<PlaceView> view_ward;
  std::weak_ptr<UIPickerView> picker_province;
  std::weak_ptr<UIPickerView> picker_district;
  std::weak_ptr<UIPickerView> picker_ward;
  std::weak_ptr<CustomTextField> txt_search_province;
  std::weak_ptr<CustomTextField> txt_search_district;
  std::weak_ptr<CustomTextField> txt_search_ward;
  std::weak_ptr<ToolBarButton> btn_done_provine;
  std::weak_ptr<ToolBarButton> btn_cancel_provine;
  std::weak_ptr<ToolBarButton> btn_done_district;
  std::weak_ptr<ToolBarButton> btn_cancel_district;
  std::weak_ptr<ToolBarButton> btn_done_ward;
  std::weak_ptr<ToolBarButton> btn_cancel_ward;

  /// The field's title: navigation title, placeholder, and what the place button shows while
  /// nothing is chosen. Empty without a kind.
  std::string title() const;
  /// Recomputed at every layout pass and on every edit of the text field.
  void updateSaveButton();

  void back(UIBarButtonItem& sender);
  void save(UIButton& sender);
  void touchUpInside(UIButton& sender);
  void done_date(UIButton& sender);
  void cancel_date(UIButton& sender);
  void selectButton(UIButton& sender);
  void tapOnView(UITapGestureRecognizer& gesture);
  void keyboardWillShow(const Notification& notification);
  void keyboardWillHide(const Notification& notification);
  void inputChanged(UITextField& field);

  void tapProvince(UIButton& sender);
  void tapDistrict(UIButton& sender);
  void tapWard(UIButton& sender);
  void done_province(UIButton& sender);
  void done_district(UIButton& sender);
  void done_ward(UIButton& sender);
  void cancel_province(UIButton& sender);
  void cancel_district(UIButton& sender);
  void cancel_ward(UIButton& sender);
  void done_place(UIButton& sender);
  void searchTextChanged(UITextField& textField);

  /// The birth date `picked`, when it is at least 18 calendar years before `now` (equal passes).
  static std::optional<PickerValue> checkBirthDate(Date picked, Date now);

  // Text fields.
  void textFieldDidBeginEditing(UITextField& textField) override;
  void textFieldDidEndEditing(UITextField& textField) override;
  bool textFieldShouldReturn(UITextField& textField) override;

  // The three place pickers.
  long numberOfComponents(UIPickerView& picker) override;
  long numberOfRows(UIPickerView& picker, long component) override;
  std::optional<CGFloat> rowHeight(UIPickerView& picker, long component) override;
  std::shared_ptr<UIView> viewForRow(UIPickerView& picker, long row, long component,
                                     const std::shared_ptr<UIView>& reusing) override;

  // The gender list.
  long numberOfRows(UITableView& table, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForRow(UITableView& table, IndexPath indexPath) override;
  void didSelectRow(UITableView& table, IndexPath indexPath) override;

  bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, const UITouch& touch) override;

 private:
  enum class Editor { text, date, gender, place, none };
  enum class Closing { doneButton, tapOutside };
  enum class Picker { province, district, ward };
  Editor editor() const;
  std::string currentValue() const;
  /// What goes back into the form, by kind.
  std::string valueHandedBack() const;
  std::string placeButtonValue() const;
  void preselectGender(const std::string& value);
  void applyEditorVisibility();
  void setUpTexts();
  void setUpGenderList();
  void setUpPlacePanel();
  void checkExistenceAndSave(bool username);
  void handBack(std::string value);

  void togglePlacePanel();
  void closePlacePanel(Closing from);
  void hidePlacePanel();
  void composeAddress();
  void openPicker(Picker which);
  void confirmPicker(Picker which);
  bool placeChosen(const std::weak_ptr<ButtonShowDropdown>& button, const char* placeholderKey) const;
  std::shared_ptr<UIPickerView> pickerFor(Picker which) const;
  std::shared_ptr<PlaceView> panelFor(Picker which) const;
  std::shared_ptr<CustomTextField> searchFieldFor(Picker which) const;
  std::optional<Picker> pickerOf(const UIView& view) const;
  void animateBottomPlace(CGFloat constant);

  bool listeningStarted_ = false;
};
