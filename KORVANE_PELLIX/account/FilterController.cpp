/*
 * Lets the user pick an action and a period on sliding panels and hands them to the history screen
 * that presented the sheet. setUp turns the raw action and the UTC stamps it was given into button
 * texts and picker positions. Each done handler then writes its choice into newActionValue,
 * fromDate or toDate, while cancel only hides the panel. finishClicked dismisses the sheet, after
 * which applyFilter copies the choice over and starts the reload. The picker's rows are indexes
 * into ownerActions or credentialActions, chosen by historyType, so the order of those vectors is
 * the order on screen.
 */
#include "KORVANE_PELLIX/account/FilterController.h"

#include "KORVANE_PELLIX/account/OwnerHistoryController.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/DateHelpers.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/StatusButtons.h"
#include "KORVANE_PELLIX/ui/styled/ToolBar.h"
#include "KORVANE_PELLIX/ui/styled/ViewUtilities.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UILabel.h"

namespace {

constexpr char kStamp[] = "yyyyMMddHHmmss";
constexpr char kShownDay[] = "dd/MM/yy";

// The transition animates the change made to the layer in the same pass, so callers add it right
// before setHidden. The fixed key makes a new transition replace one still running on that panel.
void pushPanel(UIView& panel, CATransitionSubtype subtype) {
  auto transition = CATransition::make();
  transition->setDuration(0.2);
  transition->setType(CATransitionType::push);
  transition->setSubtype(subtype);
  transition->setTimingFunction(CAMediaTimingFunction::named(CAMediaTimingFunctionName::easeIn));
  panel.layer()->addAnimation(transition, "transition");
}

template <class Panel>
void showPanel(const std::weak_ptr<Panel>& weak) {
  if (auto panel = weak.lock()) {
    pushPanel(*panel, CATransitionSubtype::fromRight);
    panel->setHidden(false);
  }
}

// The direction tells the outcomes apart for the dates: cancel slides from the left, done from the
// bottom.
template <class Panel>
void hidePanel(const std::weak_ptr<Panel>& weak, CATransitionSubtype subtype) {
  if (auto panel = weak.lock()) {
    pushPanel(*panel, subtype);
    panel->setHidden(true);
  }
}

void setButtonText(const std::weak_ptr<PlaceButton>& weak, const std::string& text) {
  if (auto button = weak.lock()) button->label->setText(text);
}

/// The stored period's day as the owner reads it, in the current zone; nothing for a text that
/// does not read.
std::string shownDay(const std::string& stamp) {
  // In a zone seven hours ahead, "20240304170000" is midnight of the next day and shows as
  // "05/03/24".
  auto date = parseUtcTimestamp(stamp);
  return date ? localString(*date, kShownDay) : std::string();
}

void setToolBarButton(const std::weak_ptr<ToolBarButton>& weak, const std::string& key, bool left) {
  auto button = weak.lock();
  if (!button) return;
  button->label->setText(localizedText(key));
  button->isLeftBarButton = left;
  button->setNeedsLayout();
}

void styleTitle(const std::weak_ptr<UILabel>& weak, const std::string& key) {
  auto label = weak.lock();
  if (!label) return;
  label->setFont(appFont(AppFontKind::regular, 14));
  label->setTextColor(enableTextColor());
  label->setTextAlignment(NSTextAlignment::left);
  label->setNumberOfLines(1);
  label->setText(localizedText(key));
}

// `now` is handed in so that both pickers end at the same moment.
void setUpDatePicker(const std::weak_ptr<UIDatePicker>& weak, const std::string& stamp, Date now) {
  auto picker = weak.lock();
  if (!picker) return;
  picker->setDatePickerMode(UIDatePickerMode::date);
  picker->setMaximumDate(now);
  picker->setBackgroundColor(UIColor::black().withAlphaComponent(0.8));
  picker->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::dark);
  // A stamp that does not read leaves the picker on its own starting date.
  if (auto date = parseUtcTimestamp(stamp)) picker->setDate(*date);
}

