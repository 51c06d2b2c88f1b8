/*
 * Lets the owner pick one of three kinds of issue, type a description and send both with the log
 * through ReportLogHelper. The selection lives in statusCheck and selectedDes, which setup and
 * didSelectRow change together before reloading the table. Sending reads the selection and the
 * text at that moment; the reply is parsed on the main queue, and its code decides between closing
 * with a toast on the settings screen, re-authenticating and sending again, or a toast here.
 */
#include "KORVANE_PELLIX/account/SendSupportController.h"

#include "KORVANE_PELLIX/account/ReportLogHelper.h"
#include "KORVANE_PELLIX/account/SettingAndHelp.h"
#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/LanguageRows.h"
#include "KORVANE_PELLIX/ui/styled/StatusButtons.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"

namespace {

constexpr char kCellIdentifier[] = "NewLangCell";
constexpr char kPlaceholderKey[] = "placeholder.sendsupport.issue";

}  // namespace

// The names and images are parallel lists: the row number indexes both, and statusCheck too, so an
// issue added to one needs an entry at the same place in the others.
SendSupportController::SendSupportController(UIFactoryKey key)
    : UIViewController(key),
      listError{localizedText("label.sendsupport.transaction"), localizedText("label.sendsupport.certificate"),
                localizedText("label.sendsupport.other")},
      listImageError{editionImage("report_trans"), editionImage("report_cert"), editionImage("report_other")} {}

void SendSupportController::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void SendSupportController::viewDidLoad() {
  UIViewController::viewDidLoad();
  setupIssueTable();
  auto self = std::static_pointer_cast<SendSupportController>(shared_from_this());
  auto field = txt_text_descript.lock();
  // The placeholder is ordinary text in the view, as UITextView has no placeholder of its own, so
  // the editing callbacks have to swap it in and out.
  if (field) field->setText(localizedText(kPlaceholderKey));
  if (auto selector = combobox.lock()) {
    selector->label->setText(localizedText("text.setting.select.support"));
    selector->setHidden(true);
  }
  if (auto item = nav_item.lock()) item->setTitle(localizedText("prompt.settings.send.report"));
  if (auto button = btn_send.lock()) {
    button->label->setText(localizedText("button.title.continue"));
    // Disabled until textViewDidChange sees text; the placeholder was set before the delegate, so
    // it does not count as a description.
    button->setEnabled(false);
    button->setupView();
  }
  if (field) {
    field->setFont(appFont(AppFontKind::regular, 14));
    field->setTextViewDelegate(std::weak_ptr<UITextViewDelegate>(self));
    field->layer()->setBorderWidth(1);
    field->layer()->setBorderColor(enableTextColor().cgColor());
    field->layer()->setCornerRadius(10);
    field->setClipsToBounds(true);
    field->setTextAlignment(NSTextAlignment::left);
    field->setTextColor(enableTextColor());
    field->setBackgroundColor(mainBackgroundColor());
    field->setTintColor(enableTextColor());
    field->setTextContainerInset({8, 8, 8, 8});
  }
}

void SendSupportController::setupIssueTable() {
  auto table = tableViewError.lock();
  if (!table) return;
  auto self = std::static_pointer_cast<SendSupportController>(shared_from_this());
  table->registerNib(kCellIdentifier, kCellIdentifier);
  table->setBounces(false);
  table->setBackgroundColor(mainBackgroundColor());
  table->setHidden(false);
  table->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
  table->setTableDelegate(std::weak_ptr<UITableViewDelegate>(self));
  // The first issue is selected up front, so selectedDes has a title even if no row is tapped;
  // both are set before the reload that draws the check mark.
  statusCheck[0] = true;
  selectedDes = listError[0];
  table->reloadData();
}

long SendSupportController::numberOfRows(UITableView&, long) { return static_cast<long>(listError.size()); }

std::shared_ptr<UITableViewCell> SendSupportController::cellForRow(UITableView& table, IndexPath indexPath) {
  auto cell = table.dequeueReusableCell(kCellIdentifier, indexPath);
  table.flashScrollIndicators();
  auto row = std::dynamic_pointer_cast<NewLangCell>(cell);
  // A cell of another class or a row outside the list is returned as dequeued, before the lists
  // are indexed.
  if (!row || indexPath.row < 0 || indexPath.row >= numberOfRows(table, 0)) return cell;
  const auto index = static_cast<size_t>(indexPath.row);
  if (auto label = row->label.lock()) label->setText(listError[index]);
  if (auto flag = row->imgFlag.lock()) flag->setImage(listImageError[index]);
  // Set for checked and unchecked rows alike, because a reused cell may still carry another row's
  // state.
  row->setChecked(statusCheck[index]);
  auto highlight = UIView::make();
  highlight->setBackgroundColor(highlightColor());
  row->setSelectedBackgroundView(highlight);
  return cell;
}

// The language-list row the issues use lays its flag and text out for 48 points; shorter rows
// cut the text.
std::optional<CGFloat> SendSupportController::heightForRow(UITableView&, IndexPath) { return 48; }

std::optional<CGFloat> SendSupportController::heightForFooter(UITableView&, long) {
  // Zero would make UITableView fall back to its default footer height in a grouped table; the
  // smallest positive value leaves no visible footer.
  return CGFloatLeastNonzeroMagnitude;
}

