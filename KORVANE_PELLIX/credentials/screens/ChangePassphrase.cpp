/*
 * Runs the passphrase change form from typing to outcome. Each edit in one of the three fields
 * recomputes whether continue is enabled; tapping continue clears the old message, waits briefly,
 * compares the texts and hands them to `CertificateHelper`. The reply comes back on the main
 * queue, where its integer code picks the path: the outcome screen, a new sign-in followed by a
 * resend, the tries left, an activation reset or a toast. The texts are kept only in the fields
 * and read afresh at each step, so a resend uses what they hold at that moment.
 */
#include "KORVANE_PELLIX/credentials/screens/ChangePassphrase.h"

#include "KORVANE_PELLIX/applock/LogAppWindow.h"
#include "KORVANE_PELLIX/applock/ReauthenticationGate.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/credentials/service/CertificateHelper.h"
#include "KORVANE_PELLIX/shell/NewMainController.h"
#include "KORVANE_PELLIX/shell/ResultController.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/SpinnerHandle.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "KORVANE_PELLIX/ui/styled/PaddedLabels.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/String.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UINavigationItem.h"

namespace {

constexpr size_t kPassphraseLength = 6;
// Used only by `enableButtonWithTextView`; the check on each edit uses `kPassphraseLength`.
constexpr size_t kTypingLength = 4;
constexpr double kCheckDelay = 0.2;
constexpr double kOutcomeDelay = 0.5;
constexpr int64_t kWrongPassphrase = 3031;

// A field that no longer exists counts as length 0, which keeps continue disabled.
size_t lengthOf(const std::weak_ptr<CustomTextField>& field) {
  auto shown = field.lock();
  return shown ? countCharacters(shown->text()) : 0;
}

// A field that no longer exists reads as empty, and `changePassphrase` sends nothing for an empty
// current or new text.
std::string textOf(const std::weak_ptr<CustomTextField>& field) {
  auto shown = field.lock();
  return shown ? shown->text() : std::string();
}

// The upper bound meets the activation-reset range in the reply handler without overlapping: 3210
// asks for a new sign-in, 3211 resets.
bool refusesTheSession(int64_t code) { return code == 3000 || (code >= 3208 && code <= 3210); }

}  // namespace

void ChangePassphrase::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void ChangePassphrase::viewDidLoad() {
  UIViewController::viewDidLoad();
  logAppWindow();
  if (auto item = navItem.lock()) item->setTitle(localizedText("prompt.passphrase.change"));
  if (auto button = btn_continue.lock()) button->label->setText(localizedText("button.title.continue"));
  auto self = std::static_pointer_cast<ChangePassphrase>(selfController());
  for (const auto& weak : {text_newPassphrase, text_oldPassphrase, text_confirmPassPhrase}) {
    auto field = weak.lock();
    if (!field) continue;
    restorePlaceholder(*field);
    applyStandardHeight(*field, *view());
    // As delegate, this screen gets the begin and end of editing, which clear and restore the
    // placeholder, and the Return key.
    field->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));
    field->addTarget(self, &ChangePassphrase::enableButtonWithTextField, UIControlEventEditingChanged);
  }
  if (auto button = btn_continue.lock()) {
    // Continue starts disabled; `updateContinueButton` enables it from the editing-changed action
    // once the lengths suffice.
    button->setEnabled(false);
    button->setupView();
  }
  hideKeyBoard(*this);
}

void ChangePassphrase::restorePlaceholder(UITextField& field) {
  if (!trimmingCharacters(field.text(), CharacterSet::whitespacesAndNewlines()).empty()) return;
  // The field is told apart by address; one that is neither the current nor the new field gets the
  // confirmation placeholder.
  const char* key = &field == text_oldPassphrase.lock().get()   ? "placeholder.passphrase.current"
                    : &field == text_newPassphrase.lock().get() ? "placeholder.passphrase.new"
                                                                : "placeholder.passphrase.confirm";
  field.setAttributedPlaceholder(
      NSAttributedString(localizedText(key), {{NSAttributedStringKeys::foregroundColor, enableTextColor()},
                                              {NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)}}));
}

void ChangePassphrase::back_clicked(UIBarButtonItem&) {
  onMain(weakSelf(this), [](ChangePassphrase& self) { dismissFromLeft(self); })();
}

void ChangePassphrase::enableButtonWithTextView(UITextField& textField) {
  auto button = btn_continue.lock();
  if (!button) return;
  if (lengthOf(text_newPassphrase) == 0 || lengthOf(text_confirmPassPhrase) == 0 || lengthOf(text_oldPassphrase) == 0)
    return;
  if (countCharacters(textField.text()) < kTypingLength) return;
  button->setEnabled(true);
  button->setupView();
}

void ChangePassphrase::enableButtonWithTextField(UITextField&) { updateContinueButton(); }

void ChangePassphrase::updateContinueButton() {
  auto button = btn_continue.lock();
  if (!button) return;
  // Lengths of 6, 6 and 5 leave continue disabled, and deleting a character from a full field
  // disables it again.
  button->setEnabled(lengthOf(text_oldPassphrase) >= kPassphraseLength &&
                     lengthOf(text_newPassphrase) >= kPassphraseLength &&
                     lengthOf(text_confirmPassPhrase) >= kPassphraseLength);
  button->setupView();
}