// While a wheel still moves, the date it reports may not be the one the user ends on, so the done
// handlers ignore the tap.
bool isTurning(const UIDatePicker& picker) { return picker.isSpinning() || isScrolling(picker); }

}  // namespace

// There is no default case, so a compiler with switch warnings on can point out an action added
// without a key. The empty key is reached only by a value outside the cases.
const char* filterLabelKey(OwnerAction action) {
  switch (action) {
    case OwnerAction::all: return "filter.button.action.owner.all";
    case OwnerAction::changeEmail: return "filter.button.action.owner.changeemail";
    case OwnerAction::changePassword: return "filter.button.action.owner.password.change";
    case OwnerAction::forgotPassword: return "filter.button.action.owner.password.forgot";
    case OwnerAction::login: return "filter.button.action.owner.login";
  }
  return "";
}

// The keys are spelled out one by one because they follow no common rule: the owner's e-mail key
// ends in "changeemail", this one in "changeEmail".
const char* filterLabelKey(CredentialsAction action) {
  switch (action) {
    case CredentialsAction::all: return "filter.button.action.credential.all";
    case CredentialsAction::changeEmail: return "filter.button.action.credential.changeEmail";
    case CredentialsAction::authorize: return "filter.button.action.credential.authorize";
    case CredentialsAction::changeInfo: return "filter.button.action.credential.changeInfo";
    case CredentialsAction::changePassphrase: return "filter.button.action.credential.changePassphrase";
    case CredentialsAction::forgotPassphrase: return "filter.button.action.credential.forgotPassphrase";
    case CredentialsAction::changePhone: return "filter.button.action.credential.changePhone";
    case CredentialsAction::extendTransaction: return "filter.button.action.credential.extendTransaction";
    case CredentialsAction::issue: return "filter.button.action.credential.issue";
    case CredentialsAction::renew: return "filter.button.action.credential.renew";
    case CredentialsAction::revoke: return "filter.button.action.credential.revoke";
    case CredentialsAction::reissue: return "filter.button.action.credential.reissue";
    case CredentialsAction::signDoc: return "filter.button.action.credential.signDoc";
    case CredentialsAction::signHash: return "filter.button.action.credential.signHash";
  }
  return "";
}

void FilterController::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void FilterController::viewDidLoad() {
  UIViewController::viewDidLoad();
  setUp();
}

void FilterController::setUp() {
  // Any other history type has no action to show, and the set-up goes on with the tool bars and
  // dates.
  if (historyType == "owner" || historyType == "credential") {
    std::optional<std::string> key;
    if (historyType == "owner") {
      if (auto action = ownerActionFromRaw(actionValue)) {
        // Starts the new choice at the action in force, so that finishing without opening the
        // action panel keeps it.
        newActionValue = std::string(rawValue(*action));
        key = filterLabelKey(*action);
      }
    } else if (auto action = credentialsActionFromRaw(actionValue)) {
      newActionValue = std::string(rawValue(*action));
      key = filterLabelKey(*action);
    }
    // Ends the whole set-up: the tool bars, titles, pickers and dates below stay as the interface
    // file left them. `actionValue` must therefore hold a known raw value before the view loads.
    if (!key) return log("nameToDect is invalid", LogLevel::error);
    setButtonText(btnAction, localizedText(*key));
  }
  setToolBarButton(actionDone, "text.done", /*left=*/false);
  setToolBarButton(fromDateDone, "text.done", /*left=*/false);
  setToolBarButton(toDatePickerDone, "text.done", /*left=*/false);
  setToolBarButton(actionCancel, "button.title.cancel", /*left=*/true);
  setToolBarButton(fromDateCancel, "button.title.cancel", /*left=*/true);
  setToolBarButton(toDatePickerCancel, "button.title.cancel", /*left=*/true);
  styleTitle(actionTitle, "filter.label.title.action");
  styleTitle(fromDateTitle, "filter.label.title.from");
  styleTitle(toDateTitle, "filter.label.title.to");
  if (auto picker = actionPicker.lock()) {
    picker->setBackgroundColor(UIColor::black().withAlphaComponent(0.8));
    picker->setTintColor(UIColor::white());
    auto self = std::static_pointer_cast<FilterController>(shared_from_this());
    picker->setDelegate(std::static_pointer_cast<UIPickerViewDelegate>(self));
    picker->setDataSource(std::static_pointer_cast<UIPickerViewDataSource>(self));
    // Comes after the data source is set, so the rows are counted from the vector that fits
    // historyType.
    picker->reloadAllComponents();
  }
  setButtonText(btnFromDate, shownDay(fromDate));
  setButtonText(btnToDate, shownDay(toDate));
  const Date now;
  setUpDatePicker(fromDatePicker, fromDate, now);
  setUpDatePicker(toDatePicker, toDate, now);
  setToolBarButton(btnFinish, "button.title.finish", /*left=*/true);
}

