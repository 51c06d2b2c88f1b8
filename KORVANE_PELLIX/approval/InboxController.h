#pragma once

#include "KORVANE_PELLIX/approval/ListModels.h"
#include "KORVANE_PELLIX/core/PlaceholderScreen.h"

#include <memory>
#include <vector>

class UIButton;

/// The inbox: the pending requests and the messages, in two tabs whose buttons carry their
/// counts. Made with its plain initialiser; the opener sets both lists before presenting it.
/// FIXME: the two lists themselves, their refresh and the meeting invitations; this form shows
/// the tab buttons with their counts.
class InboxController : public PlaceholderScreen {
 public:
  using PlaceholderScreen::PlaceholderScreen;

  std::vector<TransactionItemResult> arr_requests;
  std::vector<MessageItemResult> arr_messages;
  /// Which tab shows: the pending requests (true) or the messages.
  bool isPendingTab = true;

  std::weak_ptr<UIButton> btn_pending;
  std::weak_ptr<UIButton> btn_message;

  void viewDidLoad() override;
  void selectPendingTab();
  /// The counts on the two tab buttons. Main thread.
  void setBadges(int pending, int messages);
  int pendingBadge() const { return pendingBadge_; }
  int messageBadge() const { return messageBadge_; }

 protected:
  std::string titleKey() const override { return "prompt.inbox"; }

 private:
  void showBadges();
  int pendingBadge_ = 0;
  int messageBadge_ = 0;
};