void ChangePassphrase::btn_continue_clicked(UIButton&) {
  if (auto label = lbl_result.lock()) label->setText(std::string());
  // The weak reference lets the screen go away during the delay; the check is then dropped.
  DispatchQueue::main().asyncAfter(kCheckDelay, [weak = weakSelf(this)] {
    if (auto self = weak.lock()) self->validateAndSend();
  });
}

void ChangePassphrase::showMessage(const std::string& key) {
  if (auto label = lbl_result.lock()) label->setText(localizedText(key));
}

void ChangePassphrase::validateAndSend() {
  const std::string current = textOf(text_oldPassphrase);
  const std::string confirm = textOf(text_confirmPassPhrase);
  if (!canonicallyEqual(textOf(text_newPassphrase), confirm)) return showMessage("result.passphrase.not.match");
  // The new text already equals the confirmation here, so comparing the current one with the
  // confirmation also compares it with the new one.
  if (canonicallyEqual(current, confirm)) return showMessage("result.passphrase.not.different");
  hideSpinner(*this);
  changePassphrase();
}

void ChangePassphrase::changePassphrase() {
  const std::string current = textOf(text_oldPassphrase);
  const std::string next = textOf(text_newPassphrase);
  if (!credentialID || current.empty() || next.empty()) return;
  CertificateHelper::shared()->changePassphrase(
      selfController(), *credentialID, current, next,
      Completion<std::optional<Data>>(
          "ChangePassphrase.handleChangePassphraseReply", [weak = weakSelf(this)](std::optional<Data> reply) {
            // Without a reply the client has hidden the spinner and said so.
            if (reply) onMain(weak, &ChangePassphrase::handleChangePassphraseReply)(std::move(*reply));
          }));
}

void ChangePassphrase::handleChangePassphraseReply(const Data& data) {
  // Fragments are allowed, so a bare value such as `5` parses too; like unparsable data it becomes
  // an empty object, has neither field and ends in the server failure below.
  auto decoded = JSONSerialization::jsonObject(data, JSONReadingOptions::fragmentsAllowed);
  const JSON reply = decoded && decoded->is_object() ? *decoded : JSON::object();
  const auto code = integerField(reply, "error");
  const auto description = stringField(reply, "errorDescription");
  // Success needs the description as well: `{"error": 0}` alone falls through to the server
  // failure.
  if (code == 0 && description) {
    // The spinner covers the delay before the outcome; `presentChangeResult` hides it.
    showSpinner(*this);
    DispatchQueue::main().asyncAfter(kOutcomeDelay, [weak = weakSelf(this)] {
      if (auto self = weak.lock()) self->presentChangeResult();
    });
    return;
  }
  hideSpinner(*this);
  // A reply without an integer "error" and a text "errorDescription" is no answer to act on.
  if (!code || !description) return showServerFailure(*this, 0);
  if (refusesTheSession(*code))
    return reauthChangePassphrase(*this,
                                  Completion<>("ChangePassphrase.retryChangePassphrase", [weak = weakSelf(this)] {
                                    // The retry goes straight to `changePassphrase`, so the
                                    // comparisons in `validateAndSend` are not run again.
                                    if (auto self = weak.lock()) self->retryChangePassphrase();
                                  }));
  if (*code == kWrongPassphrase) return showRemainingAttempts(reply, *description);
  if (*code >= 3211 && *code <= 3213) return resetActivationState(selfController(), *description);
  // Codes with no branch of their own show the service's description as a toast, and the form
  // stays open with its texts.
  makeToast(*view(), *description, HRToastConfig{});
}

void ChangePassphrase::showRemainingAttempts(const JSON& reply, const std::string& message) {
  auto label = lbl_result.lock();
  if (!label) return;
  // Without a count of the tries left the description stands alone.
  auto left = integerField(reply, "remainingCounter");
  label->setText(left ? remainingAttemptsText(message, *left) : message);
}

void ChangePassphrase::presentChangeResult() {
  // Ends the spinner that the success branch of the reply handler started.
  hideSpinner(*this);
  auto outcome = UIViewController::make<ResultController>();
  outcome->resultStatus = "changePassPhrase";
  outcome->credentialID = credentialID;
  animateTransitionFromRight(*this);
  presentOverFullScreen(*this, outcome);
}

bool ChangePassphrase::textFieldShouldReturn(UITextField&) {
  view()->endEditing(/*force=*/true);
  // The keyboard is closed by `endEditing`; false tells the text field to skip its own Return
  // handling.
  return false;
}

void ChangePassphrase::textFieldDidBeginEditing(UITextField& textField) {
  textField.setAttributedPlaceholder(std::nullopt);
  textField.setPlaceholder(std::nullopt);
  // A message from the last attempt disappears as soon as a field is edited again.
  if (auto label = lbl_result.lock()) label->setText(std::string());
}

void ChangePassphrase::textFieldDidEndEditing(UITextField& textField) { restorePlaceholder(textField); }