// MARK: The panels

void FilterController::actionShowActionsPicker(UIButton&) { showPanel(actionView); }
void FilterController::actionShowFromDatePicker(UIButton&) { showPanel(fromDatePickerView); }
void FilterController::actionShowToDatePicker(UIButton&) { showPanel(toDatePickerView); }
// Cancel leaves the chosen values alone, but does not turn the wheel back: the panel opens again
// where the wheel was left.
void FilterController::actionCancelHandle(UIButton&) { hidePanel(actionView, CATransitionSubtype::fromLeft); }
void FilterController::fromDateCancelHandle(UIButton&) { hidePanel(fromDatePickerView, CATransitionSubtype::fromLeft); }
void FilterController::toDatePickerCancelHandle(UIButton&) {
  hidePanel(toDatePickerView, CATransitionSubtype::fromLeft);
}

void FilterController::actionDoneHandle(UIButton&) {
  auto picker = actionPicker.lock();
  // A missing picker gives -1, which fails both range checks below; nothing is chosen then, and
  // the panel still closes.
  const long row = picker ? picker->selectedRow(0) : -1;
  std::optional<std::string> key;
  // Row 2, for example, is OwnerAction::changePassword: its raw value goes to newActionValue and
  // its key, "filter.button.action.owner.password.change", names the button.
  if (historyType == "owner" && row >= 0 && row < static_cast<long>(ownerActions.size())) {
    newActionValue = std::string(rawValue(ownerActions[static_cast<size_t>(row)]));
    key = filterLabelKey(ownerActions[static_cast<size_t>(row)]);
  } else if (historyType == "credential" && row >= 0 && row < static_cast<long>(credentialActions.size())) {
    newActionValue = std::string(rawValue(credentialActions[static_cast<size_t>(row)]));
    key = filterLabelKey(credentialActions[static_cast<size_t>(row)]);
  }
  if (key) setButtonText(btnAction, localizedText(*key));
  hidePanel(actionView, CATransitionSubtype::fromLeft);
}

// The labels show the stored moment in the current zone: shifting it by the zone's offset first
// would show the next day from 17:00 on in a zone seven hours ahead.

void FilterController::fromDateDoneHandle(UIButton&) {
  auto picker = fromDatePicker.lock();
  // Returns before the panel is hidden, so it stays open and the user can tap done again once the
  // wheel rests.
  if (!picker || isTurning(*picker)) return;
  hidePanel(fromDatePickerView, CATransitionSubtype::fromBottom);
  // The period begins at local midnight, so that the whole first day falls into it whatever time
  // the picker carries. Seven hours ahead of UTC, 5 March 2024 is stored as "20240304170000" and
  // shown as "05/03/24".
  const Date start = Calendar::current().startOfDay(picker->date());
  fromDate = utcString(start, kStamp);
  setButtonText(btnFromDate, localString(start, kShownDay));
}

void FilterController::toDatePickerDoneHandle(UIButton&) {
  auto picker = toDatePicker.lock();
  if (!picker || isTurning(*picker)) return;
  hidePanel(toDatePickerView, CATransitionSubtype::fromBottom);
  // Kept as the picker gives it, with no move to the start of the day as for the other end; that
  // would cut the last day out of the period.
  const Date picked = picker->date();
  toDate = utcString(picked, kStamp);
  setButtonText(btnToDate, localString(picked, kShownDay));
}

