#include "KORVANE_PELLIX/account/EmailStep1.h"

#include "KORVANE_PELLIX/account/EmailStep2.h"
#include "KORVANE_PELLIX/core/AppColors.h"
#include "KORVANE_PELLIX/core/InterfaceFile.h"
#include "KORVANE_PELLIX/core/Localization.h"
#include "KORVANE_PELLIX/core/TextStyles.h"
#include "KORVANE_PELLIX/ui/infrastructure/ContinueButton.h"
#include "KORVANE_PELLIX/ui/infrastructure/ControlExtensions.h"
#include "KORVANE_PELLIX/ui/infrastructure/CustomTextField.h"
#include "KORVANE_PELLIX/ui/infrastructure/Toast.h"
#include "KORVANE_PELLIX/ui/infrastructure/ViewControllerHelpers.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UINavigationItem.h"

namespace {

/// Spaces and tabs off both ends; other blanks stay, as the address check refuses them anyway.
std::string trimmedOfSpacesAndTabs(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

void EmailStep1::loadView() { loadInterfaceFileNamedAfterClass(*this); }

void EmailStep1::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto item = navItem.lock()) item->setTitle(localizedText("prompt.change.email"));
  auto self = std::static_pointer_cast<EmailStep1>(shared_from_this());
  auto button = btn_continue_inden.lock();
  if (button) {
    button->label->setText(localizedText("button.title.continue"));
    button->heightAnchor().constraintEqualToConstant(35)->setActive(true);
  }
  if (auto field = txt_new_email.lock()) {
    applyStandardHeight(*field, *view());
    applyPlaceholder();
    field->setDelegate(std::weak_ptr<UITextFieldDelegate>(self));
    field->addTarget(self, &EmailStep1::enableButtonWithTextField, UIControlEventEditingChanged);
  }
  if (button) {
    button->setEnabled(false);
    button->setupView();
  }
  hideKeyBoard(*this);
}

void EmailStep1::applyPlaceholder() {
  if (auto field = txt_new_email.lock())
    field->setAttributedPlaceholder(NSAttributedString(
        localizedText("placeholder.email.new"), {{NSAttributedStringKeys::foregroundColor, enableTextColor()},
                                                 {NSAttributedStringKeys::font, appFont(AppFontKind::regular, 14)}}));
}

void EmailStep1::enableButtonWithTextField(UITextField& textField) {
  auto button = btn_continue_inden.lock();
  if (!button) return;
  button->setEnabled(isValidEmail(textField));
  button->setupView();
}

bool EmailStep1::textFieldShouldReturn(UITextField&) {
  view()->endEditing(/*force=*/true);
  return false;
}

void EmailStep1::textFieldDidBeginEditing(UITextField& textField) { textField.setAttributedPlaceholder(std::nullopt); }

void EmailStep1::textFieldDidEndEditing(UITextField& textField) {
  if (trimmedOfSpacesAndTabs(textField.text()).empty()) applyPlaceholder();
}

void EmailStep1::clicked_sendNewEmail(UIButton&) {
  auto field = txt_new_email.lock();
  if (!field) return;
  if (trimmedOfSpacesAndTabs(field->text()) == newEmail)
    return makeToast(*view(), localizedText("error_same_email"), HRToastConfig{});
  onMain(weakSelf(this), &EmailStep1::showEmailStep2)();
}

void EmailStep1::showEmailStep2() {
  auto step2 = UIViewController::make<EmailStep2>();
  if (!credentialID) return;
  auto field = txt_new_email.lock();
  step2->newEmail = field ? field->text() : std::string();
  step2->credentialID = credentialID;
  animateTransitionFromRight(*this);
  std::weak_ptr<EmailStep2> weak = step2;
  presentOverFullScreen(*this, step2, [weak] {
    if (auto shown = weak.lock()) shown->sendChangeEmailRequest();
  });
}

void EmailStep1::clicked_back(UIBarButtonItem&) {
  animateTransitionFromLeft(*this);
  dismiss(/*animated=*/false);
}
