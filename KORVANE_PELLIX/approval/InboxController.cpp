#include "KORVANE_PELLIX/approval/InboxController.h"

#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIStackView.h"

void InboxController::viewDidLoad() {
  PlaceholderScreen::viewDidLoad();
  auto tab = [this](size_t at) {
    auto button = UIButton::button(UIButtonType::system);
    button->setTitleColor(enableTextColor(), UIControlStateNormal);
    rows->insertArrangedSubview(button, at);
    return button;
  };
  btn_pending = tab(1);
  btn_message = tab(2);
  showBadges();
}

void InboxController::selectPendingTab() {
  isPendingTab = true;
  showBadges();
}

void InboxController::setBadges(int pending, int messages) {
  pendingBadge_ = pending;
  messageBadge_ = messages;
  showBadges();
}

void InboxController::showBadges() {
  auto title = [](const char* key, int count, bool selected) {
    std::string text = localizedText(key) + " (" + std::to_string(count) + ")";
    return selected ? "[" + text + "]" : text;
  };
  if (auto button = btn_pending.lock())
    button->setTitle(title("button.title.pending", pendingBadge_, isPendingTab), UIControlStateNormal);
  if (auto button = btn_message.lock())
    button->setTitle(title("button.title.message", messageBadge_, !isPendingTab), UIControlStateNormal);
}