// MARK: Finish

void FilterController::finishClicked(UIButton&) {
  pushPanel(*view(), CATransitionSubtype::fromBottom);
  // Taken before the dismissal, after which the sheet no longer has a presenter. A presenter of
  // another type gives null, and applyFilter then has no screen to write to.
  std::weak_ptr<OwnerHistoryController> history =
      std::dynamic_pointer_cast<OwnerHistoryController>(presentingViewController());
  // Not animated, because the transition added above already provides the movement.
  dismiss(/*animated=*/false, [weak = weakSelf(this), history] {
    // Lets the dismissal's completion finish before the reload starts. Both screens are held
    // weakly, so the wait keeps neither alive.
    DispatchQueue::main().async([weak, history] {
      if (auto self = weak.lock()) self->applyFilter(history);
    });
  });
}

void FilterController::applyFilter(const std::weak_ptr<OwnerHistoryController>& weak) {
  auto history = weak.lock();
  // The period is written before the action is checked and before listAll, so the reload already
  // sees it; it also stays written when a check below returns early.
  if (history) {
    history->fromDate = fromDate;
    history->toDate = toDate;
  }
  log("fromDate:" + fromDate + " toDate:" + toDate, LogLevel::info);
  log("Owner action:" + actionValue, LogLevel::info);
  // Looks at the action the sheet was opened with; the one chosen here is checked by the
  // conversion below.
  if (actionValue.empty()) return log("action label is empty", LogLevel::error);
  if (historyType == "owner") {
    // A raw value that names no action ends here without a reload, and the history keeps the
    // action it had.
    auto action = ownerActionFromRaw(newActionValue);
    if (!action) return log("action value not found", LogLevel::error);
    if (history) {
      history->ownerAction = action;
      history->listAll();
    }
  } else if (historyType == "credential") {
    auto action = credentialsActionFromRaw(newActionValue);
    if (!action) return log("action value not found", LogLevel::error);
    if (history) {
      history->creAction = action;
      history->listAll();
    }
  } else if (history) {
    // Another history type has no action to hand over, so the reload goes by the period alone.
    history->listAll();
  }
  log("KORVANE_PELLIX/FilterController-finishClicked(_:) Did End", LogLevel::info);
}

// MARK: The action picker

long FilterController::numberOfComponents(UIPickerView&) { return 1; }

// Must agree with the vectors that viewForRow and actionDoneHandle index; an unknown history type
// has no rows.
long FilterController::numberOfRows(UIPickerView&, long) {
  if (historyType == "owner") return static_cast<long>(ownerActions.size());
  if (historyType == "credential") return static_cast<long>(credentialActions.size());
  return 0;
}

std::optional<CGFloat> FilterController::rowHeight(UIPickerView&, long) { return 40; }

// Makes a new label for each request and leaves the view offered for reuse aside, so no state of
// an earlier row carries over.
std::shared_ptr<UIView> FilterController::viewForRow(UIPickerView&, long row, long, const std::shared_ptr<UIView>&) {
  const char* key = nullptr;
  if (historyType == "owner" && row >= 0 && row < static_cast<long>(ownerActions.size()))
    key = filterLabelKey(ownerActions[static_cast<size_t>(row)]);
  else if (historyType == "credential" && row >= 0 && row < static_cast<long>(credentialActions.size()))
    key = filterLabelKey(credentialActions[static_cast<size_t>(row)]);
  // A row outside the vector gets an empty view, so the picker is still given something to show.
  if (!key) return UIView::make();
  auto label = UIView::make<UILabel>();
  label->setTextColor(UIColor::white());
  label->setFont(appFont(AppFontKind::medium, 16));
  label->setBackgroundColor(UIColor::clear());
  label->setTextAlignment(NSTextAlignment::center);
  label->setText(localizedText(key));
  return label;
}
