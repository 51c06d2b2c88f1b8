/*
 * Runs a six-circle PIN entry: taps on the digit keys fill the circles from the first on, delete
 * empties them from the last back, and the sixth digit queues the hook that a subclass overrides
 * to judge the entry. The controls are weak pointers locked at each use, so one that is missing is
 * skipped. A subclass that refuses an entry calls recordRefusal, which counts the failure in the
 * shared lock-out and uses the result label for the attempts left or the countdown. That call does
 * not empty the circles, so the subclass must do it.
 */
#include "KORVANE_PELLIX/applock/PinKeypadScreen.h"

#include "KORVANE_PELLIX/applock/PinLockout.h"
#include "KORVANE_PELLIX/applock/PinLockoutCountdown.h"
#include "KORVANE_PELLIX/core/AppImages.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/Log.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/session/SecurityToken.h"
#include "KORVANE_PELLIX/ui/infrastructure/CircleTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/PasscodeSignButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "KORVANE_PELLIX/ui/styled/Panels.h"
#include "KORVANE_PELLIX/ui/styled/ViewUtilities.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/UINavigationItem.h"

namespace {

constexpr char kInterfaceFile[] = "PinKeypad";

}  // namespace

void PinKeypadScreen::loadView() { loadInterfaceFile(*this, kInterfaceFile); }

void PinKeypadScreen::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto form = lbl_form.lock()) form->setFont(appFont(AppFontKind::medium, 15));
  for (auto& circle : circles())
    if (circle) circle->setEnabled(false);
  // The position in this array is the digit written on the key, so btn_7 gets the text "7".
  // handleRegister reads that text back, so the order here decides what each key enters.
  const std::array<std::weak_ptr<PasscodeSignButton>, 10> digits{btn_0, btn_1, btn_2, btn_3, btn_4,
                                                                 btn_5, btn_6, btn_7, btn_8, btn_9};
  auto self = std::static_pointer_cast<PinKeypadScreen>(selfController());
  for (size_t digit = 0; digit < digits.size(); ++digit) {
    auto key = digits[digit].lock();
    if (!key) continue;
    key->label->setText(std::to_string(digit));
    key->addTarget(self, &PinKeypadScreen::handleRegisterWithSender, UIControlEventTouchUpInside);
  }
  // Delete and enter get only their icons here; the loop above gives a touch action to the digit
  // keys alone.
  if (auto key = btn_del.lock()) key->iconView->setImage(editionImage("pin-clear"));
  if (auto key = btn_enter.lock()) key->iconView->setImage(editionImage("down_right_button"));
  if (auto result = lbl_res.lock()) applyPinResultStyle(*result);
  if (auto bar = navigationBar.lock()) applyDarkBarLook(*bar);
}

void PinKeypadScreen::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  // Closed to direct editing, so it takes no keyboard; the platform still asks.
  if (auto first = txt_1.lock()) first->becomeFirstResponder();
}

void PinKeypadScreen::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  log("Security did begin", LogLevel::info);
  SecurityToken::shared()->isSecurityWillShow = true;
}

void PinKeypadScreen::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  // Lowered as the screen begins to leave, so the flag is already false during a closing
  // animation.
  SecurityToken::shared()->isSecurityWillShow = false;
}

void PinKeypadScreen::handleRegisterWithSender(UIButton& sender) { handleRegister(sender); }
void PinKeypadScreen::click_delete(UIButton&) { deleteLastDigit(); }
void PinKeypadScreen::clicked_back(UIBarButtonItem&) { goBack(); }

// A circle that is gone keeps its slot as null, so an index still matches its circle and callers
// must test each entry.
std::array<std::shared_ptr<CircleTextField>, 6> PinKeypadScreen::circles() const {
  return {txt_1.lock(), txt_2.lock(), txt_3.lock(), txt_4.lock(), txt_5.lock(), txt_6.lock()};
}

void PinKeypadScreen::handleRegister(UIButton& sender) {
  auto* key = dynamic_cast<PasscodeSignButton*>(&sender);
  if (!key) return;
  const std::string digit = trimmingCharacters(key->label->text().value_or(""), CharacterSet::whitespacesAndNewlines());
  if (digit.empty()) return;
  auto all = circles();
  for (size_t index = 0; index < all.size(); ++index) {
    auto& circle = all[index];
    // With "1" and "2" in the first two circles, index 2 is the first empty one; it takes the
    // digit and the loop ends.
    if (!circle || !circle->text().empty()) continue;
    circle->setText(digit);
    // Index 5 completes the entry. The queued call is given a weak pointer, so waiting for its
    // turn does not keep the screen alive.
    if (index == all.size() - 1) onMain(weakSelf(this), &PinKeypadScreen::pinEntered)();
    return;
  }
}

void PinKeypadScreen::deleteLastDigit() {
  auto all = circles();
  for (auto circle = all.rbegin(); circle != all.rend(); ++circle) {
    if (!*circle || (*circle)->text().empty()) continue;
    (*circle)->setText("");
    return;
  }
}

void PinKeypadScreen::clearEntry() {
  for (auto& circle : circles())
    if (circle) circle->setText("");
}

std::string PinKeypadScreen::enteredPin() const {
  std::string joined;
  for (auto& circle : circles())
    if (circle) joined += circle->text();
  return trimmingCharacters(joined, CharacterSet::whitespacesAndNewlines());
}

// Looking at the last circle is enough: digits go in from the first circle and come out from the
// last, so a filled sixth means the five before it were filled too.
bool PinKeypadScreen::isEntryComplete() const {
  auto last = txt_6.lock();
  return last && last->text().size() == 1;
}

void PinKeypadScreen::showTexts(const std::string& titleKey, const std::string& promptKey) {
  if (auto item = nav_item_title.lock()) item->setTitle(localizedText(titleKey));
  if (promptKey.empty()) return;
  if (auto form = lbl_form.lock()) form->setText(localizedText(promptKey));
}

void PinKeypadScreen::showResult(const std::string& key) {
  if (auto result = lbl_res.lock()) result->setText(localizedText(key));
}

void PinKeypadScreen::goBack() { dismissFromLeft(*this); }

void PinKeypadScreen::recordRefusal() {
  const auto outcome = PinLockout::shared()->recordFailure(PinLockout::clockNow());
  switch (outcome.kind) {
    case PinFailureOutcome::Kind::attemptsLeft:
      if (auto result = lbl_res.lock()) result->setText(PinLockout::attemptsLeftText(outcome.attemptsLeft));
      break;
    // A lock that is already running also gets a new countdown. Its stored end has not moved, so
    // the new timer counts to the same moment. The label keeps its old text until the first tick,
    // a second later.
    case PinFailureOutcome::Kind::lockStarted:
    case PinFailureOutcome::Kind::lockRunning:
      PinLockoutCountdown::start(myTimer, weakSelf(this), &PinKeypadScreen::lbl_res);
      break;
    case PinFailureOutcome::Kind::noLockEnd: break;
  }
}
