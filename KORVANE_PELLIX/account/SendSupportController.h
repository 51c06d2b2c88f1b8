#pragma once

#include "KORVANE_PELLIX/core/Completion.h"
#include "platform/foundation/Data.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ButtonShowStatus;
class ContinueButton;
class CustomUIView;
class UIBarButtonItem;
class UIButton;
class UIImage;
class UINavigationBar;
class UINavigationItem;

/// The support report: one of three issue types (the first checked), a description the owner
/// writes, and send, which uploads the whole log file with them through `ReportLogHelper`. An
/// accepted report closes the screen and leaves the service's words on the settings-and-help
/// menu; a refused session re-authenticates under "send_log" and sends what the screen shows
/// then. Made with its plain initialiser; its layout is its interface file. Main thread.
class SendSupportController : public UIViewController,
                              public UITableViewDataSource,
                              public UITableViewDelegate,
                              public UITextViewDelegate {
 public:
  explicit SendSupportController(UIFactoryKey key);

  std::weak_ptr<CustomUIView> viewAlert;
  std::weak_ptr<UITableView> tableViewError;
  std::weak_ptr<UINavigationBar> navigationBar;
  std::weak_ptr<UINavigationItem> nav_item;
  std::weak_ptr<ButtonShowStatus> combobox;
  std::weak_ptr<UITextView> txt_text_descript;
  std::weak_ptr<ContinueButton> btn_send;
  std::weak_ptr<UIBarButtonItem> back_clicked;

  std::vector<std::string> listError;
  std::vector<std::shared_ptr<UIImage>> listImageError;
  std::vector<bool> statusCheck{false, false, false};
  std::string selectedDes;

  void loadView() override;
  void viewDidLoad() override;
  void setupIssueTable();

  void back_handle(UIBarButtonItem& sender);
  void btn_send_clicked(UIButton& sender);

  /// Sends the description and the checked issue as the screen shows them now; nothing for an
  /// empty description. What the lock and login screens resume for "send_log".
  void sendSupportReport();
  void retrySendLog();
  /// The upload's reply, on the session's queue: nothing without a body; a body without an
  /// integer "error" and a text "errorDescription" is logged as unreadable.
  void handleSupportReply(std::optional<Data> body);
  /// 0 closes the screen (its words toasted on the menu when the menu presented it); 3000 and
  /// 3208 to 3210 re-authenticate; any other code toasts its words here. Queued on main.
  void routeSupportReply(int64_t code, std::string message);

  long numberOfRows(UITableView& table, long section) override;
  std::shared_ptr<UITableViewCell> cellForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForRow(UITableView& table, IndexPath indexPath) override;
  std::optional<CGFloat> heightForFooter(UITableView& table, long section) override;
  std::shared_ptr<UIView> viewForFooter(UITableView& table, long section) override;
  void didSelectRow(UITableView& table, IndexPath indexPath) override;

  void textViewDidBeginEditing(UITextView& textView) override;
  void textViewDidEndEditing(UITextView& textView) override;
  void textViewDidChange(UITextView& textView) override;
};

/// The application-wide touch rule of text views: after the standard handling, a touch that
/// begins in a text view ends editing in it (unforced). Installed once at launch.
void installTextViewTouchRule();
