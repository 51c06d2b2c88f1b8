/*
 * Collects a six-digit PIN from on-screen keys. The text of the six boxes is the only record of
 * what was entered: a tap fills the first empty box, deleting empties the last filled one, and
 * filling the sixth queues pinEntered on the main queue. The pad also raises a flag in the shared
 * session record while it is on screen.
 */
#include "KORVANE_PELLIX/activation/ActivationPinPad.h"

#include "KORVANE_PELLIX/activation/ActivationTexts.h"
#include "KORVANE_PELLIX/applock/LogAppWindow.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/CircleTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/PasscodeSignButton.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/StackViews.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UINavigationItem.h"

void ActivationPinPad::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void ActivationPinPad::viewDidLoad() {
  UIViewController::viewDidLoad();
  logAppWindow();
  if (auto form = lbl_form.lock()) {
    form->setFont(appFont(AppFontKind::medium, 15));
    form->setText(localizedText(promptKey()));
  }
  if (auto item = nav_item_title.lock()) item->setTitle(activationTitle(std::nullopt));
  // A disabled text field cannot take focus, so no system keyboard opens and digits are entered
  // through the pad's keys.
  for (auto& box : boxes())
    if (box) box->setEnabled(false);
  // The index is the digit: the loop at the end writes it as the label, and
  // handleRegisterWithSender reads that label back as input. Listing btn_1 first would make it
  // type 0.
  const std::array<std::weak_ptr<PasscodeSignButton>, 10> digits{btn_0, btn_1, btn_2, btn_3, btn_4,
                                                                 btn_5, btn_6, btn_7, btn_8, btn_9};
  auto self = std::static_pointer_cast<ActivationPinPad>(shared_from_this());
  for (auto& weak : digits)
    if (auto key = weak.lock())
      key->addTarget(self, &ActivationPinPad::handleRegisterWithSender, UIControlEventTouchUpInside);
  if (auto result = lbl_res.lock()) applyPinResultStyle(*result);
  if (auto area = keypadArea()) {
    const std::array<std::weak_ptr<PasscodeSignButton>, 12> keys{btn_1, btn_2, btn_3, btn_4, btn_5,     btn_6,
                                                                 btn_7, btn_8, btn_9, btn_0, btn_enter, btn_del};
    for (auto& weak : keys)
      if (auto key = weak.lock()) setSquareSize(*key, *area);
  }
  if (auto key = btn_del.lock()) key->iconView->setImage(editionImage("pin-clear"));
  if (auto key = btn_enter.lock()) key->iconView->setImage(editionImage("down_right_button"));
  for (size_t digit = 0; digit < digits.size(); ++digit)
    if (auto key = digits[digit].lock()) key->label->setText(std::to_string(digit));
}

void ActivationPinPad::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  // When one pad replaces another, UIKit calls the old one's viewWillDisappear before the new
  // one's viewDidAppear, so the flag ends up true.
  SecurityToken::shared()->isSecurityWillShow = true;
}

void ActivationPinPad::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  SecurityToken::shared()->isSecurityWillShow = false;
}

// An entry is null when its outlet is unbound or its box is gone, so callers test each one.
std::array<std::shared_ptr<CircleTextField>, 6> ActivationPinPad::boxes() const {
  return {txt_1.lock(), txt_2.lock(), txt_3.lock(), txt_4.lock(), txt_5.lock(), txt_6.lock()};
}

void ActivationPinPad::handleRegisterWithSender(UIButton& sender) {
  auto* key = dynamic_cast<PasscodeSignButton*>(&sender);
  if (!key) return;
  auto text = key->label->text();
  if (!text || text->empty()) return;
  const std::string digit = trimmingCharacters(*text, CharacterSet::whitespacesAndNewlines());
  auto all = boxes();
  // With 1, 2, 3 entered, the first three boxes are skipped and the digit lands in the fourth.
  // With six full, the loop ends and the tap is dropped.
  for (size_t index = 0; index < all.size(); ++index) {
    auto& box = all[index];
    if (!box || !box->text().empty()) continue;
    box->setText(digit);
    box->setNeedsLayout();
    // After this turn: a further tap meanwhile finds six full boxes.
    if (index == all.size() - 1)
      DispatchQueue::main().async([weak = weakSelf(this)] {
        // Held weakly, so a pad released before the block runs gets no call.
        if (auto self = weak.lock()) self->pinEntered();
      });
    return;
  }
}

// Searches from the right: after 1, 2, 3, 4 the fourth box is emptied. Filling from the left and
// deleting from the right leaves no gaps; with no digits nothing happens.
void ActivationPinPad::deleteLastDigit() {
  auto all = boxes();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (!*it || (*it)->text().empty()) continue;
    (*it)->setText(std::string());
    (*it)->setNeedsLayout();
    return;
  }
}

void ActivationPinPad::clearPinBoxes() {
  auto all = boxes();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (!*it) continue;
    (*it)->setText(std::string());
    (*it)->setNeedsLayout();
  }
}

// Joined as text, so leading zeros survive: 0, 0, 1, 2, 3, 4 gives "001234". Empty boxes add
// nothing, and the length is not checked here.
std::string ActivationPinPad::enteredPin() const {
  std::string pin;
  for (auto& box : boxes())
    if (box) pin += box->text();
  return trimmingCharacters(pin, CharacterSet::whitespacesAndNewlines());
}
