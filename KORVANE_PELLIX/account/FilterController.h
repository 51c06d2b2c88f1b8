#pragma once

#include "KORVANE_PELLIX/account/HistoryActions.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>
#include <vector>

class OwnerHistoryController;
class PlaceButton;
class PlaceView;
class ToolBarButton;
class UIButton;
class UIDatePicker;
class UILabel;

/// The filter sheet of the activity history: one action and a period, each chosen on a panel of
/// its own (hidden until its button opens it), and finish, the only way out, which writes the
/// choice into the history screen that presented the sheet and has it load again. The history
/// screen sets `historyType`, `actionValue`, `fromDate` and `toDate` before presenting it.
/// Main thread.
class FilterController : public UIViewController, public UIPickerViewDataSource, public UIPickerViewDelegate {
 public:
  using UIViewController::UIViewController;

  std::weak_ptr<PlaceView> actionView;
  std::weak_ptr<ToolBarButton> actionCancel;
  std::weak_ptr<ToolBarButton> actionDone;
  std::weak_ptr<PlaceView> actionPickerView;
  std::weak_ptr<UIPickerView> actionPicker;
  std::weak_ptr<UILabel> actionTitle;
  std::weak_ptr<PlaceView> fromDatePickerView;
  std::weak_ptr<ToolBarButton> fromDateCancel;
  std::weak_ptr<ToolBarButton> fromDateDone;
  std::weak_ptr<UIDatePicker> fromDatePicker;
  std::weak_ptr<UILabel> fromDateTitle;
  std::weak_ptr<PlaceView> toDatePickerView;
  std::weak_ptr<ToolBarButton> toDatePickerCancel;
  std::weak_ptr<ToolBarButton> toDatePickerDone;
  std::weak_ptr<UIDatePicker> toDatePicker;
  std::weak_ptr<UILabel> toDateTitle;
  std::weak_ptr<PlaceButton> btnAction;
  std::weak_ptr<PlaceButton> btnFromDate;
  std::weak_ptr<PlaceButton> btnToDate;
  std::weak_ptr<ToolBarButton> btnFinish;
  std::weak_ptr<PlaceView> resultView;

  /// "yyyyMMddHHmmss" in UTC.
  std::string fromDate;
  std::string toDate;
  /// The raw value of the action in force when the sheet opened, and of the one chosen here.
  std::string actionValue;
  std::string newActionValue;
  /// "owner" or "credential".
  std::string historyType = "owner";
  const std::vector<OwnerAction> ownerActions = {OwnerAction::all, OwnerAction::changeEmail,
                                                 OwnerAction::changePassword, OwnerAction::forgotPassword,
                                                 OwnerAction::login};
  const std::vector<CredentialsAction> credentialActions = {CredentialsAction::all,
                                                            CredentialsAction::changeEmail,
                                                            CredentialsAction::authorize,
                                                            CredentialsAction::changeInfo,
                                                            CredentialsAction::changePassphrase,
                                                            CredentialsAction::forgotPassphrase,
                                                            CredentialsAction::changePhone,
                                                            CredentialsAction::extendTransaction,
                                                            CredentialsAction::issue,
                                                            CredentialsAction::renew,
                                                            CredentialsAction::revoke,
                                                            CredentialsAction::reissue,
                                                            CredentialsAction::signDoc,
                                                            CredentialsAction::signHash};

  void loadView() override;
  void viewDidLoad() override;

  void actionShowActionsPicker(UIButton& sender);
  void actionShowFromDatePicker(UIButton& sender);
  void actionShowToDatePicker(UIButton& sender);
  void actionCancelHandle(UIButton& sender);
  void actionDoneHandle(UIButton& sender);
  void fromDateCancelHandle(UIButton& sender);
  void fromDateDoneHandle(UIButton& sender);
  void toDatePickerCancelHandle(UIButton& sender);
  void toDatePickerDoneHandle(UIButton& sender);
  void finishClicked(UIButton& sender);

  long numberOfComponents(UIPickerView& picker) override;
  long numberOfRows(UIPickerView& picker, long component) override;
  std::optional<CGFloat> rowHeight(UIPickerView& picker, long component) override;
  std::shared_ptr<UIView> viewForRow(UIPickerView& picker, long row, long component,
                                     const std::shared_ptr<UIView>& reusing) override;

 private:
  void setUp();
  void applyFilter(const std::weak_ptr<OwnerHistoryController>& history);
};

/// The label key of an owner or credential action's row and button.
const char* filterLabelKey(OwnerAction action);
const char* filterLabelKey(CredentialsAction action);