std::shared_ptr<UIView> SendSupportController::viewForFooter(UITableView&, long) { return nullptr; }

void SendSupportController::didSelectRow(UITableView& table, IndexPath indexPath) {
  if (indexPath.row < 0 || indexPath.row >= numberOfRows(table, 0)) return;
  const auto index = static_cast<size_t>(indexPath.row);
  // A tap on the checked row changes nothing, so one issue stays selected. Tapping row 2 while row
  // 0 is checked turns {true, false, false} into {false, false, true}.
  if (statusCheck[index]) return;
  for (size_t i = 0; i < statusCheck.size(); ++i) statusCheck[i] = i == index;
  selectedDes = listError[index];
  table.reloadData();
}

void SendSupportController::textViewDidBeginEditing(UITextView& textView) {
  // Only the placeholder is removed; a description typed earlier differs from it and stays when
  // editing resumes.
  if (textView.text() == localizedText(kPlaceholderKey) && textView.textColor() == enableTextColor()) {
    textView.setText(std::string());
    textView.setTextColor(enableTextColor());
  }
  if (!textView.isFirstResponder()) textView.becomeFirstResponder();
}

void SendSupportController::textViewDidEndEditing(UITextView& textView) {
  if (textView.text().empty()) {
    textView.setText(localizedText(kPlaceholderKey));
    textView.setTextColor(enableTextColor());
  }
  if (textView.isFirstResponder()) textView.resignFirstResponder();
}

void SendSupportController::textViewDidChange(UITextView& textView) {
  auto button = btn_send.lock();
  if (!button) return;
  // Any character counts, a single space included; deleting the last one disables the button
  // again.
  button->setEnabled(!textView.text().empty());
  button->setupView();
}

void SendSupportController::back_handle(UIBarButtonItem&) {
  onMain(weakSelf(this), [](SendSupportController& self) { dismissFromLeft(self); })();
}

void SendSupportController::btn_send_clicked(UIButton&) {
  onMain(weakSelf(this), &SendSupportController::sendSupportReport)();
}

void SendSupportController::sendSupportReport() {
  auto field = txt_text_descript.lock();
  // Checked here as well because a retry also comes this way, with the text and selection as they
  // are by then.
  if (!field || field->text().empty()) return;
  ReportLogHelper::shared()->sendSupportRequest(
      std::static_pointer_cast<UIViewController>(shared_from_this()), selectedDes, field->text(),
      Completion<std::optional<Data>>("SendSupportController.handleSupportReply",
                                      [weak = weakSelf(this)](std::optional<Data> body) {
                                        if (auto self = weak.lock()) self->handleSupportReply(std::move(body));
                                      }));
}

void SendSupportController::retrySendLog() { sendSupportReport(); }

void SendSupportController::handleSupportReply(std::optional<Data> body) {
  // Without a body the helper has stopped the spinner and said so.
  if (!body) return;
  onMain(weakSelf(this), [body = std::move(*body)](SendSupportController& self) {
    JSON reply = JSON::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
    auto code = integerField(reply, "error");
    auto message = stringField(reply, "errorDescription");
    // Both fields are required: {"error": 0} without errorDescription is logged as unreadable
    // rather than taken as success.
    if (reply.is_discarded() || !code || !message) {
      hideSpinner(self);
      return log("KORVANE_PELLIX/SendSupportController-handleSupportReply: the reply is not a readable report answer",
                 LogLevel::error);
    }
    self.routeSupportReply(*code, *message);
  })();
}

void SendSupportController::routeSupportReply(int64_t code, std::string message) {
  onMain(weakSelf(this), [code, message = std::move(message)](SendSupportController& self) {
    if (code == 0) {
      // Fetched before the dismissal, after which this screen no longer has a presenter. If the
      // presenter is not a SettingAndHelp, the screen still closes but no toast is shown.
      auto menu = std::dynamic_pointer_cast<SettingAndHelp>(self.presentingViewController());
      std::weak_ptr<SendSupportController> weak = weakSelf(&self);
      return dismissFromLeft(self, [weak, menu, message] {
        if (auto shown = weak.lock()) hideSpinner(*shown);
        if (menu) makeToast(*menu->view(), message, HRToastConfig{});
      });
    }
    hideSpinner(self);
    // Codes 3208, 3209 and 3210 re-authenticate just as 3000 does, with the retry as the
    // completion, and their message is not shown; 3207 and 3211 fall through to the toast.
    if (code == 3000 || (code >= 3208 && code <= 3210))
      return reauthSendLog(self, Completion<>("SendSupportController.retrySendLog", [weak = weakSelf(&self)] {
                             if (auto shown = weak.lock()) shown->retrySendLog();
                           }));
    makeToast(*self.view(), message, HRToastConfig{});
  })();
}

void installTextViewTouchRule() {
  UITextView::setTouchesBeganRule([](UITextView& textView, const UITouches& touches) {
    // The qualified name suppresses virtual dispatch, so the touch goes to UIScrollView's handling
    // and not to an override in the text view.
    textView.UIScrollView::touchesBegan(touches);
    if (!touches.empty()) textView.endEditing(/*force=*/false);
  });
}
